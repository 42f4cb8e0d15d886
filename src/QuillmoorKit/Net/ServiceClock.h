#pragma once

#include "Core/Clock.h"
#include "Net/HTTPResponse.h"

#include <QtGlobal>

#include <optional>

namespace quillmoor {

// How the service's clock reads against ours, from the `Date` header of its answers: a computer
// without time sync may run minutes apart from it, and the times the service writes into its
// records are in its own time.
class ServiceClock {
public:
    explicit ServiceClock(Clock now);

    // An answer has just arrived: its date, read against ours now, is the newest measure.
    void note(const HTTPResponse& response);
    // Milliseconds the service's clock runs ahead of ours (negative: behind), by the newest dated
    // answer; none before the first. The header counts whole seconds: the service read its clock
    // up to a second after the time it names, and before the answer reached us.
    std::optional<qint64> offsetMs() const { return m_offsetMs; }

private:
    Clock m_now;
    std::optional<qint64> m_offsetMs;
};

} // namespace quillmoor
