#pragma once

#include "Core/AwayPeriod.h"

#include <QString>

namespace quillmoor {

// The keep-or-drop question about an absence, waiting for the user's answer. Held in memory only.
struct IdlePrompt {
    QString entryKey; // the key of the entry that was running
    AwayPeriod away;

    bool operator==(const IdlePrompt&) const = default;
};

} // namespace quillmoor
