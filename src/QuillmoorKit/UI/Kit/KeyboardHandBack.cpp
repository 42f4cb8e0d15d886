/*
 * Decides whether a lost keyboard is the window manager's hand-back: both timers started and no
 * older than settlingMs.
 */
#include "UI/Kit/KeyboardHandBack.h"

#include "UI/Kit/Logging.h"

#include <QTimer>
#include <QWidget>

namespace quillmoor {

bool KeyboardHandBack::tookBack(QWidget* window)
{
    const auto within = [](const QElapsedTimer& timer) { return timer.isValid() && timer.elapsed() <= settlingMs; };
    if (!within(m_opened) || !within(m_otherWindowClosed))
        return false;
    qCDebug(lcUi) << window->metaObject()->className() << window->windowTitle() << "lost the keyboard"
                  << m_opened.elapsed() << "ms after opening; taking it back";
    // Invalidated so a second loss is not taken back.
    m_otherWindowClosed.invalidate();
    // Queued, so activation follows the current deactivation.
    QTimer::singleShot(0, window, [window] { window->activateWindow(); });
    return true;
}

} // namespace quillmoor
