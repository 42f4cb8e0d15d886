/*
 * Runs QuickAddParser::parse over typed sentences and checks what it makes of them, mostly against
 * the one-project acme catalog with 2024-03-13, a Wednesday, as today. A sentence becomes either a
 * command, such as stop, navigation, a new client or an empty result, or an entry draft. Drafts
 * are compared field by field through EntryCase rows: kind, duration, date and label, the matched
 * task, and the split into name words and notes. Further tests cover the week start, ranking and
 * candidates on larger catalogs, offsets in non-ASCII text, inline date labels and the interface
 * language.
 */
#include "QuickAddFixtures.h"

#include "Core/AppLanguage.h"
#include "Core/QuickAddParser.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillmoor;
using test::project;

namespace {

// The brace order is today, catalog, usage counts and week start. Usage stays empty here, so no
// pairing gets a boost.
ParseContext acmeContext()
{
    return ParseContext { test::wednesday, test::acmeCatalog(), {}, QStringLiteral("Monday") };
}

QuickAdd parse(const QString& text, const ParseContext& context = acmeContext())
{
    return QuickAddParser::parse(text, context);
}

// A result that is not an entry fails the check but still yields an empty draft, so the caller's
// field checks run and report against the sentence.
EntryDraft draftOf(const QString& text, const ParseContext& context = acmeContext())
{
    const QuickAdd result = parse(text, context);
    const auto* entry = result.as<QuickAdd::Entry>();
    EXPECT_NE(entry, nullptr) << text.toStdString();
    return entry ? entry->draft : EntryDraft {};
}

// What an entry sentence must give; the match is named by its task id (0 for none).
struct EntryCase {
    const char16_t* sentence;
    EntryKind kind;
    std::optional<qint64> seconds;
    // durationText is the duration as typed, and nameText the words read as project and task; both
    // are cut from the sentence.
    std::optional<QString> durationText;
    QString date;
    bool dateTyped;
    QString dateLabel;
    qint64 matchTask;
    // Set when the words matched the project alone, as "acme" does, and task 1 was taken for it.
    bool taskGuessed;
    QString notes;
    QString nameText;
};

void runEntryCases(const std::vector<EntryCase>& cases)
{
    for (const EntryCase& c : cases) {
        const QString sentence = QString::fromUtf16(c.sentence);
        const std::string label = sentence.toStdString();
        const EntryDraft draft = draftOf(sentence);
        EXPECT_EQ(draft.kind, c.kind) << label;
        EXPECT_EQ(draft.seconds, c.seconds) << label;
        EXPECT_EQ(draft.durationText, c.durationText) << label;
        EXPECT_EQ(draft.date, c.date) << label;
        EXPECT_EQ(draft.dateTyped, c.dateTyped) << label;
        EXPECT_EQ(draft.dateLabel, c.dateLabel) << label;
        EXPECT_EQ(draft.match ? draft.match->taskId : 0, c.matchTask) << label;
        // The acme catalog has one project, so every match must be project 11. With distinct task
        // names, no sentence here may leave candidates.
        if (draft.match) {
            EXPECT_EQ(draft.match->projectId, 11) << label;
            EXPECT_EQ(draft.match->taskGuessed, c.taskGuessed) << label;
        }
        EXPECT_TRUE(draft.candidates.isEmpty()) << label;
        EXPECT_EQ(draft.notes, c.notes) << label;
        EXPECT_EQ(draft.nameText, c.nameText) << label;
    }
}

// Short names keep each row of a case table on one line.
const EntryKind Log = EntryKind::Log;
const EntryKind Start = EntryKind::Start;
const QString today = test::wednesday;
const QString yesterday = QStringLiteral("2024-03-12");
const std::nullopt_t none = std::nullopt;

} // namespace

TEST(QuickAddParser, DurationsDaysAndNames)
{
    // The kind follows from the rest: a duration makes a Log. Without one, a match on today starts
    // a timer, and anything else, another day or no match, is logged. Durations traced: 2h is 7200
    // s, and 1.5 and 1,5 are both 5400. A bare 5 first in "5 mar acme" is read as 5 hours, 18000,
    // with no match and the rest left as notes. A trailing duration or day is read only when
    // nothing follows it.
    runEntryCases({
        { u"2h acme logo yesterday", Log, 7200, "2h", yesterday, true, "Yesterday", 1, false, "", "acme logo" },
        // Only a project, for today: a timer starts.
        { u"acme logo", Start, none, none, today, false, "Today", 1, false, "", "acme logo" },
        { u"acme logo yesterday", Log, none, none, yesterday, true, "Yesterday", 1, false, "", "acme logo" },
        { u"acme logo today", Start, none, none, today, true, "Today", 1, false, "", "acme logo" },
        { u"acme", Start, none, none, today, false, "Today", 1, true, "", "acme" },
        { u"2 h acme", Log, 7200, "2 h", today, false, "Today", 1, true, "", "acme" },
        { u"1.5 acme", Log, 5400, "1.5", today, false, "Today", 1, true, "", "acme" },
        { u"1,5 acme", Log, 5400, "1,5", today, false, "Today", 1, true, "", "acme" },
        // A lone number is a duration only first in the sentence.
        { u"acme 2", Start, none, none, today, false, "Today", 1, true, "2", "acme" },
        { u"acme 2h", Log, 7200, "2h", today, false, "Today", 1, true, "", "acme" },
        { u"5 mar acme", Log, 18000, "5", today, false, "Today", 0, false, "mar acme", "" },
        { u"acme logo fixed the header 2h yesterday", Log, 7200, "2h", yesterday, true, "Yesterday", 1, false,
            "fixed the header", "acme logo" },
        // The trailing pass reads a day after a duration too, and several rounds.
        { u"acme logo fixed it yesterday 90 min", Log, 5400, "90 min", yesterday, true, "Yesterday", 1, false,
            "fixed it", "acme logo" },
        { u"acme fixed 1 h 30 min", Log, 5400, "1 h 30 min", today, false, "Today", 1, true, "fixed", "acme" },
        // Only when it ends the sentence.
        { u"acme fixed 2h yesterday the header", Start, none, none, today, false, "Today", 1, true,
            "fixed 2h yesterday the header", "acme" },
        { u"2h for the acme logo", Log, 7200, "2h", today, false, "Today", 1, false, "", "acme logo" },
        { u"2h acme - fixed login", Log, 7200, "2h", today, false, "Today", 1, true, "- fixed login", "acme" },
        { u"acme logo \u201Ccall with Bob\u201D", Start, none, none, today, false, "Today", 1, false, "call with Bob",
            "acme logo" },
        { u"acme logo \"call with Bob\"", Start, none, none, today, false, "Today", 1, false, "call with Bob",
            "acme logo" },
        { u"acme logo 'call with Bob'", Start, none, none, today, false, "Today", 1, false, "call with Bob",
            "acme logo" },
        // At most one quote at each end, and they need not pair up.
        { u"acme logo \u2018\"call\"\u201D", Start, none, none, today, false, "Today", 1, false, "\"call\"",
            "acme logo" },
        { u"acme logo  fixed   Header ", Start, none, none, today, false, "Today", 1, false, "fixed   Header",
            "acme logo" },
        { u"!!!", Log, none, none, today, false, "Today", 0, false, "!!!", "" },
        { u"\"", Log, none, none, today, false, "Today", 0, false, "", "" },
        { u"acme ... later", Start, none, none, today, false, "Today", 1, true, "... later", "acme" },
        // A character is white space when its first scalar is, and a mark after a space belongs to it.
        { u"acme \u0E33logo", Start, none, none, today, false, "Today", 1, false, "", "acme logo" },
        { u"acme \u0915\u093F \u0301yesterday", Log, none, none, yesterday, true, "Yesterday", 1, true, "\u0915\u093F",
            "acme" },
        { u"2h\t\u0301 acme", Log, 7200, "2h \u0301", today, false, "Today", 1, true, "", "acme" },
        { u" \u0301acme logo \u0301", Start, none, none, today, false, "Today", 1, false, "", "acme logo" },
    });
}

// A start word forces Start, and no duration is read after it. In "start 2h acme" the 2h and the
// name stay in the notes with no match, yet a day at the end, as in "start acme yesterday", is
// still read.
TEST(QuickAddParser, StartPrefix)
{
    runEntryCases({
        { u"start acme logo", Start, none, none, today, false, "Today", 1, false, "", "acme logo" },
        { u"Start acme logo", Start, none, none, today, false, "Today", 1, false, "", "acme logo" },
        { u"timer acme", Start, none, none, today, false, "Today", 1, true, "", "acme" },
        { u"TRACK\u3000acme", Start, none, none, today, false, "Today", 1, true, "", "acme" },
        // No duration is read after a start word.
        { u"start 2h acme", Start, none, none, today, false, "Today", 0, false, "2h acme", "" },
        { u"resume logo 2h", Start, none, none, today, false, "Today", 1, false, "2h", "logo" },
        { u"start acme yesterday", Start, none, none, yesterday, true, "Yesterday", 1, true, "", "acme" },
        // The start word must end there.
        { u"starting acme", Log, none, none, today, false, "Today", 0, false, "starting acme", "" },
        { u"start", Start, none, none, today, false, "Today", 0, false, "", "" },
    });
}

// A bare weekday means the latest such day not after today: friday is the 8th, thursday the 7th,
// and wednesday today. "last" means strictly before today, so last wednesday is the 6th and last
// tues yesterday. Dates without a year take the current one even when ahead of today. An
// impossible date is not read and stays in the notes, leaving a Start.
TEST(QuickAddParser, DayWords)
{
    runEntryCases({
        { u"acme friday", Log, none, none, "2024-03-08", true, "Friday 8", 1, true, "", "acme" },
        { u"acme wednesday", Start, none, none, today, true, "Today", 1, true, "", "acme" },
        { u"acme wed", Start, none, none, today, true, "Today", 1, true, "", "acme" },
        { u"acme last wednesday", Log, none, none, "2024-03-06", true, "Wednesday 6", 1, true, "", "acme" },
        { u"acme last tues", Log, none, none, yesterday, true, "Yesterday", 1, true, "", "acme" },
        { u"acme thursday", Log, none, none, "2024-03-07", true, "Thursday 7", 1, true, "", "acme" },
        { u"acme day before yesterday", Log, none, none, "2024-03-11", true, "Monday 11", 1, true, "", "acme" },
        { u"acme tomorrow", Log, none, none, "2024-03-14", true, "Tomorrow", 1, true, "", "acme" },
        { u"acme 12 mar", Log, none, none, yesterday, true, "Yesterday", 1, true, "", "acme" },
        { u"acme mar 12", Log, none, none, yesterday, true, "Yesterday", 1, true, "", "acme" },
        { u"acme march 12", Log, none, none, yesterday, true, "Yesterday", 1, true, "", "acme" },
        { u"acme Mar, 12.", Log, none, none, yesterday, true, "Yesterday", 1, true, "", "acme" },
        // The current year, even ahead of today.
        { u"acme sept 3", Log, none, none, "2024-09-03", true, "Tuesday 3", 1, true, "", "acme" },
        { u"acme 2023-12-31", Log, none, none, "2023-12-31", true, "Sunday 31", 1, true, "", "acme" },
        { u"acme 31 feb", Start, none, none, today, false, "Today", 1, true, "31 feb", "acme" },
        { u"acme 2024-02-30", Start, none, none, today, false, "Today", 1, true, "2024-02-30", "acme" },
        // Two letters are too few for a month.
        { u"acme ma 12", Start, none, none, today, false, "Today", 1, true, "ma 12", "acme" },
        { u"2h yesterday acme", Log, 7200, "2h", yesterday, true, "Yesterday", 1, true, "", "acme" },
    });
}

// Each case compares the whole QuickAdd. A place may be an alias such as billing, timesheets or
// proj, a day word, last week, or a project found by its name or client. Any other place is
// unknown and carries the typed text. Last week with a Monday start is the 4th, the Monday before
// this week's.
TEST(QuickAddParser, Commands)
{
    struct Case {
        const char16_t* sentence;
        QuickAdd expected;
    };
    const Case cases[] = {
        { u"", QuickAdd::empty() },
        { u" \n\t\u00A0", QuickAdd::empty() },
        { u"stop", QuickAdd::stop() },
        { u"Pause the timer!", QuickAdd::stop() },
        { u"stop my timer.", QuickAdd::stop() },
        { u"stop it", QuickAdd::stop() },
        { u"  STOP  ", QuickAdd::stop() },
        { u"go to invoices", QuickAdd::navigate("/invoices", "Invoices") },
        { u"open the reports", QuickAdd::navigate("/reports", "Reports") },
        { u"GO TO Home", QuickAdd::navigate("/", "Today") },
        { u"goto billing", QuickAdd::navigate("/invoices", "Invoices") },
        { u"show proj", QuickAdd::navigate("/projects", "Projects") },
        { u"show timesheets", QuickAdd::navigate("/time", "Time") },
        { u"open team", QuickAdd::navigate("/team", "Team") },
        { u"go to yesterday", QuickAdd::navigate("/time/day/2024-03-12", "Yesterday in Time") },
        { u"go to last week", QuickAdd::navigate("/time/week/2024-03-04", "Last week in Time") },
        { u"go to acme", QuickAdd::navigate("/projects/11", "Acme") },
        { u"go to ACME corp", QuickAdd::navigate("/projects/11", "Acme") },
        { u"go to nowhere", QuickAdd::unknownPlace("nowhere") },
        { u"go to !!!", QuickAdd::unknownPlace("!!!") },
        { u"new client \u201CGlobex\u201D", QuickAdd::newClient("Globex") },
        { u"add a client Globex", QuickAdd::newClient("Globex") },
        { u"Create client 'Initech Ltd'", QuickAdd::newClient("Initech Ltd") },
    };
    for (const Case& c : cases) {
        const QString sentence = QString::fromUtf16(c.sentence);
        EXPECT_EQ(parse(sentence), c.expected) << sentence.toStdString();
    }
    // Not commands: an entry whose notes are the whole text.
    for (const char* sentence : { "stop  timer", "stop the clock", "going home", "new clients" }) {
        const EntryDraft draft = draftOf(QString::fromUtf8(sentence));
        EXPECT_EQ(draft.notes, QString::fromUtf8(sentence)) << sentence;
        EXPECT_FALSE(draft.match) << sentence;
    }
}

TEST(QuickAddParser, LastWeekFollowsTheWeekStart)
{
    ParseContext context = acmeContext();
    context.weekStart = QStringLiteral("Sunday");
    // With a Sunday start this week began on the 10th, so last week begins on the 3rd. With a
    // Saturday start this week began on the 9th, so last week begins on the 2nd.
    EXPECT_EQ(parse("go to last week", context), QuickAdd::navigate("/time/week/2024-03-03", "Last week in Time"));
    context.weekStart = QStringLiteral("Saturday");
    EXPECT_EQ(parse("go to last week", context), QuickAdd::navigate("/time/week/2024-03-02", "Last week in Time"));
}

TEST(QuickAddParser, GoToPicksTheBestProjectAndKeepsTheFirstOnTies)
{
    const ParseContext context { test::wednesday, test::rankingCatalog(), {}, QStringLiteral("Monday") };
    // "acme corp" names the client shared by 11 and 12; the tie keeps 11, first in the catalog.
    // "globex" finds 13 by its client alone.
    EXPECT_EQ(parse("go to acme labs", context), QuickAdd::navigate("/projects/12", "Acme Labs"));
    EXPECT_EQ(parse("go to acme corp", context), QuickAdd::navigate("/projects/11", "Acme"));
    EXPECT_EQ(parse("go to globex", context), QuickAdd::navigate("/projects/13", "Website"));
    // Half of the words match: a mean of 0.5 is below the bar.
    EXPECT_EQ(parse("go to acme rocket", context), QuickAdd::unknownPlace("acme rocket"));
}

TEST(QuickAddParser, CandidatesWhenTheChoiceIsAmbiguous)
{
    const ParseContext context { test::wednesday, test::rankingCatalog(), {}, QStringLiteral("Monday") };

    // "meetings" matches a task in both Acme projects equally, so nothing is chosen and both
    // pairings are offered in catalog order, each identified as project:task.
    const EntryDraft meetings = draftOf("meetings", context);
    EXPECT_FALSE(meetings.match);
    ASSERT_EQ(meetings.candidates.size(), 2);
    EXPECT_EQ(meetings.candidates[0].pair().id(), u"11:2");
    EXPECT_EQ(meetings.candidates[1].pair().id(), u"12:4");
    EXPECT_EQ(meetings.kind, EntryKind::Start); // candidates for today

    const EntryDraft design = draftOf("2h design", context);
    EXPECT_EQ(design.kind, EntryKind::Log);
    EXPECT_EQ(design.seconds, 7200);
    ASSERT_EQ(design.candidates.size(), 2);
    EXPECT_EQ(design.candidates[0].pair().id(), u"11:1");
    EXPECT_EQ(design.candidates[1].pair().id(), u"13:5");

    // "acm" is project 11's code, enough for a single match with its first task and no candidates.
    const EntryDraft code = draftOf("acm", context);
    ASSERT_TRUE(code.match);
    EXPECT_EQ(code.match->pair().id(), u"11:1");
    EXPECT_TRUE(code.candidates.isEmpty());

    ParseContext used = context;
    // Ten recorded uses of 12:4 lift its score to 1.2 and settle the tie in its favour.
    used.usage = { { "12:4", 10 } };
    const EntryDraft boosted = draftOf("meetings", used);
    ASSERT_TRUE(boosted.match);
    EXPECT_EQ(boosted.match->pair().id(), u"12:4");
    EXPECT_EQ(boosted.match->score, 1.2);

    // At most three candidates are offered.
    const Catalog many { {
        project(1, u"Alpha", std::nullopt, u"", { { 10, u"Ops" } }),
        project(2, u"Beta", std::nullopt, u"", { { 20, u"Ops" } }),
        project(3, u"Gamma", std::nullopt, u"", { { 30, u"Ops" } }),
        project(4, u"Delta", std::nullopt, u"", { { 40, u"Ops" } }),
    } };
    // Four equal pairings are cut to three candidates, while the trailing 1h is still read as 3600
    // s.
    const EntryDraft ops = draftOf("ops 1h", ParseContext { test::wednesday, many, {}, QStringLiteral("Monday") });
    ASSERT_EQ(ops.candidates.size(), 3);
    EXPECT_EQ(ops.candidates[0].projectName, u"Alpha");
    EXPECT_EQ(ops.candidates[1].projectName, u"Beta");
    EXPECT_EQ(ops.candidates[2].projectName, u"Delta");
    EXPECT_EQ(ops.seconds, 3600);
}

// A project code without letters or digits must not claim a typed dash as a project word.
TEST(QuickAddParser, CodeWithoutLettersOrDigitsDoesNotTakeTheNotes)
{
    const Catalog catalog { {
        project(1, u"Alpha", QString(), u"North", { { 10, u"Build" } }),
        project(2, u"Beta", QStringLiteral("…"), u"South", { { 20, u"Build" } }),
    } };
    const ParseContext context { test::wednesday, catalog, {}, QStringLiteral("Monday") };
    // Beta's code is a lone ellipsis and Alpha's is empty; neither may match the dash, which stays
    // at the head of the notes.
    const EntryDraft draft = draftOf("2h - fixed login", context);
    EXPECT_FALSE(draft.match);
    EXPECT_TRUE(draft.candidates.isEmpty());
    EXPECT_EQ(draft.nameText, u"");
    EXPECT_EQ(draft.notes, u"- fixed login");
    EXPECT_EQ(draft.seconds, 7200);
}

TEST(QuickAddParser, TokenRangesIndexTheTypedText)
{
    // "İ" lower-cases to two UTF-16 units; the notes are still cut from the sentence as typed.
    const Catalog catalog { { project(5, u"İzmir Port", std::nullopt, u"Harbour", { { 50, u"Cranes" } }) } };
    const ParseContext context { test::wednesday, catalog, {}, QStringLiteral("Monday") };
    // Lower-casing İ yields two UTF-16 units, so folded and typed lengths differ. The notes keep
    // the typed text, while nameText joins the name tokens with single spaces.
    const EntryDraft draft = draftOf("  İZMİR  cranes Fixed the ÇAĞ crane 2h", context);
    ASSERT_TRUE(draft.match);
    EXPECT_EQ(draft.match->taskId, 50);
    EXPECT_EQ(draft.nameText, u"İZMİR cranes");
    EXPECT_EQ(draft.notes, u"Fixed the ÇAĞ crane");
    EXPECT_EQ(draft.seconds, 7200);

    // Unicode white space separates tokens; a combining mark stays with its character.
    const EntryDraft spaced = draftOf(QStringLiteral("2h\u2003acme\u00A0logo\u3000cafe\u0301 talk"));
    EXPECT_EQ(spaced.nameText, u"acme logo");
    EXPECT_EQ(spaced.notes, QStringLiteral("cafe\u0301 talk"));
    EXPECT_EQ(spaced.seconds, 7200);

    // A quote with a combining mark is another character, not a quote.
    const EntryDraft marked = draftOf(QStringLiteral("acme \"\u0301note\""));
    // The mark after the opening quote makes it another character, so it is kept; only the closing
    // quote is stripped.
    EXPECT_EQ(marked.notes, QStringLiteral("\"\u0301note"));
}

TEST(QuickAddParser, InlineDateLabel)
{
    // Inline labels are lower-case words for yesterday, today and tomorrow, and weekday plus day
    // number otherwise. A day that does not parse reads as today.
    const std::pair<QString, QString> cases[] = {
        { QStringLiteral("2024-03-12"), QStringLiteral("yesterday") },
        { QStringLiteral("2024-03-13"), QStringLiteral("today") },
        { QStringLiteral("2024-03-14"), QStringLiteral("tomorrow") },
        { QStringLiteral("2024-03-15"), QStringLiteral("Friday 15") },
        { QStringLiteral("2024-02-29"), QStringLiteral("Thursday 29") },
        { QStringLiteral("garbage"), QStringLiteral("today") },
    };
    for (const auto& [day, expected] : cases)
        EXPECT_EQ(QuickAddParser::inlineDateLabel(day, test::wednesday), expected) << day.toStdString();
    EXPECT_EQ(QuickAddParser::inlineDateLabel(QStringLiteral("2024-03-12"), QStringLiteral("nonsense")), u"today");
    // Across a month and a year.
    EXPECT_EQ(
        QuickAddParser::inlineDateLabel(QStringLiteral("2023-12-31"), QStringLiteral("2024-01-01")), u"yesterday");
}

TEST(QuickAddParser, EmptyCatalogLeavesEverythingInTheNotes)
{
    // With an empty catalog nothing can match, so the name words stay in the notes while the
    // duration and the day are still read.
    const ParseContext context { test::wednesday, Catalog {}, {}, QStringLiteral("Monday") };
    const EntryDraft draft = draftOf("2h acme logo yesterday", context);
    EXPECT_EQ(draft.seconds, 7200);
    EXPECT_EQ(draft.date, u"2024-03-12");
    EXPECT_EQ(draft.notes, u"acme logo");
    EXPECT_FALSE(draft.match);
    EXPECT_EQ(draft.kind, EntryKind::Log);
}

TEST(QuickAddParser, DayLabelsFollowTheInterfaceLanguage)
{
    // The draft and the label are taken under German, and English is chosen again before any
    // check, so later tests read English labels whatever happens here.
    AppLanguage::setCode(QStringLiteral("de"));
    const EntryDraft draft = draftOf("2h acme yesterday");
    const QString inlineTomorrow = QuickAddParser::inlineDateLabel(QStringLiteral("2024-03-14"), test::wednesday);
    AppLanguage::choose({ QStringLiteral("en") });
    EXPECT_EQ(draft.dateLabel, u"Gestern");
    EXPECT_EQ(inlineTomorrow, u"morgen");
}
