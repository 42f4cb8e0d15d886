#pragma once

#include "App/Scheduler.h"
#include "Core/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quillmoor {

struct AppDependencies;

// Shows a clock text that moves on by itself: it calls `content` with a date, and the owner puts
// what that date gives into its widgets (only those, so a tick redraws nothing else).
//
// With a fixed time (AppDependencies::fixedNow, for previews and tests) `content` runs once with it
// and never again. Otherwise the schedule starts at the clock's time when the Ticking is made and
// has an entry every `interval`; `content` runs at once with the start and then, while `host` is
// on screen, at each entry with that entry's date (not the moment the timer fired). Hidden, the
// host costs nothing; shown again, it catches up at once with the latest entry.
//
// The timers come from the dependencies' scheduler, so tests move the clock by hand.
class Ticking : public QObject {
    Q_OBJECT

public:
    using Content = std::function<void(const QDateTime&)>;

    Ticking(std::optional<QDateTime> fixed, std::chrono::milliseconds interval, Clock clock,
        std::shared_ptr<Scheduler> scheduler, QWidget* host, Content content);
    // The fixed time, clock and scheduler of the app's dependencies.
    Ticking(const AppDependencies& dependencies, std::chrono::milliseconds interval, QWidget* host, Content content);
    ~Ticking() override;

    // The date now shown: the fixed time, or the latest schedule entry at or before the clock's time.
    QDateTime date() const;

    // Runs `content` again with date(): for owners whose content depends on more than the date
    // (the entries changed) and that redraw it between ticks.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    void scheduleNext();

    std::optional<QDateTime> m_fixed;
    std::chrono::milliseconds m_interval;
    Clock m_clock;
    std::shared_ptr<Scheduler> m_scheduler;
    QPointer<QWidget> m_host;
    Content m_content;
    QDateTime m_start;
    std::unique_ptr<ScheduledTimer> m_next;
};

} // namespace quillmoor
