/*
 * Each timer is an entry in a map shared with its handle, keyed by an id that grows with every
 * timer armed. Nothing runs until advance, which repeatedly picks the earliest entry due by the
 * target time, moves the clock to it and runs it. The handle holds only a weak pointer, so
 * dropping it cancels the timer, and a handle that outlives the scheduler does nothing.
 */
#include "ManualScheduler.h"

#include <algorithm>

namespace quillmoor::test {

class ManualScheduler::Handle final : public ScheduledTimer {
public:
    Handle(std::weak_ptr<State> state, quint64 id)
        : m_state(std::move(state))
        , m_id(id)
    {
    }
    // Destroying the handle is the cancel; if the scheduler's state is already gone, the lock
    // fails and nothing is touched.
    ~Handle() override
    {
        if (auto state = m_state.lock())
            state->pending.erase(m_id);
    }

private:
    std::weak_ptr<State> m_state;
    quint64 m_id;
};

ManualScheduler::ManualScheduler(TestClock& clock)
    : m_clock(clock)
    , m_state(std::make_shared<State>())
{
}

ManualScheduler::~ManualScheduler() = default;

std::unique_ptr<ScheduledTimer> ManualScheduler::singleShot(
    std::chrono::milliseconds delay, std::function<void()> action)
{
    return add(delay, std::chrono::milliseconds(0), std::move(action));
}

std::unique_ptr<ScheduledTimer> ManualScheduler::repeating(
    std::chrono::milliseconds interval, std::function<void()> action)
{
    // An interval of 0 would mark a single shot, so repeating(0) is raised to 1 ms and fires at
    // now, now+1 ms, and so on.
    return add(interval, std::max(interval, std::chrono::milliseconds(1)), std::move(action));
}

std::unique_ptr<ScheduledTimer> ManualScheduler::add(
    std::chrono::milliseconds delay, std::chrono::milliseconds interval, std::function<void()> action)
{
    const quint64 id = m_state->nextId++;
    m_state->pending.emplace(
        id, Pending { m_clock.now().addMSecs(std::max<qint64>(delay.count(), 0)), interval, std::move(action) });
    return std::make_unique<Handle>(m_state, id);
}

void ManualScheduler::advance(std::chrono::milliseconds by)
{
    const QDateTime target = m_clock.now().addMSecs(by.count());
    for (;;) {
        auto earliest = m_state->pending.end();
        for (auto it = m_state->pending.begin(); it != m_state->pending.end(); ++it) {
            // The strict < keeps the first entry found among equal due times, and the map walks
            // ids upward, so the earlier-armed timer wins.
            if (it->second.due <= target
                && (earliest == m_state->pending.end() || it->second.due < earliest->second.due))
                earliest = it;
        }
        if (earliest == m_state->pending.end())
            break;
        // The clock never moves back: a timer already overdue runs at the current time.
        if (earliest->second.due > m_clock.now())
            m_clock.set(earliest->second.due);
        // Copy the action: it may cancel its own timer (destroying the entry) while it runs.
        std::function<void()> action = earliest->second.action;
        // A repeat is rescheduled from its due time before it runs, so an action may still cancel
        // it; interval 100 ms, advance(250) runs it at +100 and +200, then the clock lands on
        // +250.
        if (earliest->second.interval.count() > 0)
            earliest->second.due = earliest->second.due.addMSecs(earliest->second.interval.count());
        else
            m_state->pending.erase(earliest);
        action();
    }
    if (target > m_clock.now())
        m_clock.set(target);
}

int ManualScheduler::pendingCount() const
{
    return int(m_state->pending.size());
}

std::optional<QDateTime> ManualScheduler::nextDue() const
{
    std::optional<QDateTime> earliest;
    for (const auto& [id, pending] : m_state->pending) {
        if (!earliest || pending.due < *earliest)
            earliest = pending.due;
    }
    return earliest;
}

} // namespace quillmoor::test
