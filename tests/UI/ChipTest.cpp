/*
 * Tests the chips shown for a quick-add sentence. Chip::of turns a parsed QuickAdd and whether a
 * timer is running into an ordered row of chips, each holding a kind, a label and a missing flag.
 * Chip::spoken reads that row as one sentence, and raw values map kinds to and from text. Cases
 * are built from a draft with a fixed day and label and a shared candidate, then checked in turn.
 * The German test chooses a language first and checks the translated fixed texts.
 */
#include "UI/Kit/Chip.h"

#include "Core/AppLanguage.h"
#include "support/LanguageTest.h"

#include <gtest/gtest.h>

using namespace quillmoor;
using Kind = Chip::Kind;

namespace {

Candidate acmeLogo()
{
    Candidate candidate;
    candidate.projectId = 11;
    candidate.taskId = 1;
    candidate.projectName = QStringLiteral("Acme");
    candidate.clientName = QStringLiteral("Acme Corp");
    candidate.taskName = QStringLiteral("Logo design");
    return candidate;
}

// The date label is set directly, so the labels never depend on the current day.
EntryDraft draft(EntryKind kind)
{
    EntryDraft made;
    made.kind = kind;
    made.date = QStringLiteral("2024-03-13");
    made.dateLabel = QStringLiteral("Today");
    return made;
}

// The third member of each expected chip is the missing flag; it is true for placeholders such as
// "How long?".
struct Case {
    const char* name;
    QuickAdd result;
    bool timerRunning;
    QList<Chip> expected;
};

std::vector<Case> cases()
{
    std::vector<Case> made;

    EntryDraft start = draft(EntryKind::Start);
    start.match = acmeLogo();
    // The draft has a date, but without dateTyped a started timer shows no date chip.
    made.push_back({ "a timer started without a typed day has no day chip", QuickAdd::entry(start), false,
        { { Kind::Intent, QStringLiteral("Start a timer"), false },
            { Kind::Project, QStringLiteral("Acme Corp · Acme"), false },
            { Kind::Task, QStringLiteral("Logo design"), false } } });

    EntryDraft startYesterday = start;
    startYesterday.dateTyped = true;
    startYesterday.dateLabel = QStringLiteral("Yesterday");
    made.push_back({ "a typed day follows the task", QuickAdd::entry(startYesterday), false,
        { { Kind::Intent, QStringLiteral("Start a timer"), false },
            { Kind::Project, QStringLiteral("Acme Corp · Acme"), false },
            { Kind::Task, QStringLiteral("Logo design"), false },
            { Kind::Date, QStringLiteral("Yesterday"), false } } });

    // A log always shows its date chip, and flags both duration and project as missing.
    made.push_back({ "a log without duration or project lacks both", QuickAdd::entry(draft(EntryKind::Log)), false,
        { { Kind::Duration, QStringLiteral("How long?"), true },
            { Kind::Project, QStringLiteral("Pick a project"), true },
            { Kind::Date, QStringLiteral("Today"), false } } });

    // 5400 s is shown as "1 h 30". With two candidates and no match, the project is asked for and
    // no task chip appears.
    EntryDraft ambiguous = draft(EntryKind::Log);
    ambiguous.seconds = 5400;
    ambiguous.candidates = { acmeLogo(), acmeLogo() };
    ambiguous.candidates[1].projectName = QStringLiteral("Acme Labs");
    made.push_back({ "several projects: which one, and no task", QuickAdd::entry(ambiguous), false,
        { { Kind::Duration, QStringLiteral("1 h 30"), false },
            { Kind::Project, QStringLiteral("Which project?"), true },
            { Kind::Date, QStringLiteral("Today"), false } } });

    // 2700 s shows as "45 min". The empty client name still yields " · Acme", and the guessed task
    // changes nothing.
    EntryDraft full = draft(EntryKind::Log);
    full.seconds = 2700;
    full.match = acmeLogo();
    full.match->clientName.clear();
    full.match->taskGuessed = true;
    // The notes are wrapped in curly quotes, and the straight quotes inside are kept as typed.
    full.notes = QStringLiteral("fix the \"header\"");
    made.push_back({ "all five, notes last in curly quotes, an empty client kept", QuickAdd::entry(full), true,
        { { Kind::Duration, QStringLiteral("45 min"), false }, { Kind::Project, QStringLiteral(" · Acme"), false },
            { Kind::Task, QStringLiteral("Logo design"), false }, { Kind::Date, QStringLiteral("Today"), false },
            { Kind::Notes, QStringLiteral("“fix the \"header\"”"), false } } });

    // The same stop intent reads differently, and is flagged missing, depending only on whether a
    // timer is running.
    made.push_back({ "stop without a timer", QuickAdd::stop(), false,
        { { Kind::Intent, QStringLiteral("No timer is running"), true } } });
    made.push_back(
        { "stop with a timer", QuickAdd::stop(), true, { { Kind::Intent, QStringLiteral("Stop the timer"), false } } });
    made.push_back(
        { "a new client: the intent, then the name as typed", QuickAdd::newClient(QStringLiteral("Globex «EU»")), false,
            { { Kind::Intent, QStringLiteral("New client"), false },
                { Kind::Project, QStringLiteral("Globex «EU»"), false } } });
    made.push_back({ "a page", QuickAdd::navigate(QStringLiteral("/invoices"), QStringLiteral("Invoices")), false,
        { { Kind::Intent, QStringLiteral("Open Invoices in Quillmoor"), false } } });
    made.push_back({ "no such page", QuickAdd::unknownPlace(QStringLiteral("foo bar")), false,
        { { Kind::Intent, QStringLiteral("No page called “foo bar”"), true } } });
    // Nothing typed gives an empty row, even with a timer running.
    made.push_back({ "nothing typed", QuickAdd::empty(), true, {} });
    return made;
}

using ChipGermanTest = test::LanguageTest;

} // namespace

TEST(Chip, ShowWhatTheSentenceWillDo)
{
    for (const Case& c : cases())
        EXPECT_EQ(Chip::of(c.result, c.timerRunning), c.expected) << c.name;
}

TEST(Chip, TheRowIsReadAsOneSentence)
{
    EntryDraft log = draft(EntryKind::Log);
    log.seconds = 5400;
    log.match = acmeLogo();
    // The row is read as the prefix followed by the labels joined with ", ".
    EXPECT_EQ(Chip::spoken(Chip::of(QuickAdd::entry(log), false)),
        QStringLiteral("What will be saved: 1 h 30, Acme Corp · Acme, Logo design, Today"));
    // Missing chips are read like the others.
    EXPECT_EQ(
        Chip::spoken(Chip::of(QuickAdd::stop(), false)), QStringLiteral("What will be saved: No timer is running"));
    // An empty row keeps the prefix and its trailing space.
    EXPECT_EQ(Chip::spoken({}), QStringLiteral("What will be saved: "));
}

TEST(Chip, KindsAreKnownByTheirRawValues)
{
    // Every kind must survive the round trip through its raw value.
    for (Kind kind : { Kind::Intent, Kind::Duration, Kind::Project, Kind::Task, Kind::Date, Kind::Notes })
        EXPECT_EQ(Chip::kindFromRaw(Chip::rawValue(kind)), kind);
    EXPECT_EQ(Chip::rawValue(Kind::Duration), QStringLiteral("duration"));
    // A chip's id is the raw value of its kind.
    EXPECT_EQ((Chip { Kind::Date, {}, false }.id()), QStringLiteral("date"));
    // Lookup is case-sensitive, so a capitalised name or an empty string matches no kind.
    EXPECT_EQ(Chip::kindFromRaw(QStringLiteral("Intent")), std::nullopt);
    EXPECT_EQ(Chip::kindFromRaw(QString()), std::nullopt);
}

TEST_F(ChipGermanTest, FixedTextsAreLookedUpWithTheirComments)
{
    AppLanguage::choose({ QStringLiteral("de") });
    EntryDraft start = draft(EntryKind::Start);
    // A single candidate without a match still asks which project; with no typed day there is no
    // date chip, so the row has three chips.
    start.candidates = { acmeLogo() };
    start.notes = QStringLiteral("Kopfzeile");
    const QList<Chip> chips = Chip::of(QuickAdd::entry(start), false);
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[0].label, QStringLiteral("Timer starten"));
    EXPECT_EQ(chips[1].label, QStringLiteral("Welches Projekt?"));
    // German notes use „…“ quotes rather than English curly quotes.
    EXPECT_EQ(chips[2].label, QStringLiteral("„Kopfzeile“"));
    EXPECT_EQ(Chip::of(QuickAdd::navigate(QStringLiteral("/time"), QStringLiteral("Zeit")), false).at(0).label,
        QStringLiteral("Zeit in Quillmoor öffnen"));
    EXPECT_EQ(
        Chip::spoken(chips), QStringLiteral("Das wird gespeichert: Timer starten, Welches Projekt?, „Kopfzeile“"));
}
