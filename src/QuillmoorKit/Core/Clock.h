#pragma once

#include <QDateTime>

#include <functional>

namespace quillmoor {

// The current time as a UTC instant. Everything that needs "now" takes one of these, so tests can
// fix or advance time; nothing reads the system time directly.
using Clock = std::function<QDateTime()>;

inline Clock systemClock()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}

} // namespace quillmoor
