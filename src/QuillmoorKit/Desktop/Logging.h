#pragma once

#include <QLoggingCategory>

namespace quillmoor {

// Debug lines are off unless QT_LOGGING_RULES turns them on; warnings always show.
// Diagnostics of the Linux desktop services (desktop). Never log a token, code, verifier or e-mail.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)

} // namespace quillmoor
