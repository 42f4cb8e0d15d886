/*
 * Checks the Outbox queue rules on hand-built queues of Op values. Most calls take a queue and
 * return a rewritten one, so a case builds the queue, applies one call and compares the result
 * field by field. enqueue decides whether a new operation folds into the entry's last pending one
 * or queues behind it. nextReady picks what may go out at a given time and when to look again, and
 * retryLater sets the backoff. Further groups cover the small rewrites, temporary ids, the JSON
 * form of Op and the split of queued work by the sign-in that made each entry.
 */
#include "Core/Outbox.h"
#include "Core/JsonReader.h"
#include "Core/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillmoor;

namespace {

// Every case measures against this one instant: it is passed as now and is the base of every due
// time. Delays therefore come out as exact offsets, and no result depends on the real clock.
const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// A small builder so each case reads as the queue it describes.
Op op(const char* id, qint64 entryId, OpAction action, bool inflight = false, qint64 attempts = 0, int dueInSeconds = 0)
{
    // The braces follow Op's field order as used throughout: id, entry, action, attempts,
    // notBefore, createdAt, inflight. notBefore is t0 plus dueInSeconds and createdAt is always
    // t0, so op("u", 1, ..., false, 2, 30) is an update tried twice and due 30 seconds after t0.
    Op result { QString::fromLatin1(id), entryId, std::move(action), attempts, t0.addSecs(dueInSeconds), t0, inflight };
    return result;
}

OpAction create(const char* key, bool running = false)
{
    // enqueue drops a create whose key is already queued for any entry. running is the flag that a
    // later stop or restart flips while the create is still pending.
    return OpAction::create(QString::fromLatin1(key), running);
}
OpAction update(QList<EntryField> fields)
{
    return OpAction::update(std::move(fields));
}

// The operation after an attempt that went out and whose answer never came back.
Op unanswered(Op sent)
{
    // The OpSent here is {first attempt time, unanswered, no entry values}. enqueue lets nothing
    // merge into an operation in this state, and a delete of its entry keeps it queued.
    sent.sent = OpSent { t0, true, std::nullopt };
    return sent;
}

// Cuts a queue down to its ids, so order and membership can be compared and printed without
// comparing every field.
QStringList ids(const QList<Op>& queue)
{
    QStringList out;
    for (const Op& queued : queue)
        out.append(queued.id);
    return out;
}

using F = EntryField;

} // namespace

TEST(OutboxEnqueue, MergesWithTheEntrysLastPendingOperation)
{
    struct Case {
        const char* name;
        QList<Op> queue;
        Op added;
        QList<Op> expected;
    };
    // The two creates differ only in inflight, and that flag alone decides whether a later
    // operation may fold into the create or must queue behind it.
    const Op pendingCreate = op("c", 1, create("k"));
    const Op inflightCreate = op("c", 1, create("k"), true);
    // The merged update keeps this op's id, attempts and due time, which is why the expected
    // result is still "u" with 2 attempts due at 30 seconds.
    const Op notesUpdate = op("u", 1, update({ F::Notes, F::Hours }), false, 2, 30);
    // Each row is queue before, operation added, queue after. Field merge traced: {Notes, Hours}
    // plus {Hours, Date, Date} gives {Notes, Hours, Date, Date}, since Hours is already in the old
    // list and each Date is tested only against the old list. A delete of an entry whose create
    // never went out removes all that entry's pending operations and is dropped itself; behind an
    // in-flight or unanswered create it is appended.
    const Case cases[] = {
        { "update absorbed by a pending create", { pendingCreate }, op("n", 1, update({ F::Notes })),
            { pendingCreate } },
        { "update after an in-flight create is appended", { inflightCreate }, op("n", 1, update({ F::Notes })),
            { inflightCreate, op("n", 1, update({ F::Notes })) } },
        { "updates merge in place, new fields tested against the old list only", { notesUpdate },
            op("n", 1, update({ F::Hours, F::Date, F::Date })),
            { op("u", 1, update({ F::Notes, F::Hours, F::Date, F::Date }), false, 2, 30) } },
        { "update after an in-flight update is appended", { op("u", 1, update({ F::Notes }), true) },
            op("n", 1, update({ F::Hours })),
            { op("u", 1, update({ F::Notes }), true), op("n", 1, update({ F::Hours })) } },
        { "update after a stop is appended", { op("s", 1, OpAction::stop()) }, op("n", 1, update({ F::Notes })),
            { op("s", 1, OpAction::stop()), op("n", 1, update({ F::Notes })) } },
        { "update of another entry is appended", { pendingCreate }, op("n", 2, update({ F::Notes })),
            { pendingCreate, op("n", 2, update({ F::Notes })) } },
        { "delete of a never-sent entry removes everything and sends nothing",
            { pendingCreate, op("u", 1, update({ F::Notes })), op("o", 2, OpAction::stop()) },
            op("d", 1, OpAction::remove()), { op("o", 2, OpAction::stop()) } },
        { "delete behind an in-flight create drops the pending rest and is appended",
            { inflightCreate, op("u", 1, update({ F::Notes })) }, op("d", 1, OpAction::remove()),
            { inflightCreate, op("d", 1, OpAction::remove()) } },
        { "delete behind an in-flight stop keeps the stop", { op("s", 1, OpAction::stop(), true) },
            op("d", 1, OpAction::remove()), { op("s", 1, OpAction::stop(), true), op("d", 1, OpAction::remove()) } },
        { "delete of a server entry drops its pending operations",
            { op("u", 5, update({ F::Notes })), op("r", 5, OpAction::restart()) }, op("d", 5, OpAction::remove()),
            { op("d", 5, OpAction::remove()) } },
        { "stop turns a pending running create into a stopped one", { op("c", 1, create("k", true)) },
            op("s", 1, OpAction::stop()), { op("c", 1, create("k", false)) } },
        { "restart turns a pending stopped create into a running one", { pendingCreate },
            op("r", 1, OpAction::restart()), { op("c", 1, create("k", true)) } },
        { "restart after a pending running create is appended", { op("c", 1, create("k", true)) },
            op("r", 1, OpAction::restart()), { op("c", 1, create("k", true)), op("r", 1, OpAction::restart()) } },
        { "stop after an in-flight running create is appended", { op("c", 1, create("k", true), true) },
            op("s", 1, OpAction::stop()), { op("c", 1, create("k", true), true), op("s", 1, OpAction::stop()) } },
        { "restart after a stop is appended", { op("s", 1, OpAction::stop()) }, op("r", 1, OpAction::restart()),
            { op("s", 1, OpAction::stop()), op("r", 1, OpAction::restart()) } },
        { "delete of an entry whose create's answer was lost keeps the create and is appended",
            { unanswered(pendingCreate), op("u", 1, update({ F::Notes })) }, op("d", 1, OpAction::remove()),
            { unanswered(pendingCreate), op("d", 1, OpAction::remove()) } },
        { "nothing merges into a create whose answer was lost", { unanswered(op("c", 1, create("k", true))) },
            op("s", 1, OpAction::stop()), { unanswered(op("c", 1, create("k", true))), op("s", 1, OpAction::stop()) } },
        { "an update after a create whose answer was lost is appended", { unanswered(pendingCreate) },
            op("n", 1, update({ F::Notes })), { unanswered(pendingCreate), op("n", 1, update({ F::Notes })) } },
        { "an update after an update whose answer was lost is appended",
            { unanswered(op("u", 1, update({ F::Notes }))) }, op("n", 1, update({ F::Hours })),
            { unanswered(op("u", 1, update({ F::Notes }))), op("n", 1, update({ F::Hours })) } },
        { "a create with a key already queued for any entry is dropped", { op("c", 7, create("k"), true) },
            op("x", 8, create("k")), { op("c", 7, create("k"), true) } },
        { "a create with a new key is appended", { pendingCreate }, op("x", 2, create("k2", true)),
            { pendingCreate, op("x", 2, create("k2", true)) } },
    };
    // The whole queue is compared, ids and attempts included, so a merge that renamed the
    // surviving operation or reset its due time fails here.
    for (const Case& c : cases)
        EXPECT_EQ(Outbox::enqueue(c.queue, c.added), c.expected) << c.name;
}

TEST(OutboxEnqueue, StopThenRestartFlipsTheCreateBackAndForth)
{
    // On an empty queue the running create is appended as is. Each stop or restart after it folds
    // in by flipping running, so the queue stays one operation long.
    QList<Op> queue = Outbox::enqueue({}, op("c", -1, create("k", true)));
    queue = Outbox::enqueue(queue, op("s", -1, OpAction::stop()));
    EXPECT_EQ(queue, QList<Op> { op("c", -1, create("k", false)) });
    queue = Outbox::enqueue(queue, op("r", -1, OpAction::restart()));
    EXPECT_EQ(queue, QList<Op> { op("c", -1, create("k", true)) });
}

TEST(OutboxNextReady, PicksTheFirstDueOperationInPerEntryOrder)
{
    // expectedWake is the earliest notBefore among the scanned operations that wait on a backoff,
    // or nullopt when nothing scanned waits on a time.
    struct Case {
        const char* name;
        QList<Op> queue;
        std::optional<QString> expectedId;
        std::optional<QDateTime> expectedWake;
    };
    // Only the first queued operation of each entry is eligible, so A2 waits behind A1 even when
    // A2 itself is due. An in-flight head blocks its entry and adds no wake. The scan stops at the
    // first ready operation: with A1 due at 50, B1 due now and C1 due at 10, B1 is returned and
    // the wake is 50, since C1 is never reached.
    const Case cases[] = {
        { "empty queue", {}, std::nullopt, std::nullopt },
        { "another entry goes ahead of one backing off",
            { op("A1", 1, OpAction::stop(), false, 1, 30), op("A2", 1, OpAction::restart()),
                op("B1", 2, OpAction::stop()) },
            QStringLiteral("B1"), t0.addSecs(30) },
        { "an in-flight operation blocks its entry without a wake",
            { op("A1", 1, OpAction::stop(), true), op("A2", 1, OpAction::restart()) }, std::nullopt, std::nullopt },
        { "due exactly now counts as due", { op("A1", 1, OpAction::stop()) }, QStringLiteral("A1"), std::nullopt },
        { "only backing-off operations give the earliest wake",
            { op("A1", 1, OpAction::stop(), false, 1, 50), op("B1", 2, OpAction::stop(), false, 1, 20),
                op("C1", 3, OpAction::stop(), false, 1, 40) },
            std::nullopt, t0.addSecs(20) },
        { "later operations of a blocked entry do not count for the wake",
            { op("A1", 1, OpAction::stop(), false, 1, 50), op("A2", 1, OpAction::restart(), false, 1, 5) },
            std::nullopt, t0.addSecs(50) },
        { "the wake covers only operations met before the returned one",
            { op("A1", 1, OpAction::stop(), false, 1, 50), op("B1", 2, OpAction::stop()),
                op("C1", 3, OpAction::stop(), false, 1, 10) },
            QStringLiteral("B1"), t0.addSecs(50) },
        { "the running entry's start waits for a stopped entry's start that backs off",
            { op("A1", 1, create("a", true), false, 1, 30), op("A2", 1, OpAction::stop()),
                op("B1", 2, create("b", true)), op("C1", 3, OpAction::stop()) },
            QStringLiteral("C1"), t0.addSecs(30) },
        { "the running entry's start waits for a stopped entry's start in flight",
            { op("A1", 1, OpAction::restart(), true), op("A2", 1, OpAction::stop()), op("B1", 2, OpAction::restart()) },
            std::nullopt, std::nullopt },
        { "the running entry's start waits even when it was queued first",
            { op("B1", 2, create("b", true)), op("A1", 1, OpAction::restart()), op("A2", 1, OpAction::stop()) },
            QStringLiteral("A1"), std::nullopt },
        { "a discarded entry's start counts as stopped",
            { op("B1", 2, OpAction::restart()), op("A1", 1, OpAction::restart(), false, 1, 10),
                op("A2", 1, OpAction::remove()) },
            std::nullopt, t0.addSecs(10) },
        { "the running entry's start waits for a stopped start that has failed twice",
            { op("A1", 1, OpAction::restart(), false, Outbox::startHoldAttempts - 1, 30), op("A2", 1, OpAction::stop()),
                op("B1", 2, OpAction::restart()) },
            std::nullopt, t0.addSecs(30) },
        { "a stopped start that has failed again and again holds the running one back no longer",
            { op("A1", 1, OpAction::restart(), false, Outbox::startHoldAttempts, 30), op("A2", 1, OpAction::stop()),
                op("B1", 2, OpAction::restart()) },
            QStringLiteral("B1"), t0.addSecs(30) },
        { "the running entry's start goes ahead of a logged entry that backs off",
            { op("A1", 1, create("a", false), false, 1, 30), op("B1", 2, create("b", true)) }, QStringLiteral("B1"),
            t0.addSecs(30) },
    };
    // The start cases add a hold. A start, meaning a running create or a restart, of an entry
    // whose queue ends running waits while any start of an entry that ends stopped or deleted is
    // still queued, whichever came first. The held start adds no wake of its own. A stopped
    // entry's start that has failed startHoldAttempts times no longer holds. A create that is not
    // running is no start, so it holds nothing back.
    for (const Case& c : cases) {
        const Outbox::Ready ready = Outbox::nextReady(c.queue, t0);
        // Only the returned operation's id is compared; an empty Ready maps to nullopt so both
        // sides have the same type.
        EXPECT_EQ(ready.op ? std::optional<QString>(ready.op->id) : std::nullopt, c.expectedId) << c.name;
        EXPECT_EQ(ready.wakeAt, c.expectedWake) << c.name;
    }
}

TEST(OutboxRetryLater, BacksOffExponentiallyWithJitterAndAFloor)
{
    struct Case {
        qint64 attemptsBefore;
        double random;
        double minDelay;
        qint64 expectedMilliseconds;
    };
    // The expected delay is a base of 2 to the power of attempts seconds, capped at 60. That base
    // is multiplied by 0.75 plus half of random, then raised to minDelay seconds if that is
    // larger. Traced: 6 attempts give 64, capped to 60, times 0.75 is 45000 ms. 9 attempts with
    // random 1 give 60 × 1.25 = 75000 ms. A floor of 120 beats 0.75 s and is used exactly, and the
    // 1e300 floor ends at 1e15 ms.
    const Case cases[] = {
        { 0, 0.0, 0, 750 }, // first retry: base 1 s × 0.75
        { 0, 1.0, 0, 1250 }, // × 1.25
        { 0, 0.5, 0, 1000 }, { 1, 0.5, 0, 2000 }, // base 2
        { 5, 0.5, 0, 32000 }, // base 32
        { 6, 0.0, 0, 45000 }, // base capped at 60
        { 9, 1.0, 0, 75000 }, // the cap with the largest jitter
        { 0, 0.0, 120, 120000 }, // a floor above the jittered delay is used exactly
        { 9, 1.0, 70, 75000 }, // a floor below it is not
        { 0, 0.0, 0.75, 750 }, // equal floor and delay
        { 0, 0.0, 1e300, qint64(1e15) }, // an absurd retry-after cannot overflow the clock
    };
    for (const Case& c : cases) {
        // The retried operation sits behind an operation of another entry, so the checks also show
        // that retryLater touches only the operation with the given id.
        const QList<Op> queue { op("other", 2, OpAction::stop()),
            op("x", 1, OpAction::stop(), true, c.attemptsBefore) };
        const QList<Op> result = Outbox::retryLater(queue, QStringLiteral("x"), t0, c.random, c.minDelay);
        ASSERT_EQ(ids(result), ids(queue));
        EXPECT_EQ(result[0], queue[0]);
        const Op& retried = result[1];
        // A retry takes the operation out of flight, counts the attempt and keeps createdAt; among
        // the time fields only notBefore moves.
        EXPECT_FALSE(retried.inflight);
        EXPECT_EQ(retried.attempts, c.attemptsBefore + 1);
        EXPECT_EQ(t0.msecsTo(retried.notBefore), c.expectedMilliseconds)
            << "attempts " << c.attemptsBefore << " random " << c.random << " floor " << c.minDelay;
        EXPECT_EQ(retried.createdAt, queue[1].createdAt);
    }
}

TEST(OutboxRetryLater, AttemptsSaturateInsteadOfOverflowing)
{
    // attempts already at the qint64 maximum stays there, and the base stays at the 60 s cap.
    // Random 0.5 gives a factor of exactly 1, hence 60000 ms.
    const QList<Op> queue { op("x", 1, OpAction::stop(), true, std::numeric_limits<qint64>::max()) };
    const QList<Op> result = Outbox::retryLater(queue, QStringLiteral("x"), t0, 0.5, 0);
    EXPECT_EQ(result[0].attempts, std::numeric_limits<qint64>::max());
    EXPECT_EQ(t0.msecsTo(result[0].notBefore), 60000);
}

TEST(OutboxRewrites, ReleaseRemapInflightRemove)
{
    // releaseBackoff sets notBefore to now only for an operation that has failed and is still
    // waiting, so "failed", with 3 attempts and due at 40, is released. "fresh", with no attempts,
    // and "due", already past its time, come back unchanged.
    const QList<Op> queue {
        op("failed", 1, OpAction::stop(), false, 3, 40),
        op("fresh", 2, OpAction::stop(), false, 0, 40), // never failed: left alone
        op("due", 3, OpAction::stop(), false, 2, -5), // already due: left alone
        op("create", -2, create("k")),
    };
    const QList<Op> released = Outbox::releaseBackoff(queue, t0);
    EXPECT_EQ(released[0].notBefore, t0);
    EXPECT_EQ(released[1], queue[1]);
    EXPECT_EQ(released[2], queue[2]);

    // remap rewrites the entry id of each operation on entry -2 and leaves the action and the
    // other operations alone. An id no operation uses gives back an equal queue.
    const QList<Op> remapped = Outbox::remap(queue, -2, 99);
    EXPECT_EQ(remapped[3].entryId, 99);
    EXPECT_EQ(remapped[3].action, create("k"));
    EXPECT_EQ(remapped.mid(0, 3), queue.mid(0, 3));
    EXPECT_EQ(Outbox::remap(queue, -7, 99), queue);

    // setInflight addresses the operation by id, and clearing the flag again restores a queue
    // equal to the original.
    const QList<Op> flagged = Outbox::setInflight(queue, QStringLiteral("fresh"), true);
    EXPECT_TRUE(flagged[1].inflight);
    EXPECT_EQ(Outbox::setInflight(flagged, QStringLiteral("fresh"), false), queue);

    EXPECT_EQ(ids(Outbox::remove(queue, QStringLiteral("fresh"))), (QStringList { "failed", "due", "create" }));
    EXPECT_EQ(Outbox::remove(queue, QStringLiteral("none")), queue);
}

TEST(OutboxRewrites, AnAttemptStaysUnansweredUntilItsAnswerComes)
{
    // The two values differ only in their last member, so the checks can tell which attempt's
    // values were kept.
    const SentEntry first { 401, 301, QStringLiteral("2025-11-19"), QStringLiteral("Logo"), 3600 };
    const SentEntry second { 401, 301, QStringLiteral("2025-11-19"), QStringLiteral("Logo"), 4200 };
    QList<Op> queue { op("c", -1, create("k")), op("o", 2, OpAction::stop()) };
    // The first markSent records {first time, unanswered, values, last time}, both times being
    // this attempt's time.
    queue = Outbox::markSent(queue, QStringLiteral("c"), t0, first);
    EXPECT_EQ(queue[0].sent, (OpSent { t0, true, first, t0 }));
    // A later attempt while the first is still unanswered: the first one's time stays, the values
    // and the last attempt's time are those of the one sent last.
    queue = Outbox::markSent(queue, QStringLiteral("c"), t0.addSecs(40), second);
    EXPECT_EQ(queue[0].sent, (OpSent { t0, true, second, t0.addSecs(40) }));
    // After markAnswered the next markSent starts a fresh record with its own first time, as the
    // check after it shows.
    queue = Outbox::markAnswered(queue, QStringLiteral("c"));
    EXPECT_FALSE(queue[0].isUnanswered());
    // After an answer, the next attempt is the first that may have made something.
    queue = Outbox::markSent(queue, QStringLiteral("c"), t0.addSecs(90), first);
    EXPECT_EQ(queue[0].sent, (OpSent { t0.addSecs(90), true, first, t0.addSecs(90) }));
    EXPECT_FALSE(queue[1].sent);
    // Nothing was sent for the other operation: there is nothing to answer.
    EXPECT_EQ(Outbox::markAnswered(queue, QStringLiteral("o"))[1], queue[1]);
}

TEST(OutboxRewrites, RemoveDropsEveryOperationWithTheId)
{
    // The same id twice, as a queue saved by hand or by an older build may hold it: neither copy
    // may be sent again after the first was answered.
    const QList<Op> queue {
        op("twice", 1, OpAction::stop(), true),
        op("other", 2, OpAction::stop()),
        op("twice", 1, OpAction::stop()),
    };
    EXPECT_EQ(ids(Outbox::remove(queue, QStringLiteral("twice"))), QStringList { "other" });
}

TEST(OutboxNextTempId, LiesBelowEveryIdInUseOrOnItsWay)
{
    // Only the id matters to nextTempId here, so the rest of the entry is left default.
    const auto entry = [](qint64 id) {
        LocalEntry made;
        made.id = id;
        return made;
    };
    struct Case {
        const char* name;
        QList<LocalEntry> entries;
        QList<Op> queue;
        std::optional<qint64> sending;
        qint64 expected;
    };
    // The expected id is one below the lowest of zero and every id among the entries, the queue's
    // entry ids and the id being sent. Traced: entries 3, -4 and -2 give -4, so -5. Positive ids
    // never go below zero, so only server ids give -1. A create for -8 still being sent, gone from
    // both lists, pushes the answer to -9.
    const Case cases[] = {
        { "nothing at all", {}, {}, std::nullopt, -1 },
        { "only server ids", { entry(5), entry(9) }, { op("s", 9, OpAction::stop()) }, std::nullopt, -1 },
        { "below the lowest entry", { entry(3), entry(-4), entry(-2) }, {}, std::nullopt, -5 },
        { "below an operation whose entry is gone", { entry(-1) }, { op("d", -6, OpAction::remove()) }, std::nullopt,
            -7 },
        { "below a create on its way that left both lists", { entry(-2) }, { op("c", -2, create("k")) }, -8, -9 },
        { "a server id on its way changes nothing", { entry(-3) }, {}, 12, -4 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outbox::nextTempId(c.entries, c.queue, c.sending), c.expected) << c.name;
}

namespace {

Op readOp(const QByteArray& json)
{
    return Op::fromJson(JsonReader::fromBytes(json));
}

// Serializes any record with a write member taking a JsonWriter; used for both Op and OpAction.
template <typename Record> QByteArray written(const Record& record)
{
    JsonWriter json;
    record.write(json);
    return json.take();
}

// Returns the JsonError description of a failed read, or a sentinel text when reading succeeds, so
// both outcomes compare and print as strings.
QString errorOf(const char* json)
{
    try {
        readOp(json);
    } catch (const JsonError& error) {
        return error.description();
    }
    return QStringLiteral("(read without error)");
}

} // namespace

TEST(OpJson, RoundTripsEveryActionInWholeSeconds)
{
    const QDateTime fractional = t0.addMSecs(750);
    // The update carries all five fields, so each field name is written and read back.
    const OpAction actions[] = { create("9F1C", true), update({ F::Project, F::Task, F::Date, F::Notes, F::Hours }),
        OpAction::remove(), OpAction::restart(), OpAction::stop() };
    for (const OpAction& action : actions) {
        Op original { QStringLiteral("id-1"), -3, action, 4, fractional, t0, true };
        const Op read = Op::fromJson(JsonReader::fromBytes(written(original)));
        original.notBefore = t0; // the saved form keeps whole seconds
        EXPECT_EQ(read, original);
    }
}

TEST(OpJson, WritesTheCaseAsTheOnlyMember)
{
    const Op op { QStringLiteral("a"), 5, update({ F::Notes, F::Hours }), 0, t0, t0, false };
    // The form is fixed: members in Op's field order, and the action as an object whose single
    // member names the case. Update fields appear as lower-case names and both times as UTC text
    // ending in Z. A remove is written under the case name "delete" with an empty object.
    EXPECT_EQ(written(op),
        QByteArray(R"({"id":"a","entryId":5,"action":{"update":{"fields":["notes","hours"]}},"attempts":0,)"
                   R"("notBefore":"2023-11-14T22:13:20Z","createdAt":"2023-11-14T22:13:20Z","inflight":false})"));
    EXPECT_EQ(written(OpAction::remove()), QByteArray(R"({"delete":{}})"));
}

// Only the action is compared, so these reads show that extra members, a createdAt with a zone
// offset and stop's unused content do not stop the read.
TEST(OpJson, ReadsTolerantlyWhereTheFormAllows)
{
    // Members that name no case are ignored; the values of value-less cases too.
    EXPECT_EQ(
        readOp(
            R"({"id":"a","entryId":1,"action":{"create":{"key":"k","running":false},"extra":1},"attempts":0,)"
            R"("notBefore":"2023-11-14T22:13:20Z","createdAt":"2023-11-14T23:13:20+01:00","inflight":false,"more":true})")
            .action,
        create("k"));
    EXPECT_EQ(readOp(R"({"id":"a","entryId":1,"action":{"stop":{"anything":[1]}},"attempts":0,)"
                     R"("notBefore":"2023-11-14T22:13:20Z","createdAt":"2023-11-14T22:13:20Z","inflight":false})")
                  .action,
        OpAction::stop());
}

TEST(OpJson, RefusesAnyBadPart)
{
    const auto withAction = [](const char* action) {
        return QByteArray(R"({"id":"a","entryId":1,"action":)") + action
            + R"(,"attempts":0,"notBefore":"2023-11-14T22:13:20Z","createdAt":"2023-11-14T22:13:20Z","inflight":false})";
    };
    // Exactly one case member is required in action: two members and none give the same error.
    EXPECT_EQ(errorOf(withAction(R"({"create":{"key":"k","running":true},"stop":{}})")),
        u"Invalid number of keys found, expected one.");
    EXPECT_EQ(errorOf(withAction("{}")), u"Invalid number of keys found, expected one.");

    // Each text differs from a valid operation in one place. The faults are an unknown field name,
    // an update without fields, and a create lacking running or with a number for it. The rest are
    // a null or string action, a fractional entryId, attempts as text, fractional seconds or a
    // number for a time, a number for inflight, a missing inflight and a null id.
    const QByteArray refused[] = {
        withAction(R"({"update":{"fields":["notes","colour"]}})"),
        withAction(R"({"update":{}})"),
        withAction(R"({"create":{"key":"k"}})"),
        withAction(R"({"create":{"key":"k","running":1}})"),
        withAction(R"({"create":null})"),
        withAction(R"("stop")"),
        R"({"id":"a","entryId":1.5,"action":{"stop":{}},"attempts":0,"notBefore":"2023-11-14T22:13:20Z","createdAt":"2023-11-14T22:13:20Z","inflight":false})",
        R"({"id":"a","entryId":1,"action":{"stop":{}},"attempts":"0","notBefore":"2023-11-14T22:13:20Z","createdAt":"2023-11-14T22:13:20Z","inflight":false})",
        R"({"id":"a","entryId":1,"action":{"stop":{}},"attempts":0,"notBefore":"2023-11-14T22:13:20.5Z","createdAt":"2023-11-14T22:13:20Z","inflight":false})",
        R"({"id":"a","entryId":1,"action":{"stop":{}},"attempts":0,"notBefore":1700000000,"createdAt":"2023-11-14T22:13:20Z","inflight":false})",
        R"({"id":"a","entryId":1,"action":{"stop":{}},"attempts":0,"notBefore":"2023-11-14T22:13:20Z","createdAt":"2023-11-14T22:13:20Z","inflight":0})",
        R"({"id":"a","entryId":1,"action":{"stop":{}},"attempts":0,"notBefore":"2023-11-14T22:13:20Z","createdAt":"2023-11-14T22:13:20Z"})",
        R"({"id":null,"entryId":1,"action":{"stop":{}},"attempts":0,"notBefore":"2023-11-14T22:13:20Z","createdAt":"2023-11-14T22:13:20Z","inflight":false})",
    };
    // Only that some error is raised is checked, not which one.
    for (const QByteArray& json : refused)
        EXPECT_NE(errorOf(json), u"(read without error)") << json.constData();
}

TEST(OpJson, KeepsWhatWentOutAndReadsFilesWithoutIt)
{
    Op created { QStringLiteral("a"), -1, create("k", true), 0, t0, t0, true };
    // A create's OpSent may carry the entry values that went out; an empty fourth member and an
    // absent fifth must come back unchanged.
    created.sent = OpSent { t0, true, SentEntry { 401, 301, QStringLiteral("2025-11-19"), QString(), std::nullopt } };
    EXPECT_EQ(Op::fromJson(JsonReader::fromBytes(written(created))), created);
    created.sent->entry->seconds = 1800;
    created.sent->unanswered = false;
    EXPECT_EQ(Op::fromJson(JsonReader::fromBytes(written(created))), created);
    // The last attempt's time, which files written before it was kept lack.
    created.sent->lastAt = t0.addSecs(90);
    EXPECT_EQ(Op::fromJson(JsonReader::fromBytes(written(created))), created);
    Op stopped { QStringLiteral("b"), 9, OpAction::stop(), 2, t0, t0, false };
    stopped.sent = OpSent { t0, true, std::nullopt };
    EXPECT_EQ(Op::fromJson(JsonReader::fromBytes(written(stopped))), stopped);
    // Files written before it existed, and a null in its place, read as nothing sent.
    for (const char* sent : { "", R"(,"sent":null)" }) {
        const Op read = readOp(QByteArray(R"({"id":"a","entryId":9,"action":{"stop":{}},"attempts":0,)"
                                          R"("notBefore":"2023-11-14T22:13:20Z","createdAt":"2023-11-14T22:13:20Z",)"
                                          R"("inflight":false)")
            + sent + "}");
        EXPECT_FALSE(read.sent) << sent;
    }
}

TEST(OpJson, KeepsTheSignInMarkAndReadsFilesWithoutIt)
{
    Op marked { QStringLiteral("a"), -1, create("k"), 0, t0, t0, false };
    // A written mark is read back equal; without the member the read gives none rather than an
    // error.
    marked.signIn = QStringLiteral("7C2D");
    EXPECT_EQ(Op::fromJson(JsonReader::fromBytes(written(marked))), marked);
    const Op unmarked = readOp(R"({"id":"a","entryId":-1,"action":{"create":{"key":"k","running":false}},)"
                               R"("attempts":0,"notBefore":"2023-11-14T22:13:20Z","createdAt":"2023-11-14T22:13:20Z",)"
                               R"("inflight":false})");
    EXPECT_FALSE(unmarked.signIn);
}

namespace {

// Tags an operation with the sign-in it was queued under.
Op under(Op made, const char* signIn)
{
    made.signIn = QString::fromLatin1(signIn);
    return made;
}

} // namespace

TEST(OutboxOwners, EveryChangeFollowsTheSignInThatMadeItsEntry)
{
    using Outbox::Owner;
    // The profile's entry 5 edited under the new sign-in "new"; entry -1 made under it, then
    // stopped; entry -2 made under "old", a sign-in never named; entry -3 the profile's.
    const QList<Op> queue { under(op("edit-5", 5, update({ F::Notes })), "new"),
        under(op("make-1", -1, create("k1")), "new"), under(op("make-2", -2, create("k2")), "old"),
        op("make-3", -3, create("k3")), under(op("stop-1", -1, OpAction::stop()), "new"),
        under(op("edit-2", -2, update({ F::Hours })), "new") };
    const struct {
        const char* name;
        std::optional<QString> named;
        Owner owner;
        QStringList expected;
    } cases[] = {
        { "the named user's", QStringLiteral("new"), Owner::Named, { "make-1", "stop-1" } },
        { "the profile's", QStringLiteral("new"), Owner::Profile, { "edit-5", "make-3" } },
        { "nobody known's", QStringLiteral("new"), Owner::Unknown, { "make-2", "edit-2" } },
        { "another sign-in named: its entries are unknown", QStringLiteral("other"), Owner::Unknown,
            { "make-1", "make-2", "stop-1", "edit-2" } },
        { "none waiting to be named", std::nullopt, Owner::Named, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(Outbox::ownedBy(queue, c.named, { c.owner })), c.expected) << c.name;

    // A known user's changes lose the mark; the unknown keep it, so they stay told apart.
    for (const Op& kept : Outbox::ownedBy(queue, QStringLiteral("new"), { Owner::Profile, Owner::Named }))
        EXPECT_FALSE(kept.signIn) << kept.id.toStdString();
    EXPECT_EQ(Outbox::ownedBy(queue, QStringLiteral("new"), { Owner::Unknown }).first().signIn, u"old");
    EXPECT_EQ(ids(Outbox::ownedBy(queue, QStringLiteral("new"), { Owner::Profile, Owner::Named })),
        (QStringList { "edit-5", "make-1", "make-3", "stop-1" }));

    // Nothing goes out while an entry of a sign-in other than the current one waits.
    EXPECT_FALSE(Outbox::belongsTo(queue, QStringLiteral("new")));
    EXPECT_TRUE(Outbox::belongsTo(queue.mid(0, 2), QStringLiteral("new")));
    EXPECT_TRUE(Outbox::belongsTo({ op("make-3", -3, create("k3")) }, std::nullopt));
    EXPECT_FALSE(Outbox::belongsTo(queue.mid(0, 2), std::nullopt));
}
