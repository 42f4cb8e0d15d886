#pragma once

#include "Core/Pattern.h"

#include <QString>

// Durations as the user types and reads them: typed texts ("2h", "1:30", "90 min", "1,5") read into
// whole seconds, and seconds written back in short, spoken and clock forms.
namespace quillmoor::DurationText {

// The longest duration an entry can have: one day.
constexpr qint64 maxSeconds = 86'400;

// The outcome of reading a typed duration.
struct Check {
    enum class Kind {
        Ok, // `seconds` holds a duration from 0 to one day
        Empty, // nothing was left after normalising the text
        Invalid, // no form matched, or the minutes of "1:75" or "2h 75" were 60 or more
        TooLong, // more than one day, however large the number typed
    };
    Kind kind = Kind::Empty;
    qint64 seconds = 0;

    static Check ok(qint64 seconds) { return { Kind::Ok, seconds }; }
    static Check empty() { return { Kind::Empty, 0 }; }
    static Check invalid() { return { Kind::Invalid, 0 }; }
    static Check tooLong() { return { Kind::TooLong, 0 }; }

    bool operator==(const Check&) const = default;
};

// Reads a typed duration. The text is trimmed, lower-cased, commas become decimal points and runs
// of white space become one space; then the first of these forms that matches decides: hours and
// minutes with a colon (":45", "1:30"), hours and minutes with units ("2h 30", "2 hours 5 min"),
// decimal minutes ("90 min", ".5m") and decimal hours with an optional unit ("2", "1.5 h").
// Decimals are rounded to the nearest second, halves away from zero. Never fails: every text
// gives one of the four outcomes.
Check check(const QString& text);

// Short localized form in whole minutes for chips, banners and totals ("45 min", "8 h", "7 h 05").
QString human(qint64 seconds);

// The same minutes in words, for the screen reader ("7 hours 20 minutes").
QString spoken(qint64 seconds);

// Hours, a colon and two-digit minutes, rounded to the nearest minute ("1:05").
QString hm(qint64 seconds);

// The tray's clock: hours, a colon and two-digit minutes, both truncated so that only completed
// minutes show ("0:59" until the hour is full); negative times read as 0.
QString menuBarClock(qint64 seconds);

// Hours, minutes and seconds joined by colons, minutes and seconds on two digits ("1:02:05").
QString clock(qint64 seconds);

// A number of at least 0 on two digits or more: "05", "12", "123".
QString pad(qint64 n);

// A lone number with a point or comma ("2", "1,5", ".5"), which the quick-add reader treats apart.
const Pattern& bareNumber();

} // namespace quillmoor::DurationText
