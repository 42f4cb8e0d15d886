#pragma once

#include <functional>

namespace quillmoor {

// Tells whether the network can be used: once soon after `start`, then again on every change. The
// reports arrive on the main thread, never inside `start`, and keep coming until the object goes.
class Reachability {
public:
    virtual ~Reachability() = default;

    // Begins reporting to `onChange` (true: a path to the network exists). Called once.
    virtual void start(std::function<void(bool online)> onChange) = 0;
};

} // namespace quillmoor
