#pragma once

#include "App/Reachability.h"

#include <functional>

namespace quillmoor::test {

// Network reports the test sends with report().
class FakeReachability final : public Reachability {
public:
    void start(std::function<void(bool online)> onChange) override
    {
        ++m_starts;
        m_onChange = std::move(onChange);
    }

    // Delivers a report, as the monitor would on the main thread; nothing before start().
    void report(bool online)
    {
        if (m_onChange)
            m_onChange(online);
    }

    int starts() const { return m_starts; }

private:
    std::function<void(bool)> m_onChange;
    int m_starts = 0;
};

} // namespace quillmoor::test
