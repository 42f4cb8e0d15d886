#pragma once

#include <QLoggingCategory>

namespace quillmoor {

// Debug lines are off unless QT_LOGGING_RULES turns them on; warnings always show.
// Diagnostics of the views, the tray and the floating panels.
Q_DECLARE_LOGGING_CATEGORY(lcUi)

} // namespace quillmoor
