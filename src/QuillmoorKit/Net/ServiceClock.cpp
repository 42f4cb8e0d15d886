#include "Net/ServiceClock.h"

#include <utility>

namespace quillmoor {

ServiceClock::ServiceClock(Clock now)
    : m_now(std::move(now))
{
}

void ServiceClock::note(const HTTPResponse& response)
{
    if (const std::optional<QDateTime> date = response.date())
        m_offsetMs = m_now().msecsTo(*date);
}

} // namespace quillmoor
