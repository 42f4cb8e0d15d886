#pragma once

#include "Core/AwayPeriod.h"
#include "Core/IdleSplit.h"
#include "Core/LocalEntry.h"

#include <QTimeZone>

#include <optional>

// The arithmetic of time spent away while a timer runs.
namespace quillmoor::IdleMath {

// The localized keep-or-drop question, wording the whole absence ("Away 23 min: keep or drop?"),
// not only the part after the timer's start.
QString question(const AwayPeriod& away);

// Splits a running entry at an absence. Only the part of the absence after the current run began
// can be dropped; there is no split for a stopped entry or for an absence that ended before the
// current run began (or at that instant). Kept and dropped seconds are floored separately, so
// together they may fall one second short of the whole span.
std::optional<IdleSplit> split(const LocalEntry& entry, const AwayPeriod& away, const QTimeZone& timeZone);

} // namespace quillmoor::IdleMath
