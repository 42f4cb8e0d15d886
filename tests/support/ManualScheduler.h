#pragma once

#include "App/Scheduler.h"
#include "TestClock.h"

#include <QDateTime>

#include <map>
#include <memory>
#include <optional>

namespace quillmoor::test {

// A scheduler whose timers run only when the test advances its clock.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(TestClock& clock);
    ~ManualScheduler() override;

    std::unique_ptr<ScheduledTimer> singleShot(std::chrono::milliseconds delay, std::function<void()> action) override;
    std::unique_ptr<ScheduledTimer> repeating(
        std::chrono::milliseconds interval, std::function<void()> action) override;

    // Moves the clock forward by `by`, running every timer that falls due on the way in order of
    // due time (earlier-armed first on a tie), with the clock set to each timer's due time while it runs.
    void advance(std::chrono::milliseconds by);

    // Runs the timers already due at the current time.
    void runDue() { advance(std::chrono::milliseconds(0)); }

    int pendingCount() const;
    std::optional<QDateTime> nextDue() const;

private:
    struct Pending {
        QDateTime due;
        std::chrono::milliseconds interval { 0 }; // 0 for a single shot
        std::function<void()> action;
    };
    struct State {
        std::map<quint64, Pending> pending;
        quint64 nextId = 1;
    };
    class Handle;

    std::unique_ptr<ScheduledTimer> add(
        std::chrono::milliseconds delay, std::chrono::milliseconds interval, std::function<void()> action);

    TestClock& m_clock;
    std::shared_ptr<State> m_state;
};

} // namespace quillmoor::test
