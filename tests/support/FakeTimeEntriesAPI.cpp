/*
 * Runs the fake time-entry server: each public call builds a Call and hands it, with the shared
 * State, to a static coroutine that records it, may park it in HeldCalls, then takes a scripted
 * answer or lets serve() apply the call to the in-memory entries. The coroutines own a shared_ptr
 * to State rather than the fake, so a call released or ended after the fake is destroyed still
 * works on live data. A running entry's hours are worked out from the clock each time an answer is
 * built, from a base plus the time since its timer started.
 */
#include "FakeTimeEntriesAPI.h"

#include "HeldCalls.h"

#include <deque>

namespace quillmoor::test {

namespace {

APIError notFound()
{
    return APIError(APIError::Kind::NotFound, 404, QStringLiteral("Not Found"));
}

APIError invalid(const QString& message)
{
    return APIError(APIError::Kind::Invalid, 422, message);
}

// The entry's hours with its current run, as the service reports them.
void settleHours(TimeEntryDTO& entry, const QDateTime& now)
{
    // Example: hoursWithoutTimer 1.5 and a timer started 30 minutes before now give 1.5 +
    // 1,800,000 / 3,600,000 = 2.0 hours; a stopped entry, or one with no start time, keeps its
    // hours.
    if (entry.isRunning && entry.timerStartedAt)
        entry.hours = entry.hoursWithoutTimer.value_or(0) + double(entry.timerStartedAt->msecsTo(now)) / 3'600'000.0;
}

void stopTimer(TimeEntryDTO& entry, const QDateTime& now)
{
    settleHours(entry, now);
    entry.isRunning = false;
    entry.timerStartedAt.reset();
    // The base is dropped once folded into hours, so a later start takes the settled total as its
    // new base.
    entry.hoursWithoutTimer.reset();
}

void startTimer(TimeEntryDTO& entry, const QDateTime& now)
{
    // The hours so far become the base that settleHours adds the run to.
    entry.hoursWithoutTimer = entry.hours;
    entry.isRunning = true;
    entry.timerStartedAt = now;
}

} // namespace

// Shared with every call in flight, so a call released after the fake is gone touches nothing freed.
struct FakeTimeEntriesAPI::State {
    Clock now;
    QList<Call> calls;
    QMap<qint64, TimeEntryDTO> entries;
    // Ids are incremented before use, so the first created entry gets 5001.
    qint64 lastId = 5000;
    QMap<Method, std::deque<Answer>> scripted;
    QMap<Method, int> answersToLose;
    bool holding = false;
    HeldCalls held;

    // Answers for a method are used oldest first; a method with an empty deque counts as
    // unscripted.
    std::optional<Answer> takeScripted(Method method)
    {
        auto it = scripted.find(method);
        if (it == scripted.end() || it->empty())
            return std::nullopt;
        Answer answer = std::move(it->front());
        it->pop_front();
        return answer;
    }

    TimeEntryDTO& existing(qint64 id)
    {
        auto it = entries.find(id);
        // The APIError is not caught inside the fake, so it leaves the coroutine as the failure of
        // the call.
        if (it == entries.end())
            throw notFound();
        return *it;
    }

    // Keeps at most one timer running: every other running entry is stopped and settled at `at`.
    void stopOthers(qint64 id, const QDateTime& at)
    {
        for (TimeEntryDTO& entry : entries) {
            if (entry.id != id && entry.isRunning)
                stopTimer(entry, at);
        }
    }

    // What the server does with the call.
    TimeEntryDTO serve(const Call& call)
    {
        // The clock is read once, so every time written by this call agrees.
        const QDateTime at = now();
        switch (call.method) {
        case Method::Read:
        case Method::List:
            break;
        case Method::Create: {
            TimeEntryDTO entry;
            entry.id = ++lastId;
            entry.spentDate = call.body->spentDate;
            entry.project.id = call.body->projectId;
            entry.task.id = call.body->taskId;
            entry.notes = call.body->notes;
            entry.createdAt = at;
            // With hours the entry is stored stopped; without them it starts running at `at` and
            // any other running entry stops.
            if (call.body->hours) {
                entry.hours = *call.body->hours;
            } else {
                stopOthers(entry.id, at);
                startTimer(entry, at);
            }
            entries.insert(entry.id, entry);
            return entry;
        }
        case Method::Update: {
            TimeEntryDTO& entry = existing(call.id);
            const TimeEntryPatchBody& patch = *call.patch;
            entry.project.id = patch.projectId.value_or(entry.project.id);
            entry.task.id = patch.taskId.value_or(entry.task.id);
            entry.spentDate = patch.spentDate.value_or(entry.spentDate);
            // Notes change only when the patch carries them; project, task and date fall back to
            // the stored values.
            if (patch.notes)
                entry.notes = patch.notes;
            if (patch.hours) {
                entry.hours = *patch.hours;
                // New hours on a running entry become the new base and the run counts again from
                // now, so time already run is not added on top of the patched value.
                if (entry.isRunning)
                    startTimer(entry, at);
            }
            break;
        }
        case Method::Delete:
            // Looked up first so an unknown id fails with 404 instead of removing nothing; the
            // empty record returned is dropped by deleteTimeEntry.
            existing(call.id);
            entries.remove(call.id);
            return {};
        case Method::Restart: {
            TimeEntryDTO& entry = existing(call.id);
            if (entry.isRunning)
                throw invalid(QStringLiteral("This time entry is already running."));
            stopOthers(entry.id, at);
            startTimer(entry, at);
            break;
        }
        case Method::Stop: {
            TimeEntryDTO& entry = existing(call.id);
            if (!entry.isRunning)
                throw invalid(QStringLiteral("This time entry isn't running."));
            stopTimer(entry, at);
            break;
        }
        }
        // Read, Update, Restart and Stop end here: the stored entry is looked up again, so a read
        // of an unknown id fails with 404, and its hours are settled in the map before a copy is
        // returned.
        TimeEntryDTO& entry = existing(call.id);
        settleHours(entry, at);
        return entry;
    }

    // Records the call and waits while holding; then the scripted answer, if any.
    static QCoro::Task<std::optional<Answer>> begin(std::shared_ptr<State> state, Call call)
    {
        // Recorded before any wait, so calls() also lists calls still held.
        state->calls.append(call);
        if (state->holding) {
            const bool released = co_await state->held.hold();
            // A call ended unanswered by endAll() or endEverywhere() fails as if the service were
            // unreachable.
            if (!released)
                throw APIError::offline();
        }
        std::optional<Answer> scripted = state->takeScripted(call.method);
        // A scripted failure is thrown whatever the method; a scripted record is handed back for
        // the caller to use.
        if (const auto* failure = scripted ? std::get_if<std::exception_ptr>(&*scripted) : nullptr)
            std::rethrow_exception(*failure);
        co_return scripted;
    }

    static QCoro::Task<TimeEntryDTO> answer(std::shared_ptr<State> state, Call call)
    {
        if (std::optional<Answer> scripted = co_await begin(state, call))
            co_return std::get<TimeEntryDTO>(*scripted);
        TimeEntryDTO served = state->serve(call);
        // The call is applied before the loss, so the server keeps the change while the client
        // sees a failure; operator[] gives methods never marked a zero count.
        if (int& lose = state->answersToLose[call.method]; lose > 0) {
            --lose;
            throw APIError::answerLost();
        }
        co_return served;
    }

    static QCoro::Task<QList<TimeEntryDTO>> list(std::shared_ptr<State> state, Call call)
    {
        // A scripted record is dropped here, so only a scripted failure changes a list; the user
        // in call.id is not looked at.
        co_await begin(state, call);
        const QDateTime at = state->now();
        QList<TimeEntryDTO> out;
        // Each entry is a copy, so settling its hours leaves the stored entry alone; both day
        // bounds are inclusive and compared as strings.
        for (TimeEntryDTO entry : std::as_const(state->entries)) {
            if (entry.spentDate >= call.from && entry.spentDate <= call.to) {
                settleHours(entry, at);
                out.append(entry);
            }
        }
        co_return out;
    }
};

FakeTimeEntriesAPI::FakeTimeEntriesAPI(Clock now)
    : m_state(std::make_shared<State>())
{
    m_state->now = std::move(now);
}

FakeTimeEntriesAPI::~FakeTimeEntriesAPI()
{
    // Ends every call still held or waiting for the event loop, so its coroutine finishes now with
    // an offline error instead of waiting forever.
    m_state->held.endAll();
}

void FakeTimeEntriesAPI::script(Method method, Answer answer)
{
    m_state->scripted[method].push_back(std::move(answer));
}

void FakeTimeEntriesAPI::fail(Method method, const APIError& error, int times)
{
    // Each failure is queued separately and used up by one call; a count of zero or less queues
    // nothing.
    for (int i = 0; i < times; ++i)
        script(method, std::make_exception_ptr(error));
}

void FakeTimeEntriesAPI::loseAnswer(Method method)
{
    // Losses add up: marking a method twice loses the answers of its next two served calls.
    ++m_state->answersToLose[method];
}

void FakeTimeEntriesAPI::setHolding(bool holding)
{
    m_state->holding = holding;
}

qsizetype FakeTimeEntriesAPI::heldCount() const
{
    return m_state->held.count();
}

void FakeTimeEntriesAPI::releaseNext()
{
    m_state->held.releaseNext();
}

QList<FakeTimeEntriesAPI::Call> FakeTimeEntriesAPI::calls() const
{
    return m_state->calls;
}

QList<FakeTimeEntriesAPI::Method> FakeTimeEntriesAPI::methods() const
{
    QList<Method> out;
    for (const Call& call : std::as_const(m_state->calls))
        out.append(call.method);
    return out;
}

void FakeTimeEntriesAPI::clearCalls()
{
    m_state->calls.clear();
}

QMap<qint64, TimeEntryDTO> FakeTimeEntriesAPI::entries() const
{
    return m_state->entries;
}

void FakeTimeEntriesAPI::putEntry(const TimeEntryDTO& entry)
{
    m_state->entries.insert(entry.id, entry);
}

QCoro::Task<TimeEntryDTO> FakeTimeEntriesAPI::timeEntry(qint64 id)
{
    Call call { Method::Read, id, std::nullopt, std::nullopt };
    return State::answer(m_state, std::move(call));
}

QCoro::Task<QList<TimeEntryDTO>> FakeTimeEntriesAPI::timeEntries(qint64 userId, QString from, QString to)
{
    // A list carries the user in the id field and the days in from and to.
    Call call { Method::List, userId, std::nullopt, std::nullopt, std::move(from), std::move(to) };
    return State::list(m_state, std::move(call));
}

QCoro::Task<TimeEntryDTO> FakeTimeEntriesAPI::createTimeEntry(NewTimeEntryBody body)
{
    // A create addresses no entry, so id is 0 and serve() reads the body instead.
    Call call { Method::Create, 0, std::move(body), std::nullopt };
    return State::answer(m_state, std::move(call));
}

QCoro::Task<TimeEntryDTO> FakeTimeEntriesAPI::updateTimeEntry(qint64 id, TimeEntryPatchBody patch)
{
    Call call { Method::Update, id, std::nullopt, std::move(patch) };
    return State::answer(m_state, std::move(call));
}

QCoro::Task<void> FakeTimeEntriesAPI::deleteTimeEntry(qint64 id)
{
    Call call { Method::Delete, id, std::nullopt, std::nullopt };
    // The record from answer() is awaited only for its failure and then dropped.
    co_await State::answer(m_state, std::move(call));
}

QCoro::Task<TimeEntryDTO> FakeTimeEntriesAPI::restartTimeEntry(qint64 id)
{
    Call call { Method::Restart, id, std::nullopt, std::nullopt };
    return State::answer(m_state, std::move(call));
}

QCoro::Task<TimeEntryDTO> FakeTimeEntriesAPI::stopTimeEntry(qint64 id)
{
    Call call { Method::Stop, id, std::nullopt, std::nullopt };
    return State::answer(m_state, std::move(call));
}

} // namespace quillmoor::test
