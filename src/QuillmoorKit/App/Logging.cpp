/*
 * Defines the sync and state categories, showing info and above by default.
 */
#include "App/Logging.h"

namespace quillmoor {

Q_LOGGING_CATEGORY(lcSync, "quillmoor.sync", QtInfoMsg)
Q_LOGGING_CATEGORY(lcState, "quillmoor.state", QtInfoMsg)

} // namespace quillmoor
