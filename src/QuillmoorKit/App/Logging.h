#pragma once

#include <QLoggingCategory>

namespace quillmoor {

// Debug lines are off unless QT_LOGGING_RULES turns them on; warnings always show.
// Diagnostics of the outbox and the sync engine (sync) and of the state file (state). Never log a
// token, code, verifier or e-mail.
Q_DECLARE_LOGGING_CATEGORY(lcSync)
Q_DECLARE_LOGGING_CATEGORY(lcState)

} // namespace quillmoor
