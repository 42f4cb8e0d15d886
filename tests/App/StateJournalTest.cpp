#include "App/StateJournal.h"
#include "Core/JsonReader.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillmoor;

namespace {

const QDateTime t0 = QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC);

LocalEntry entry(int n)
{
    return LocalEntry { QStringLiteral("e%1").arg(n), n, QStringLiteral("2025-03-03"), 10, QStringLiteral("Logo"), 3,
        QStringLiteral("Acme"), 100, QStringLiteral("Design"), QStringLiteral("notes %1").arg(n), 60 * n, std::nullopt,
        std::nullopt, false, t0.addSecs(-n), std::nullopt };
}

Op op(int n)
{
    return Op { QStringLiteral("op-%1").arg(n), n, OpAction::update({ EntryField::Notes }), 0, t0, t0, false };
}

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
    for (const auto& c : cases) {
        const PersistedState from = base(10, 4);
        PersistedState to = from;
        c.change(to);
        to.savedAt = t0.addSecs(30);

        const std::optional<QByteArray> line = StateJournal::change(from, to);
        ASSERT_TRUE(line) << c.name;
        EXPECT_FALSE(line->contains('\n')) << c.name;
        PersistedState replayed = from;
        StateJournal::apply(replayed, *line);
        EXPECT_EQ(replayed, to) << c.name << ": " << line->constData();
    }
    // From nothing to something and back.
    PersistedState empty = base(0, 0);
    const PersistedState full = base(3, 2);
    StateJournal::apply(empty, *StateJournal::change(empty, full));
    EXPECT_EQ(empty, full);
    StateJournal::apply(empty, *StateJournal::change(full, base(0, 0)));
    EXPECT_EQ(empty, base(0, 0));
}

TEST(StateJournal, TheUsualChangesCostTheChangeNotTheState)
{
    const PersistedState small = base(10, 10);
    const PersistedState large = base(4000, 2000);
    const auto lineSize = [](const PersistedState& from, const Change& change) {
        PersistedState to = from;
        change(to);
        return StateJournal::change(from, to)->size();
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

TEST(StateJournal, OtherChangesAreLeftToTheFile)
{
    const Change changes[] = {
        [](PersistedState& s) { s.profile.reset(); },
        [](PersistedState& s) { s.profile->timezone = QStringLiteral("Europe/Berlin"); },
        [](PersistedState& s) {
            s.account = AccountInfo { QStringLiteral("Acme"), QStringLiteral("Monday"), true };
        },
        [](PersistedState& s) { s.catalog.projects.first().tasks.first().billable = false; },
        [](PersistedState& s) {
            s.setAside.append(PersistedState::SetAside { *s.profile, {}, {} });
        },
    };
    for (const Change& change : changes) {
        PersistedState to = base(2, 1);
        change(to);
        EXPECT_FALSE(StateJournal::change(base(2, 1), to));
    }
}

TEST(StateJournal, ALineThatIsNoChangeOfTheStateIsRefusedWholeAndChangesNothing)
{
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
    };
    for (const QByteArray& line : lines) {
        PersistedState state = base(2, 4);
        EXPECT_THROW(StateJournal::apply(state, line), JsonError) << line.constData();
        EXPECT_EQ(state, base(2, 4)) << line.constData();
    }
}

TEST(StateJournal, TheHeaderNamesItsGeneration)
{
    EXPECT_EQ(StateJournal::generationOf(StateJournal::header(4611686018427387904)), 4611686018427387904);
    for (const QByteArray& line : { QByteArray(), QByteArray(R"({"generation":12)"), QByteArray(R"({"savedAt":1})"),
             QByteArray(R"({"generation":"12"})") })
        EXPECT_FALSE(StateJournal::generationOf(line)) << line.constData();
}
