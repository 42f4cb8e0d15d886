/*
 * Backs each handle with its own QTimer; single-shot and repeating differ only in the single-shot
 * flag, and destroying the handle destroys the timer.
 */
#include "App/Scheduler.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace quillmoor {

namespace {

class QtScheduledTimer final : public ScheduledTimer {
public:
    QtScheduledTimer(std::chrono::milliseconds delay, bool repeats, std::function<void()> action)
    {
        const auto longest = std::chrono::milliseconds(std::numeric_limits<int>::max());
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setSingleShot(!repeats);
        // QTimer's interval is an int of milliseconds: negative delays become 0, and anything
        // above about 24.8 days is cut to that.
        m_timer.setInterval(std::clamp(delay, std::chrono::milliseconds(0), longest));
        // The timer is also the context object, so the connection ends when the handle is
        // destroyed.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(action));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<ScheduledTimer> QtScheduler::singleShot(std::chrono::milliseconds delay, std::function<void()> action)
{
    return std::make_unique<QtScheduledTimer>(delay, false, std::move(action));
}

std::unique_ptr<ScheduledTimer> QtScheduler::repeating(std::chrono::milliseconds interval, std::function<void()> action)
{
    return std::make_unique<QtScheduledTimer>(interval, true, std::move(action));
}

} // namespace quillmoor
