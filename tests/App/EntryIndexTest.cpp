#include "App/EntryIndex.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillmoor;

namespace {

LocalEntry indexedEntry(qint64 id, bool running)
{
    LocalEntry e;
    e.key = LocalEntry::serverKey(id);
    e.id = id;
    e.spentDate = QStringLiteral("2025-11-19");
    if (running)
        e.runningSince = QDateTime(QDate(2025, 11, 19), QTime(9, 0), Qt::UTC);
    return e;
}

qsizetype firstRunningOf(const QList<LocalEntry>& entries)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].isRunning())
            return i;
    }
    return -1;
}

// One change in place, told to the index as the model tells it.
struct IndexStep {
    const char* name;
    std::function<void(QList<LocalEntry>&, EntryIndex&)> apply;
};

IndexStep changed(qsizetype at, bool running)
{
    return { running ? "a timer started" : "a timer stopped", [=](QList<LocalEntry>& entries, EntryIndex& index) {
                entries[at] = indexedEntry(entries[at].id, running);
                index.spliced(entries, at, 1, 1);
            } };
}

IndexStep inserted(qsizetype at, bool running)
{
    return { running ? "a running entry put in" : "a stopped entry put in",
        [=](QList<LocalEntry>& entries, EntryIndex& index) {
            entries.insert(at, indexedEntry(100 + entries.size(), running));
            index.spliced(entries, at, 0, 1);
        } };
}

IndexStep removed(qsizetype at)
{
    return { "an entry taken out", [=](QList<LocalEntry>& entries, EntryIndex& index) {
                entries.remove(at);
                index.spliced(entries, at, 1, 0);
            } };
}

} // namespace

// The first running entry is asked for after every change: the index keeps its place through
// changes in place, and finds it again when the one it knew stops or goes.
TEST(EntryIndex, TheFirstRunningEntryIsFollowedThroughEveryChangeInPlace)
{
    const QList<IndexStep> steps = {
        inserted(0, true), // a start: the new timer is first
        changed(0, false), // its stop
        changed(5, true), // a restart further down
        inserted(0, false), // an entry made before it moves it on
        inserted(9, true), // a later running one changes nothing
        removed(2), // an entry before it taken out moves it back
        changed(5, false), // the first stops: the later one is first
        removed(8), // and goes
        inserted(3, true),
        inserted(1, true), // an earlier one comes in
        removed(1),
        changed(3, false),
    };
    QList<LocalEntry> entries;
    for (qint64 id = 1; id <= 10; ++id)
        entries.append(indexedEntry(id, false));
    EntryIndex index;
    ASSERT_EQ(index.runningAt(entries), -1);
    for (const IndexStep& step : steps) {
        step.apply(entries, index);
        EXPECT_EQ(index.runningAt(entries), firstRunningOf(entries)) << step.name;
    }
    // A list replaced whole is looked at again.
    entries = { indexedEntry(1, false), indexedEntry(2, true) };
    index.entriesChanged();
    EXPECT_EQ(index.runningAt(entries), 1);
}
