/*
 * Defines the desktop log category; info and above show by default.
 */
#include "Desktop/Logging.h"

namespace quillmoor {

Q_LOGGING_CATEGORY(lcDesktop, "quillmoor.desktop", QtInfoMsg)

} // namespace quillmoor
