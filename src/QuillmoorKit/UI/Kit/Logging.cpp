/*
 * Defines lcUi; messages below info level are off by default.
 */
#include "UI/Kit/Logging.h"

namespace quillmoor {

Q_LOGGING_CATEGORY(lcUi, "quillmoor.ui", QtInfoMsg)

} // namespace quillmoor
