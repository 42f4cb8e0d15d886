/*
 * Tests a journal that writes each saved state as one JSON line recording how the entry and queue
 * lists changed, as splices, plus the other fields whole when any of them changed. Each test
 * builds a state with base(), changes a copy, writes the step with change(), and checks that
 * apply() on the earlier state reaches the later one. between() and advance() bring a store's copy
 * forward the same way. Further tests check that line size follows the change, that
 * claimed-unchanged ranges go uncompared, and that malformed lines throw JsonError and leave the
 * state as it was. replay() reads a generation mark followed by numbered lines.
 */
#include "App/StateJournal.h"
#include "Core/JsonReader.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillmoor;

namespace {

// Fixed base time: savedAt and every entry's timestamp derive from it, so states built twice
// compare equal.
const QDateTime t0 = QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC);

// Every varying field depends on n, so equal n gives equal entries and different n gives different
// ones. For example, entry(3) has key "e3", notes "notes 3", 180 seconds and a time three seconds
// before t0.
LocalEntry entry(int n)
{
    return LocalEntry { QStringLiteral("e%1").arg(n), n, QStringLiteral("2025-03-03"), 10, QStringLiteral("Logo"), 3,
        QStringLiteral("Acme"), 100, QStringLiteral("Design"), QStringLiteral("notes %1").arg(n), 60 * n, std::nullopt,
        std::nullopt, false, t0.addSecs(-n), std::nullopt };
}

// Same n gives equal ops; the text id "op-<n>" keeps different n apart.
Op op(int n)
{
    return Op { QStringLiteral("op-%1").arg(n), n, OpAction::update({ EntryField::Notes }), 0, t0, t0, false };
}

// Deterministic: base(2, 4) built twice compares equal, which the refusal test relies on. Entries
// are entry(0) to entry(entries-1) and the queue holds op(0) to op(ops-1).
PersistedState base(int entries, int ops)
{
    PersistedState state;
    state.profile = Profile { 7, QStringLiteral("Jane"), QStringLiteral("Doe"), QStringLiteral("jane@example.com"),
        std::nullopt };
    state.catalog.projects = { CatalogProject { 10, QStringLiteral("Logo"), std::nullopt, 3, QStringLiteral("Acme"),
        { CatalogTask { 100, QStringLiteral("Design"), true } } } };
    for (int i = 0; i < entries; ++i)
        state.entries.append(entry(i));
    for (int i = 0; i < ops; ++i)
        state.queue.append(op(i));
    state.savedAt = t0;
    return state;
}

using Change = std::function<void(PersistedState&)>;

} // namespace

// Every case also moves savedAt by 30 seconds, so even a case that leaves the lists alone yields a
// line to write and replay.
TEST(StateJournal, EveryChangeOfTheListsReplaysToTheStateSaved)
{
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        { "nothing but the time", [](PersistedState&) {} },
        { "queue head removed", [](PersistedState& s) { s.queue.removeFirst(); } },
        { "queue tail appended", [](PersistedState& s) { s.queue.append(op(50)); } },
        { "one entry changed", [](PersistedState& s) { s.entries[4].id = 900; } },
        { "first and last entries changed",
            [](PersistedState& s) {
                s.entries.first().notes = QStringLiteral("new");
                s.entries.last().isLocked = true;
            } },
        { "entry put in the middle", [](PersistedState& s) { s.entries.insert(3, entry(77)); } },
        { "entries taken from the middle", [](PersistedState& s) { s.entries.remove(2, 3); } },
        { "entry put first", [](PersistedState& s) { s.entries.prepend(entry(-1)); } },
        { "an equal entry put beside its twin", [](PersistedState& s) { s.entries.insert(5, s.entries[5]); } },
        { "two items for one", [](PersistedState& s) { s.queue.replace(1, op(60)), s.queue.insert(2, op(61)); } },
        { "queue emptied", [](PersistedState& s) { s.queue.clear(); } },
        { "everything replaced",
            [](PersistedState& s) {
                s.entries = { entry(100), entry(101) };
                s.queue = { op(100) };
            } },
        { "both lists and the time at once",
            [](PersistedState& s) {
                s.entries[0].runningSince = t0.addSecs(5);
                s.queue.removeFirst();
                s.queue.append(op(70));
            } },
    };
    // A fresh base per case, so one case's change never leaks into the next.
    for (const auto& c : cases) {
        const PersistedState from = base(10, 4);
        PersistedState to = from;
        c.change(to);
        to.savedAt = t0.addSecs(30);

        // The 1 is the line's number in its journal.
        const QByteArray line = StateJournal::change(from, to, 1);
        // Journal lines are separated by newlines, so one embedded in a change would split it into
        // two lines that each fail to parse.
        EXPECT_FALSE(line.contains('\n')) << c.name;
        // Only what is not in the lists is carried whole.
        EXPECT_FALSE(line.contains("\"others\"")) << c.name;
        PersistedState replayed = from;
        StateJournal::apply(replayed, line);
        EXPECT_EQ(replayed, to) << c.name << ": " << line.constData();

        // The store's own copy brought forward the same way keeps its lists apart from the saver's,
        // whose next change of one item must not copy them all.
        PersistedState saved = from;
        // advance applies the splices that between found to the store's own copy instead of
        // assigning `to` whole.
        StateJournal::advance(saved, to, StateJournal::between(from, to));
        EXPECT_EQ(saved, to) << c.name;
        // Qt lists share their buffer until one is written. A list the change left alone may still
        // share from's buffer. Where `to` holds its own buffer, `saved` must not share it, or the
        // saver's next write to one item would copy the whole list.
        if (!to.entries.isEmpty() && to.entries.constData() != from.entries.constData()) {
            EXPECT_NE(saved.entries.constData(), to.entries.constData()) << c.name;
        }
        if (!to.queue.isEmpty() && to.queue.constData() != from.queue.constData()) {
            EXPECT_NE(saved.queue.constData(), to.queue.constData()) << c.name;
        }
    }
    // From nothing to something and back.
    PersistedState empty = base(0, 0);
    // The first step puts every item into empty lists; the second drops them all.
    const PersistedState full = base(3, 2);
    StateJournal::apply(empty, StateJournal::change(empty, full, 1));
    EXPECT_EQ(empty, full);
    StateJournal::apply(empty, StateJournal::change(full, base(0, 0), 2));
    EXPECT_EQ(empty, base(0, 0));
}

TEST(StateJournal, TheUsualChangesCostTheChangeNotTheState)
{
    const PersistedState small = base(10, 10);
    // 400 times as many entries and 200 times as many ops as the small state.
    const PersistedState large = base(4000, 2000);
    const auto lineSize = [](const PersistedState& from, const Change& change) {
        PersistedState to = from;
        change(to);
        // The same line number for both sizes, so only splice positions can differ in length. For
        // example, appending to the queue puts at position 10 in the small state but 2000 in the
        // large, two more digits, well within the 8 allowed.
        return StateJournal::change(from, to, 12345).size();
    };
    const Change changes[] = {
        [](PersistedState& s) { s.queue.removeFirst(); },
        [](PersistedState& s) { s.queue.append(op(5000)); },
        [](PersistedState& s) { s.entries[7].id = 4242; },
    };
    // Only the positions take more digits.
    for (const Change& change : changes)
        EXPECT_LE(lineSize(large, change), lineSize(small, change) + 8);
}

// The saver names the entries it did not change: those are not compared, so that one change among
// thousands costs that one. A claim that does not fit the lists is not trusted.
TEST(StateJournal, EntriesNamedUnchangedAreNotComparedAndAClaimThatDoesNotFitIsIgnored)
{
    const PersistedState from = base(10, 0);
    PersistedState to = from;
    // Ten entries with changes at index 5 and index 1.
    to.entries[5].notes = QStringLiteral("changed");
    // Among the entries the usable claims name unchanged: found only where the entries are compared.
    to.entries[1].notes = QStringLiteral("seen only when compared");
    using StateJournal::Splice;
    using StateJournal::Unchanged;
    // Read as counts of leading and trailing entries claimed unchanged. With {3, 3} only indices 3
    // to 6 are compared, so index 1 goes unseen and the splice is at 5, drop 1, put 1. With no
    // claim, indices 1 to 5 differ: at 1, drop 5, put 5. The claims {6, 5} (11 > 10) and {-1, 3}
    // are ignored and give the full comparison.
    const struct {
        const char* name;
        std::optional<Unchanged> claim;
        Splice splice;
    } cases[] = {
        { "around the change", Unchanged { 3, 3 }, Splice { 5, 1, 1 } },
        { "just the changed one", Unchanged { 5, 4 }, Splice { 5, 1, 1 } },
        { "none", std::nullopt, Splice { 1, 5, 5 } },
        { "more than the lists hold", Unchanged { 6, 5 }, Splice { 1, 5, 5 } },
        { "a negative count", Unchanged { -1, 3 }, Splice { 1, 5, 5 } },
    };
    for (const auto& c : cases) {
        const StateJournal::Change change = StateJournal::between(from, to, c.claim);
        EXPECT_EQ(change.entries, std::optional(c.splice)) << c.name;
        // The queue is the same in both states, so it gets no splice.
        EXPECT_FALSE(change.queue) << c.name;
    }
    // Nothing between the ends named unchanged: no splice at all.
    EXPECT_FALSE(StateJournal::between(from, from, Unchanged { 6, 4 }).entries);
}

TEST(StateJournal, AChangeBeyondTheListsCarriesTheOtherFieldsWithTheListsChange)
{
    const Change changes[] = {
        [](PersistedState& s) { s.profile.reset(); },
        [](PersistedState& s) { s.profile->timezone = QStringLiteral("Europe/Berlin"); },
        [](PersistedState& s) {
            s.account = AccountInfo { QStringLiteral("Acme"), QStringLiteral("Monday"), true };
        },
        [](PersistedState& s) { s.catalog.projects.first().tasks.first().billable = false; },
        [](PersistedState& s) { s.catalog.projects.clear(); },
        [](PersistedState& s) {
            // A set-aside holds its own profile, entries and queue, all outside the two journalled
            // lists.
            s.setAside.append(PersistedState::SetAside { *s.profile, { entry(90) }, { op(90) } });
        },
    };
    for (const Change& change : changes) {
        const PersistedState from = base(4, 2);
        PersistedState to = from;
        change(to);
        // The lists change as well, so the line carries both splices and the other fields
        // together.
        to.entries[1].notes = QStringLiteral("changed as well");
        to.queue.removeFirst();
        to.savedAt = t0.addSecs(9);
        const QByteArray line = StateJournal::change(from, to, 3);
        EXPECT_TRUE(line.contains("\"others\"")) << line.constData();
        PersistedState replayed = from;
        StateJournal::apply(replayed, line);
        EXPECT_EQ(replayed, to) << line.constData();
    }
}

TEST(StateJournal, ALineThatIsNoChangeOfTheStateIsRefusedWholeAndChangesNothing)
{
    // The state has 4 queued ops and 2 entries. Positions, drop counts and put lists are checked
    // against those sizes and shapes, and a line without savedAt is refused.
    const QByteArray lines[] = {
        "",
        "not json",
        R"({"queue":{"at":0,"drop":1,"put":[]}})", // no time
        R"({"queue":{"at":4,"drop":1,"put":[]},"savedAt":"2025-03-04T09:16:00Z"})", // past the end
        R"({"queue":{"at":2,"drop":3,"put":[]},"savedAt":"2025-03-04T09:16:00Z"})",
        R"({"queue":{"at":-1,"drop":1,"put":[]},"savedAt":"2025-03-04T09:16:00Z"})",
        R"({"queue":{"at":0,"drop":-1,"put":[]},"savedAt":"2025-03-04T09:16:00Z"})",
        R"({"queue":{"at":0,"drop":1},"savedAt":"2025-03-04T09:16:00Z"})",
        R"({"queue":{"at":0,"drop":0,"put":[{}]},"savedAt":"2025-03-04T09:16:00Z"})",
        // A good change of the queue with a bad one of the entries: neither is made.
        R"({"entries":{"at":0,"drop":1,"put":[{"key":"x"}]},"queue":{"at":0,"drop":1,"put":[]},)"
        R"("savedAt":"2025-03-04T09:16:00Z"})",
        R"({"queue":{"at":0,"drop":1,"put":[]},"savedAt":"2025-03-04T09:16:00.5Z"})",
        // Other fields that are no saved state's, with a good change of the queue.
        R"({"others":"{}","queue":{"at":0,"drop":1,"put":[]},"savedAt":"2025-03-04T09:16:00Z"})",
        R"({"others":{"catalog":{"projects":[]}},"queue":{"at":0,"drop":1,"put":[]},"savedAt":"2025-03-04T09:16:00Z"})",
    };
    for (const QByteArray& line : lines) {
        PersistedState state = base(2, 4);
        // Checks are made before anything is applied, so the throwing line leaves the state equal
        // to a fresh base.
        EXPECT_THROW(StateJournal::apply(state, line), JsonError) << line.constData();
        EXPECT_EQ(state, base(2, 4)) << line.constData();
    }
}

namespace {

// A journal as the store writes it: the mark of the file's generation, then a numbered line for
// each state after the first.
struct Journal {
    // lines[0] is the generation mark; lines[i] leads from states[i-1] to states[i].
    QList<PersistedState> states;
    QList<QByteArray> lines;

    explicit Journal(qint64 generation, int count)
    {
        states.append(base(6, 3));
        lines.append(StateJournal::mark(generation, 0));
        for (int i = 1; i <= count; ++i) {
            PersistedState next = states.last();
            // Each step changes one entry's notes and savedAt, and the line is numbered i.
            next.entries[i % 6].notes = QStringLiteral("change %1").arg(i);
            next.savedAt = t0.addSecs(i);
            lines.append(StateJournal::change(states.last(), next, i));
            states.append(next);
        }
    }

    // The trailing newline ends the last line too, so it reads as complete rather than torn.
    QByteArray bytes() const { return lines.join('\n') + '\n'; }
};

} // namespace

TEST(StateJournal, ReplayAppliesTheLinesAfterTheFilesMarkInTheirOrder)
{
    constexpr qint64 file = 41;
    const Journal journal(file, 4);
    const struct {
        const char* name;
        QByteArray bytes;
        // A repeated or swapped line stops the replay at the last line in sequence. A missing line
        // stops it at the mark. A cut-off tail padded with zero bytes is dropped without a stop,
        // keeping the three whole changes.
        int loads; // the state the replay comes to, or -1 when the journal does not continue the file
        bool stops;
    } cases[] = {
        { "every line", journal.bytes(), 4, false },
        { "a line repeated",
            journal.lines.mid(0, 3).join('\n') + '\n' + journal.lines[2] + '\n' + journal.lines[3] + '\n', 2, true },
        { "two lines swapped",
            QList<QByteArray> { journal.lines[0], journal.lines[1], journal.lines[3], journal.lines[2] }.join('\n')
                + '\n',
            1, true },
        { "a line missing", QList<QByteArray> { journal.lines[0], journal.lines[2] }.join('\n') + '\n', 0, true },
        { "an unnumbered line",
            journal.lines[0] + '\n' + R"({"savedAt":"2025-03-04T09:16:00Z"})" + '\n' + journal.lines[1] + '\n', 0,
            true },
        { "a line that is no change", journal.lines.mid(0, 2).join('\n') + "\n{\"line\":2,\"entries\":4}\n", 1, true },
        { "the last line cut short by a kill", journal.bytes().chopped(10) + QByteArray(30, '\0'), 3, false },
        { "the mark of another file", StateJournal::mark(file + 1, 0) + '\n' + journal.lines.mid(1).join('\n') + '\n',
            -1, false },
    };
    for (const auto& c : cases) {
        PersistedState state = journal.states.first();
        const StateJournal::Replay replay = StateJournal::replay(state, file, c.bytes);
        EXPECT_EQ(replay.continues, c.loads >= 0) << c.name;
        // A foreign mark leaves the state at the first one, so -1 maps to index 0.
        EXPECT_EQ(state, journal.states[std::max(c.loads, 0)]) << c.name;
        // stop is set only when a line is refused, not for a torn final line.
        EXPECT_EQ(replay.stop != nullptr, c.stops) << c.name;
        EXPECT_EQ(replay.changes, std::max(c.loads, 0)) << c.name;
    }
}

TEST(StateJournal, ReplayBeginsAtTheMarkOfTheFileAndGoesOnPastMarksOfLaterOnes)
{
    // A file began to be written after line 2 and another after line 3 (say the first failed):
    // each mark takes its own number in the one sequence.
    const Journal journal(41, 4);
    // Keeps the mark and the first two changes of file 41.
    QList<QByteArray> lines = journal.lines.mid(0, 3);
    lines.append(StateJournal::mark(42, 3));
    QList<PersistedState> states = journal.states.mid(0, 3);
    for (int i = 3; i <= 4; ++i) {
        PersistedState next = states.last();
        next.queue.removeFirst();
        next.savedAt = t0.addSecs(100 + i);
        // Each line's number is its index: the changes become 4 and 6 and the marks 3 and 5.
        lines.append(StateJournal::change(states.last(), next, lines.size()));
        states.append(next);
        if (i == 3)
            lines.append(StateJournal::mark(43, lines.size()));
    }
    const QByteArray bytes = lines.join('\n') + '\n';
    const struct {
        qint64 file;
        PersistedState from;
        qsizetype changes;
    } files[] = { { 41, states[0], 4 }, { 42, states[2], 2 }, { 43, states[3], 1 } };
    for (const auto& f : files) {
        PersistedState state = f.from;
        const StateJournal::Replay replay = StateJournal::replay(state, f.file, bytes);
        EXPECT_TRUE(replay.continues && !replay.stop) << f.file;
        EXPECT_EQ(state, states.last()) << f.file;
        EXPECT_EQ(replay.changes, f.changes) << f.file;
        EXPECT_EQ(replay.end, bytes.size()) << f.file;
        // 7 is the number the next line written would take, one past the last line, 6.
        EXPECT_EQ(replay.next, 7) << f.file;
    }
}

TEST(StateJournal, AJournalOfUnnumberedLinesIsReadInItsOrder)
{
    // As versions before numbered lines wrote it.
    const Journal journal(41, 3);
    // The older mark form, a bare generation with no line number.
    QByteArray bytes = R"({"generation":41})"
                       "\n";
    for (qsizetype i = 1; i < journal.lines.size(); ++i) {
        // Removes the number from each change line, assuming it is written as `"line":<n>,`, which
        // the assertion that follows confirms.
        bytes += QByteArray(journal.lines[i]).replace(QByteArray("\"line\":") + QByteArray::number(i) + ',', "") + '\n';
    }
    ASSERT_FALSE(bytes.contains("\"line\""));
    PersistedState state = journal.states.first();
    const StateJournal::Replay replay = StateJournal::replay(state, 41, bytes);
    EXPECT_TRUE(replay.continues);
    // With no numbered lines read, there is no next number to continue from.
    EXPECT_FALSE(replay.next);
    EXPECT_EQ(state, journal.states.last());
}
