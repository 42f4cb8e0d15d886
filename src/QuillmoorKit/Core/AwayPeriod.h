#pragma once

#include <QDateTime>

namespace quillmoor {

// One stretch without activity at the computer, in wall-clock instants (a monotonic clock would
// stop while the machine sleeps). Held in memory only.
struct AwayPeriod {
    QDateTime start; // when the absence began
    QDateTime end; // when activity came back or the machine woke

    bool operator==(const AwayPeriod&) const = default;
};

} // namespace quillmoor
