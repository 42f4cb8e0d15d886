#pragma once

#include <QLoggingCategory>

namespace quillmoor {

// Debug lines are off unless QT_LOGGING_RULES turns them on; warnings always show.
// Diagnostics of the transport and the REST calls (net) and of the sign-in and token session (auth).
// Never log a token, code, verifier or e-mail.
Q_DECLARE_LOGGING_CATEGORY(lcNet)
Q_DECLARE_LOGGING_CATEGORY(lcAuth)

} // namespace quillmoor
