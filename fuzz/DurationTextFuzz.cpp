// Feeds arbitrary bytes to the duration reader and the day-string functions, and arbitrary 64-bit
// integers to the display forms and the day arithmetic. Besides crashes and sanitizer reports it
// stops on any broken invariant, among them that white space is read per character.
#include "Core/DurationText.h"
#include "Core/LocalDate.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

using namespace quillmoor;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

qint64 dayNumberOf(const LocalDate::Parts& parts)
{
    return LocalDate::dayNumber(parts.year, parts.month, parts.day);
}

void checkDuration(const QString& text)
{
    const DurationText::Check result = DurationText::check(text);
    if (result.kind == DurationText::Check::Kind::Ok)
        require(result.seconds >= 0 && result.seconds <= DurationText::maxSeconds);
    else
        require(result.seconds == 0);
    // Surrounding white space never changes the reading.
    require(DurationText::check(QStringLiteral(" \t") + text + QStringLiteral("\u00a0\n")) == result);
    // Nor does a combining mark after a space: white space is judged per character, by its first scalar.
    require(DurationText::check(QString(text).replace(u' ', QStringLiteral(" \u0301"))) == result);
}

void checkDay(const QString& text, qint64 number)
{
    const std::optional<LocalDate::Parts> parts = LocalDate::parts(text);
    LocalDate::addDays(text, number);
    if (!parts) {
        require(LocalDate::addDays(text, 1) == text);
        require(LocalDate::startOfWeek(text, QStringLiteral("Monday")) == text);
        require(LocalDate::shortLabel(text) == text);
        return;
    }
    require(LocalDate::format(*parts) == text);
    LocalDate::inlineDayLabel(text);
    LocalDate::shortLabel(text);
    const QString normalised = LocalDate::addDays(text, 0);
    require(LocalDate::isValid(text) == (normalised == text));
    // Days past 9999 or before 0000 have no four-digit day string.
    if (!LocalDate::parts(normalised))
        return;
    require(LocalDate::isValid(normalised));
    const qint64 shift = number % 10'000'000;
    const QString shifted = LocalDate::addDays(normalised, shift);
    if (LocalDate::parts(shifted))
        require(LocalDate::addDays(shifted, -shift) == normalised);
    const QString weekStart = LocalDate::startOfWeek(text, QStringLiteral("Sunday"));
    if (const std::optional<LocalDate::Parts> first = LocalDate::parts(weekStart)) {
        const qint64 back = dayNumberOf(*parts) - dayNumberOf(*first);
        require(back >= 0 && back <= 6 && LocalDate::weekday(dayNumberOf(*first)) == 0);
    }
}

void checkInteger(qint64 n)
{
    const QString human = DurationText::human(n);
    const QString spoken = DurationText::spoken(n);
    const QString hm = DurationText::hm(n);
    const QString clock = DurationText::clock(n);
    require(!human.isEmpty() && !spoken.isEmpty());
    require(hm.size() >= 4 && hm[hm.size() - 3] == u':');
    require(clock.size() >= 7 && clock[clock.size() - 3] == u':' && clock[clock.size() - 6] == u':');
    if (n >= 0 && n < 100)
        require(DurationText::pad(n).size() == 2);
    const LocalDate::Parts date = LocalDate::civil(n);
    require(date.month >= 1 && date.month <= 12 && date.day >= 1
        && date.day <= LocalDate::daysInMonth(date.year, date.month));
    const int weekday = LocalDate::weekday(n);
    require(weekday >= 0 && weekday <= 6);
    // Day numbers of years a 64-bit count can reach without overflow round-trip.
    if (n > -(qint64(1) << 50) && n < (qint64(1) << 50))
        require(LocalDate::dayNumber(date.year, date.month, date.day) == n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qint64 number = 0;
    if (size >= sizeof number)
        std::memcpy(&number, data, sizeof number);
    checkInteger(number);

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    checkDuration(text);
    checkDay(text, number);
    // The bytes after the leading integer as a day string, so that the fuzzer can steer both.
    if (size > sizeof number) {
        const QString rest
            = QString::fromUtf8(reinterpret_cast<const char*>(data) + sizeof number, qsizetype(size - sizeof number));
        checkDuration(rest);
        checkDay(rest, number);
    }
    return 0;
}
