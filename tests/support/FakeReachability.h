#pragma once

#include "App/Reachability.h"

namespace quillmoor::test {

// Network reports the test sends with report().
class FakeReachability final : public Reachability {
public:
    void start() override { ++m_starts; }

    // Delivers a report, as the monitor would on the main thread; nothing before start().
    void report(bool online)
    {
        if (m_starts > 0)
            Q_EMIT changed(online);
    }

    int starts() const { return m_starts; }

private:
    int m_starts = 0;
};

} // namespace quillmoor::test
