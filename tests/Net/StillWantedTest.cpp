/*
 * Tests StillWanted, a guard a coroutine carries for its owning QObject and optionally one of the
 * owner's Occasions. After each await through the guard, the coroutine must ask bool(wanted)
 * before reaching the owner with ->. The tests use a Gate opened by hand to suspend coroutines
 * while the owner is destroyed or its occasion ends. In the default mode a missed question stops
 * the program with a message. The MissedQuestion::End mode logs a critical line and throws
 * StillWantedMissed, which ends the coroutine.
 */
#include "Net/StillWanted.h"

#include <QObject>
#include <QScopeGuard>
#include <QStringList>

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

using namespace quillmoor;

namespace stillwantedtest {

// An owner of coroutines, with one occasion they may belong to.
class Owner : public QObject {
public:
    // Guards taken for this occasion say no once it ends; reached counts how often a coroutine got
    // through to the owner.
    Occasion occasion;
    int reached = 0;
};

// An await the test ends by hand, so that things can happen while a coroutine waits.
class Gate {
public:
    struct Wait {
        Gate* gate;
        bool await_ready() const noexcept { return false; }
        // Keeps the suspended coroutine; nothing resumes it until open().
        void await_suspend(std::coroutine_handle<> waiting) noexcept { gate->m_waiting = waiting; }
        void await_resume() const noexcept { }
    };

    Wait wait() { return Wait { this }; }
    // The handle is cleared before the coroutine resumes, and it runs on this thread to its next
    // suspension before open() returns.
    void open() { std::exchange(m_waiting, {}).resume(); }

private:
    std::coroutine_handle<> m_waiting;
};

QCoro::Task<int> throughGate(Gate* gate, int value)
{
    co_await gate->wait();
    co_return value;
}

QCoro::Task<int> failing()
{
    // The task keeps the exception, which comes out where the task is awaited.
    throw std::runtime_error("refused");
    co_return 0;
}

QCoro::Task<int> answered(int value)
{
    co_return value;
}

// Waits at the gate, then reports what the guard says and reaches the owner when it may. A guard
// handed over may await before it is asked.
QCoro::Task<> waitThenAsk(StillWanted<Owner> wanted, Gate* gate, std::optional<bool>* answer, int* value)
{
    // The task stops at the gate, so the await below suspends this coroutine too.
    QCoro::Task<int> waiting = throughGate(gate, 7);
    *value = co_await wanted(waiting);
    // The question is asked once and its answer used for both the report and the reach.
    const bool stillWanted = bool(wanted);
    *answer = stillWanted;
    if (stillWanted)
        ++wanted->reached;
}

TEST(StillWanted, AfterAnAwaitSaysWhetherTheOwnerAndItsOccasionStillHold)
{
    struct Case {
        const char* name;
        bool withOccasion;
        void (*meanwhile)(std::unique_ptr<Owner>&);
        bool wanted;
    };
    const Case cases[] = {
        { "nothing happens", true, [](std::unique_ptr<Owner>&) {}, true },
        { "the owner goes", true, [](std::unique_ptr<Owner>& owner) { owner.reset(); }, false },
        { "its occasion ends", true, [](std::unique_ptr<Owner>& owner) { owner->occasion.end(); }, false },
        { "an occasion ends that the guard was not taken for", false,
            [](std::unique_ptr<Owner>& owner) { owner->occasion.end(); }, true },
        { "the owner goes, no occasion", false, [](std::unique_ptr<Owner>& owner) { owner.reset(); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owner = std::make_unique<Owner>();
        const StillWanted<Owner> wanted
            = c.withOccasion ? StillWanted<Owner>(owner.get(), owner->occasion) : StillWanted<Owner>(owner.get());
        Gate gate;
        std::optional<bool> answer;
        int value = 0;
        // The coroutine runs up to the gate and returns here, so meanwhile acts while it waits;
        // open() resumes it to its end before the checks.
        QCoro::Task<> task = waitThenAsk(wanted, &gate, &answer, &value);
        c.meanwhile(owner);
        gate.open();
        EXPECT_EQ(value, 7);
        EXPECT_EQ(answer, c.wanted);
        // Where the owner was destroyed only the reported answer can be checked.
        if (owner) {
            EXPECT_EQ(owner->reached, c.wanted ? 1 : 0);
        }
    }
}

// An occasion that ended before the guard was taken does not count; the guard belongs to the
// current one and says no after the next end.
TEST(StillWanted, AGuardTakenAfterTheOccasionEndedBelongsToTheNextOne)
{
    Owner owner;
    owner.occasion.end();
    StillWanted<Owner> wanted(&owner, owner.occasion);
    EXPECT_TRUE(bool(wanted));
    owner.occasion.end();
    EXPECT_FALSE(bool(wanted));
}

QCoro::Task<> catchThenReach(StillWanted<Owner> wanted, bool ask, bool* caught)
{
    if (!wanted)
        co_return;
    QCoro::Task<int> refusing = failing();
    try {
        // The exception comes through the guard's await, and the await still counts, so the
        // question is needed before the owner is reached.
        co_await wanted(refusing);
    } catch (const std::runtime_error&) {
        *caught = true;
    }
    // With ask false the question is skipped, which the death test uses as a missed question.
    if (ask && !wanted)
        co_return;
    ++wanted->reached;
}

TEST(StillWanted, AnExceptionComesThroughAndStillNeedsTheQuestion)
{
    Owner owner;
    bool caught = false;
    // Nothing here suspends, so the coroutine has run to its end when the call returns.
    QCoro::Task<> task = catchThenReach(StillWanted<Owner>(&owner), true, &caught);
    EXPECT_TRUE(caught);
    EXPECT_EQ(owner.reached, 1);
}

QCoro::Task<> reachWithoutAsking(StillWanted<Owner> wanted)
{
    if (!wanted)
        co_return;
    QCoro::Task<int> answering = answered(1);
    co_await wanted(answering);
    ++wanted->reached;
}

QCoro::Task<> awaitTwiceWithoutAsking(StillWanted<Owner> wanted)
{
    if (!wanted)
        co_return;
    QCoro::Task<int> first = answered(1);
    co_await wanted(first);
    QCoro::Task<int> second = answered(2);
    co_await wanted(second);
}

// A guard handed in as a parameter must be asked before first use, even with no await before it.
QCoro::Task<> reachAHandedCopyWithoutAsking(StillWanted<Owner> wanted)
{
    ++wanted->reached;
    co_return;
}

QCoro::Task<> reachAfterANo(StillWanted<Owner> wanted)
{
    // Reaching the owner after the guard has said no is caught as its own fault.
    if (!wanted)
        ++wanted->reached;
    co_return;
}

TEST(StillWantedDeathTest, AMissedQuestionStopsTheProgramTheFirstTimeItsPathRuns)
{
    // Each path runs with the owner alive and its occasion current: the question would have said
    // yes, and the miss is caught all the same.
    Owner owner;
    // Each EXPECT_DEATH runs its statement in a child process and matches the given text in what
    // it prints.
    EXPECT_DEATH(reachWithoutAsking(StillWanted<Owner>(&owner, owner.occasion)), "after an await without asking");
    EXPECT_DEATH(awaitTwiceWithoutAsking(StillWanted<Owner>(&owner)), "awaited again without asking");
    EXPECT_DEATH(reachAHandedCopyWithoutAsking(StillWanted<Owner>(&owner)), "handed to it without asking");
    bool caught = false;
    EXPECT_DEATH(catchThenReach(StillWanted<Owner>(&owner), false, &caught), "after an await without asking");
    // Taken while the occasion is current, then the occasion ends, so the question says no before
    // the reach.
    const StillWanted<Owner> ofAnEndedOccasion(&owner, owner.occasion);
    owner.occasion.end();
    EXPECT_DEATH(reachAfterANo(ofAnEndedOccasion), "no longer wanted");
}

// A release build's guard: a missed question is logged and ends the coroutine.
using ReleaseGuard = StillWanted<Owner, MissedQuestion::End>;

// The owner is destroyed while this waits at the gate; the miss must end the coroutine before ->
// touches it.
QCoro::Task<> reachAfterTheGateWithoutAsking(ReleaseGuard wanted, Gate* gate)
{
    if (!wanted)
        co_return;
    QCoro::Task<int> waiting = throughGate(gate, 1);
    co_await wanted(waiting);
    ++wanted->reached;
}

QCoro::Task<> awaitAgainWithoutAsking(ReleaseGuard wanted, int* awaited)
{
    if (!wanted)
        co_return;
    // The first await is allowed; the second, with no question between, ends the coroutine without
    // giving its value.
    QCoro::Task<int> first = answered(1);
    *awaited += co_await wanted(first);
    QCoro::Task<int> second = answered(2);
    *awaited += co_await wanted(second);
}

// What ended `task`: the miss's message, or nothing when it ran to its end.
QCoro::Task<> recordingTheEnd(QCoro::Task<> task, std::optional<QString>* ended)
{
    try {
        // Awaiting the finished task rethrows whatever ended it, so a miss arrives here as
        // StillWantedMissed.
        co_await std::move(task);
    } catch (const StillWantedMissed& missed) {
        *ended = QString::fromUtf8(missed.what());
    }
}

// Collected by a plain function, since a Qt message handler is a bare function pointer.
QStringList criticalLines;

void keepCritical(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg)
        criticalLines.append(text);
}

TEST(StillWanted, InAReleaseBuildAMissedQuestionIsLoggedAndEndsTheCoroutineUntouched)
{
    criticalLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepCritical);
    // Puts the earlier handler back on every way out, an early ASSERT return included.
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

    // The owner goes while the coroutine waits: reaching it would touch freed memory.
    auto owner = std::make_unique<Owner>();
    Gate gate;
    std::optional<QString> ended;
    QCoro::Task<> reaching = recordingTheEnd(reachAfterTheGateWithoutAsking(ReleaseGuard(owner.get()), &gate), &ended);
    owner.reset();
    gate.open();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->contains(QStringLiteral("after an await without asking")));

    // A second await unasked does not happen either.
    Owner alive;
    int awaited = 0;
    std::optional<QString> endedAgain;
    QCoro::Task<> awaiting = recordingTheEnd(awaitAgainWithoutAsking(ReleaseGuard(&alive), &awaited), &endedAgain);
    ASSERT_TRUE(endedAgain);
    EXPECT_TRUE(endedAgain->contains(QStringLiteral("awaited again without asking")));
    // Only the first await's value arrived, and the owner was never reached.
    EXPECT_EQ(awaited, 1);
    EXPECT_EQ(alive.reached, 0);

    // Each names the await after which the question was missed.
    ASSERT_EQ(criticalLines.size(), 2);
    for (const QString& line : std::as_const(criticalLines))
        EXPECT_TRUE(line.contains(QStringLiteral("StillWantedTest.cpp:"))) << line.toStdString();
}

} // namespace stillwantedtest
