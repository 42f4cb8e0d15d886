#pragma once

#include "App/IdleTimeSource.h"

namespace quillmoor::test {

// An idle time the test sets.
class FakeIdleTime final : public IdleTimeSource {
public:
    double seconds = 0;

    double idleSeconds() override { return seconds; }
};

} // namespace quillmoor::test
