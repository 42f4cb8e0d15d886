/*
 * Keeps the newest offset of the service's clock from ours and shifts service instants back by it;
 * e.g. an offset of 5000 ms moves 10:00:05 to 10:00:00, while 1500 ms changes nothing.
 */
#include "Net/ServiceClock.h"

#include <cstdlib>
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

QDateTime ServiceClock::toOurs(const QDateTime& serviceTime) const
{
    const qint64 offset = m_offsetMs.value_or(0);
    return std::abs(offset) < untoldMs ? serviceTime : serviceTime.addMSecs(-offset);
}

} // namespace quillmoor
