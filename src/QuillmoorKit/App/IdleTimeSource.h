#pragma once

namespace quillmoor {

// How long the user has not touched the computer.
class IdleTimeSource {
public:
    virtual ~IdleTimeSource() = default;

    // Seconds since the last input of any kind (keyboard, pointer, other devices) in the session;
    // 0 when it cannot be known.
    virtual double idleSeconds() = 0;
};

} // namespace quillmoor
