#pragma once

#include "Core/Clock.h"
#include "Net/HTTPResponse.h"

#include <QDateTime>
#include <QtGlobal>

#include <optional>

namespace quillmoor {

// How the service's clock reads against ours, from the `Date` header of its answers: a computer
// without time sync may run minutes apart from it, and the instants the service writes into its
// records (a timer's start, an entry's creation) are in its own time.
class ServiceClock {
public:
    // An offset under this is within what whole-second dates can tell: the clocks count as agreeing,
    // and no instant moves by a fraction of a second from one answer to the next.
    static constexpr qint64 untoldMs = 2000;

    explicit ServiceClock(Clock now);

    // An answer has just arrived: its date, read against ours now, is the newest measure.
    void note(const HTTPResponse& response);
    // Milliseconds the service's clock runs ahead of ours (negative: behind), by the newest dated
    // answer; none before the first. The header counts whole seconds, and the service read its
    // clock before the answer reached us.
    std::optional<qint64> offsetMs() const { return m_offsetMs; }
    // The instant the service wrote as `serviceTime`, read in our clock's time.
    QDateTime toOurs(const QDateTime& serviceTime) const;

private:
    Clock m_now;
    std::optional<qint64> m_offsetMs;
};

} // namespace quillmoor
