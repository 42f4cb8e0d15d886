/*
 * Defines the net and auth logging categories, each showing info messages and above by default.
 */
#include "Net/Logging.h"

namespace quillmoor {

Q_LOGGING_CATEGORY(lcNet, "quillmoor.net", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAuth, "quillmoor.auth", QtInfoMsg)

} // namespace quillmoor
