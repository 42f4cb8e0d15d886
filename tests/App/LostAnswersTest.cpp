/*
 * Checks LostAnswers, which decides whether an entry found on the service was made by a create
 * whose answer never came, and whether the service's copy shows a change that was sent. madeBy
 * gets the day's entries, the lost send, a test for ids already known here and the earlier lost
 * sends, and must pick the first alike entry that none of those claims. mayBeMadeBy bounds the
 * time an alike entry may have been made: from the first send, less a margin, to the last
 * attempt's deadline plus that margin, with a wider margin while the service's clock is
 * unmeasured. shows compares each field an operation sent with the service's record.
 */
#include "App/LostAnswers.h"
#include "ModelFixtures.h"
#include "Net/TimeEntriesAPI.h"
#include "ScriptedServer.h"

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;

namespace {

// The instant every send and every server entry is placed around, so each case's offsets in
// seconds stand for exact times.
const QDateTime t0(QDate(2025, 11, 19), QTime(9, 0), Qt::UTC);
const QString day = QStringLiteral("2025-11-19");

// A create of project 10, task 100 that went out at `at`, logging `seconds` (none: a timer).
OpSent sentAt(const QDateTime& at, std::optional<qint64> seconds)
{
    // The entry sent is project 10, task 100 on `day` with empty notes; a timer is asked for by
    // passing no seconds.
    return OpSent { at, true, SentEntry { 10, 100, day, QString(), seconds } };
}

std::optional<qint64> idOf(const std::optional<TimeEntryDTO>& entry)
{
    // Reduces a found entry to its id, so each case compares with an expected id or nullopt.
    return entry ? std::optional(entry->id) : std::nullopt;
}

} // namespace

TEST(LostAnswers, ALostCreateTakesTheFirstEntryLeftByEarlierOnes)
{
    // first and second differ only in id; their 0.5 matches the 1800 s the creates log, as the
    // miss in the 900-second case shows.
    const TimeEntryDTO first = serverEntry(41, day, 10, 100, t0.addSecs(1), 0.5);
    const TimeEntryDTO second = serverEntry(42, day, 10, 100, t0.addSecs(1), 0.5);
    TimeEntryDTO timer = serverEntry(43, day, 10, 100, t0.addSecs(2), 0);
    timer.isRunning = true;
    // No id is known locally, so nothing is ruled out for being another entry's already.
    const auto unknown = [](qint64) { return false; };
    const struct {
        const char* name;
        QList<TimeEntryDTO> day;
        OpSent sent;
        std::function<bool(qint64)> known;
        QList<OpSent> earlier;
        std::optional<qint64> found;
    } cases[] = {
        { "the first made of those alike", { second, first }, sentAt(t0, 1800), unknown, {}, 41 },
        { "one known here is another's", { first, second }, sentAt(t0, 1800), [](qint64 id) { return id == 41; }, {},
            42 },
        { "an earlier lost create alike takes the first", { first, second }, sentAt(t0.addSecs(1), 1800), unknown,
            { sentAt(t0, 1800) }, 42 },
        { "one that logged other time takes none of these", { first, second }, sentAt(t0.addSecs(1), 1800), unknown,
            { sentAt(t0, 900) }, 41 },
        { "an earlier timer takes its own entry, not this one's", { first, timer }, sentAt(t0.addSecs(1), 1800),
            unknown, { sentAt(t0, std::nullopt) }, 41 },
        { "nothing left: the create goes out again", { first }, sentAt(t0.addSecs(1), 1800), unknown,
            { sentAt(t0, 1800) }, std::nullopt },
        { "a logged create made no running entry", { timer }, sentAt(t0, 0), unknown, {}, std::nullopt },
    };
    // Traced: in "an earlier lost create alike takes the first", the earlier send at t0 with 1800
    // s claims 41, the first made, leaving 42. With 900 s the earlier send is not alike, so 41
    // stays free.
    for (const auto& c : cases)
        EXPECT_EQ(idOf(LostAnswers::madeBy(c.day, c.sent, c.known, c.earlier, true)), c.found) << c.name;
}

// The first attempt went out at t0 and the last at t0 + 5 min; the service made an entry alike at
// `madeAt`, read in our time.
TEST(LostAnswers, ACreatesWindowRunsFromItsFirstSendingToItsLastDeadline)
{
    // Setting lastAt widens the window's end from the first attempt's deadline to the last
    // attempt's.
    OpSent sent = sentAt(t0, 1800);
    sent.lastAt = t0.addSecs(300);
    const qint64 deadline = TimeEntriesAPI::requestDeadline.count();
    const qint64 margin = LostAnswers::measuredMarginSeconds;
    // The wide margin applies only when clockKnown is false, as the last three cases show.
    const qint64 wide = LostAnswers::unmeasuredMarginSeconds;
    const struct {
        const char* name;
        qint64 madeAt; // seconds after t0
        bool clockKnown;
        bool taken;
    } cases[] = {
        { "made while the first attempt travelled", 1, true, true },
        { "made by the last attempt, just before its deadline", 300 + deadline, true, true },
        { "made within the margin before the first attempt", -margin, true, true },
        { "made before the first attempt went out", -margin - 1, true, false },
        { "made a second after the last attempt's deadline", 300 + deadline + margin + 1, true, false },
        { "made ten minutes after the last attempt", 300 + 600, true, false },
        { "made days later", 3 * 86400, true, false },
        // Before the service dated an answer, its times are its own: the clocks are taken to agree
        // within a wider margin.
        { "unmeasured, made a few seconds before the first attempt", -wide, false, true },
        { "unmeasured, made before that", -wide - 1, false, false },
        { "unmeasured, made ten minutes after the last", 300 + 600, false, false },
    };
    // Each case checks that the window test and the full search agree: an entry outside the window
    // is never picked, even as the only candidate.
    for (const auto& c : cases) {
        const TimeEntryDTO alike = serverEntry(41, day, 10, 100, t0.addSecs(c.madeAt), 0.5);
        EXPECT_EQ(LostAnswers::mayBeMadeBy(alike, sent, c.clockKnown), c.taken) << c.name;
        EXPECT_EQ(idOf(LostAnswers::madeBy(
                      { alike }, sent, [](qint64) { return false; }, {}, c.clockKnown)),
            c.taken ? std::optional<qint64>(41) : std::nullopt)
            << c.name;
    }
}

TEST(LostAnswers, AStateFileWithoutTheLastAttemptsTimeClosesTheWindowAfterTheFirst)
{
    // No lastAt here, so the window ends at the first send's deadline plus the measured margin:
    // `end` is inside, `end + 1` outside.
    const OpSent sent = sentAt(t0, 1800);
    const qint64 end = TimeEntriesAPI::requestDeadline.count() + LostAnswers::measuredMarginSeconds;
    EXPECT_TRUE(LostAnswers::mayBeMadeBy(serverEntry(41, day, 10, 100, t0.addSecs(end), 0.5), sent, true));
    EXPECT_FALSE(LostAnswers::mayBeMadeBy(serverEntry(41, day, 10, 100, t0.addSecs(end + 1), 0.5), sent, true));
}

TEST(LostAnswers, TheServicesCopyShowsAChangeOnlyWhenEveryFieldSentIsOnIt)
{
    // Both copies hold 1800 s, that is 0.5 h, on the same day, so a sent change of hours or date
    // already shows.
    const LocalEntry local = entry(QStringLiteral("k"), 7, day, 10, 100, t0, 1800);
    TimeEntryDTO record = serverEntry(7, day, 10, 100, t0, 0.5);
    const auto op = [](OpAction action) { return Op::make(7, std::move(action), t0); };
    // A stop shows on a record that is not running; a restart does not.
    EXPECT_TRUE(LostAnswers::shows(op(OpAction::stop()), record, local, t0));
    EXPECT_FALSE(LostAnswers::shows(op(OpAction::restart()), record, local, t0));
    EXPECT_TRUE(LostAnswers::shows(op(OpAction::update({ EntryField::Hours, EntryField::Date })), record, local, t0));

    LocalEntry changed = local;
    changed.notes = QStringLiteral("Logo");
    // Notes were changed here but the record has none, so the update has not reached the service.
    EXPECT_FALSE(LostAnswers::shows(op(OpAction::update({ EntryField::Notes })), record, changed, t0));
    record.notes = QStringLiteral("Logo");
    EXPECT_TRUE(LostAnswers::shows(op(OpAction::update({ EntryField::Notes })), record, changed, t0));
    changed.seconds = 1900; // 100 s more than the service holds: beyond what a stopped timer's time tolerates
    EXPECT_FALSE(LostAnswers::shows(op(OpAction::update({ EntryField::Hours })), record, changed, t0));
    // On a running record it is the other way round: the restart shows and the stop does not.
    record.isRunning = true;
    EXPECT_TRUE(LostAnswers::shows(op(OpAction::restart()), record, local, t0));
    EXPECT_FALSE(LostAnswers::shows(op(OpAction::stop()), record, local, t0));
}
