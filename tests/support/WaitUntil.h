#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <chrono>

namespace quillmoor::test {

// Runs the event loop until `condition` holds or `timeout` passes; returns whether it holds. For
// answers that come from outside the process (D-Bus, the X server).
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for `duration`, letting whatever is under way arrive.
inline void pump(std::chrono::milliseconds duration)
{
    waitUntil([] { return false; }, duration);
}

} // namespace quillmoor::test
