#include "App/SyncEngine.h"

#include "App/Logging.h"
#include "App/LostAnswers.h"
#include "Core/Outbox.h"
#include "Core/TimerMath.h"
#include "Net/APIError.h"
#include "Net/NewTimeEntryBody.h"
#include "Net/StillWanted.h"
#include "Net/TimeEntryPatchBody.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace quillmoor {

namespace {

// The body that creates the entry: without hours when it is to run, so the server starts its timer.
NewTimeEntryBody body(const LocalEntry& entry, bool running)
{
    NewTimeEntryBody out;
    out.projectId = entry.projectId;
    out.taskId = entry.taskId;
    out.spentDate = entry.spentDate;
    if (!entry.notes.isEmpty())
        out.notes = entry.notes;
    if (!running)
        out.hours = double(entry.seconds) / 3600.0;
    return out;
}

std::optional<Op> find(const QList<Op>& queue, const QString& id)
{
    const auto it = std::find_if(queue.cbegin(), queue.cend(), [&id](const Op& op) { return op.id == id; });
    return it == queue.cend() ? std::nullopt : std::optional(*it);
}

bool startsDiffer(const std::optional<QDateTime>& local, const std::optional<QDateTime>& server)
{
    return local && server && std::abs(local->msecsTo(*server)) > SyncEngine::runningStartToleranceMs;
}

// Whether the service may have carried out a write that failed: its request may have arrived and
// no answer came back (a gateway's 502 or 504 among them), or a success came back that could not
// be read.
bool mayHaveLanded(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const APIError& error) {
        return error.isAnswerLost() || error.kind() == APIError::Kind::Decoding;
    } catch (...) {
        return false;
    }
}

// A refusal after which the engine read the entry back: the change did not happen, and the copy is
// the entry as the server keeps it.
class RefusalWithCopy : public APIError {
public:
    RefusalWithCopy(const APIError& refusal, TimeEntryDTO copy)
        : APIError(refusal)
        , m_copy(std::move(copy))
    {
    }

    const TimeEntryDTO& serverCopy() const { return m_copy; }

private:
    TimeEntryDTO m_copy;
};

// The operation as a log line names it: its action and entry, nothing the user wrote.
QString describe(const Op& op)
{
    static const char* const names[] = { "create", "update", "delete", "restart", "stop" };
    return QStringLiteral("%1 of entry %2 (attempt %3)")
        .arg(QLatin1String(names[op.action.value.index()]))
        .arg(op.entryId)
        .arg(op.attempts + 1);
}

} // namespace

double SyncEngine::systemRandom()
{
    constexpr quint64 top = quint64(1) << 53;
    return std::ldexp(double(QRandomGenerator::system()->bounded(quint64(0), top + 1)), -53);
}

SyncEngine::SyncEngine(TimeEntriesAPI& api, Clock now, Scheduler& scheduler, Random random, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_now(std::move(now))
    , m_scheduler(scheduler)
    , m_random(std::move(random))
{
}

SyncEngine::~SyncEngine()
{
    finishSend();
}

QFuture<void> SyncEngine::sendSettled() const
{
    return m_send ? m_send->future() : QtFuture::makeReadyFuture();
}

void SyncEngine::finishSend()
{
    if (m_send) {
        m_send->finish();
        m_send.reset();
    }
}

void SyncEngine::attach(SyncHost* host, QObject* lifetime)
{
    m_host = host;
    m_hostLifetime = lifetime;
}

SyncHost* SyncEngine::host() const
{
    return m_hostLifetime ? m_host : nullptr;
}

void SyncEngine::kick()
{
    if (!m_signedOut)
        startRun();
}

void SyncEngine::resume()
{
    m_signedOut = false;
    startRun();
}

void SyncEngine::retryNow()
{
    SyncHost* host = this->host();
    if (!host)
        return;
    const QDateTime now = m_now();
    host->changeQueue([&](QList<Op> queue) { return Outbox::releaseBackoff(std::move(queue), now); });
    resume();
}

void SyncEngine::startRun()
{
    // Posted rather than called: a coroutine runs at once, and the caller finishes its own change first.
    QMetaObject::invokeMethod(
        this, [this] { run(); }, Qt::QueuedConnection);
}

QCoro::Task<> SyncEngine::run()
{
    if (m_current) {
        m_again = true;
        const QFuture<void> current = *m_current;
        co_await current;
        co_return;
    }
    StillWanted<SyncEngine> alive(this);
    QPromise<void> done;
    done.start();
    m_current = done.future();
    QCoro::Task<> draining = drain();
    co_await alive(draining);
    if (alive)
        m_current.reset();
    done.finish();
}

QCoro::Task<> SyncEngine::drain()
{
    StillWanted<SyncEngine> alive(this);
    do {
        m_again = false;
        QCoro::Task<> pass = loop();
        co_await alive(pass);
        if (!alive)
            co_return;
    } while (m_again && !m_signedOut);
}

QCoro::Task<> SyncEngine::loop()
{
    StillWanted<SyncEngine> alive(this);
    m_wake.reset();
    const auto resting = [this] {
        return m_signedOut ? SyncStatus::SignedOut : m_offline ? SyncStatus::Offline : SyncStatus::Idle;
    };
    for (;;) {
        SyncHost* host = this->host();
        if (!host)
            co_return;
        // Every way out of a pass reports where it rests, so that "syncing" never outlives it.
        if (!host->maySend()) {
            report(resting());
            co_return;
        }
        const Outbox::Ready ready = Outbox::nextReady(host->queue(), m_now());
        if (!ready.op) {
            if (ready.wakeAt)
                schedule(*ready.wakeAt);
            report(resting());
            co_return;
        }
        const Op op = *ready.op;
        if (!m_offline)
            report(SyncStatus::Syncing);
        // No save here: a write saves its attempt, and with it every change made so far, just before
        // it goes out (markSent); a read changes nothing on the service.
        host->markInflight(op.id, true);

        m_sendingEntryId = op.entryId;
        m_send.emplace();
        m_send->start();
        std::exception_ptr failure;
        try {
            QCoro::Task<> executing = execute(op);
            co_await alive(executing);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive)
            co_return;
        m_sendingEntryId.reset();
        const bool goOn = this->host() && settle(op, failure);
        finishSend();
        if (!goOn)
            co_return;
    }
}

bool SyncEngine::settle(const Op& op, std::exception_ptr failure)
{
    SyncHost* host = this->host();
    if (!failure) {
        host->changeQueue([&](QList<Op> queue) { return Outbox::remove(std::move(queue), op.id); });
        m_offline = false;
        return true;
    }

    // An operation taken out of the queue while it was in flight (the queue was emptied at sign-out)
    // has nothing left to keep, back off, drop or report.
    const bool queued = find(host->queue(), op.id).has_value();
    const auto backOff = [&](double minDelay) {
        if (!queued)
            return;
        const QDateTime now = m_now();
        const double random = draw();
        host->changeQueue(
            [&](QList<Op> queue) { return Outbox::retryLater(std::move(queue), op.id, now, random, minDelay); });
    };

    try {
        std::rethrow_exception(failure);
    } catch (const APIError& caught) {
        qCWarning(lcSync).noquote() << "sending" << describe(op) << "failed, status" << caught.status() << '-'
                                    << caught.message();
        switch (caught.kind()) {
        case APIError::Kind::Auth:
            if (queued)
                host->markInflight(op.id, false);
            m_signedOut = true;
            report(SyncStatus::SignedOut);
            return false;
        case APIError::Kind::Network:
            m_offline = true;
            backOff(0);
            if (const std::optional<Op> backedOff = find(host->queue(), op.id))
                schedule(backedOff->notBefore);
            report(SyncStatus::Offline);
            return false;
        case APIError::Kind::ReadOnly:
        case APIError::Kind::Forbidden:
        case APIError::Kind::NotFound:
        case APIError::Kind::Invalid:
            if (queued) {
                host->changeQueue([&](QList<Op> queue) { return Outbox::remove(std::move(queue), op.id); });
                const auto* withCopy = dynamic_cast<const RefusalWithCopy*>(&caught);
                host->rejected(op, caught.message(), withCopy ? std::optional(withCopy->serverCopy()) : std::nullopt);
            }
            return true;
        case APIError::Kind::RateLimited:
        case APIError::Kind::Server:
        case APIError::Kind::Decoding:
            backOff(caught.retryAfter().value_or(0));
            return true;
        }
    } catch (const std::exception& error) {
        qCWarning(lcSync).noquote() << "sending" << describe(op) << "failed:" << error.what();
    } catch (...) {
        qCWarning(lcSync).noquote() << "sending" << describe(op) << "failed for an unknown reason";
    }
    // Any other failure, and a kind this build does not know, is passing.
    backOff(0);
    return true;
}

QCoro::Task<> SyncEngine::execute(Op op)
{
    StillWanted<SyncEngine> alive(this);
    if (!host())
        co_return;
    const bool create = op.action.is<OpAction::Create>();
    // The entry's create never succeeded, so the server has nothing to change.
    if (!create && op.entryId < 0)
        co_return;
    // An attempt whose answer never came may have been carried out: the service's copy tells
    // before the next goes out. A delete needs no look: a second one finds nothing there.
    if (op.isUnanswered() && !op.action.is<OpAction::Delete>()) {
        QCoro::Task<std::optional<TimeEntryDTO>> checking = create ? findCreated(op) : findChanged(op);
        const std::optional<TimeEntryDTO> done = co_await alive(checking);
        if (!alive || !hostStillWanting(op.id))
            co_return;
        if (done) {
            qCDebug(lcSync).noquote() << describe(op) << "was carried out although its answer never came";
            answered(op, *done);
            co_return;
        }
    }
    if (create) {
        co_await executeCreate(std::move(op));
    } else if (op.action.is<OpAction::Update>()) {
        co_await executeUpdate(std::move(op));
    } else if (op.action.is<OpAction::Delete>()) {
        co_await executeDelete(std::move(op));
    } else {
        const bool restart = op.action.is<OpAction::Restart>();
        co_await executeTimer(std::move(op), restart);
    }
}

void SyncEngine::answered(const Op& op, const TimeEntryDTO& record)
{
    if (op.action.is<OpAction::Create>())
        created(op, record, std::nullopt);
    else if (op.action.is<OpAction::Update>())
        host()->entryFromServer(record);
    else
        timerChanged(op, op.action.is<OpAction::Restart>(), record);
}

SyncHost* SyncEngine::hostStillWanting(const QString& opId) const
{
    SyncHost* host = this->host();
    return host && find(host->queue(), opId) ? host : nullptr;
}

template <typename T> QCoro::Task<T> SyncEngine::answerOf(Op op, QCoro::Task<T> write)
{
    StillWanted<SyncEngine> alive(this);
    std::exception_ptr failure;
    try {
        co_return co_await alive(write);
    } catch (...) {
        failure = std::current_exception();
    }
    // Unless the service may have carried it out, it holds nothing of the attempt.
    if (alive && !mayHaveLanded(failure)) {
        if (SyncHost* host = hostStillWanting(op.id))
            host->changeQueue([&](QList<Op> queue) { return Outbox::markAnswered(std::move(queue), op.id); });
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> SyncEngine::executeCreate(Op op)
{
    StillWanted<SyncEngine> alive(this);
    const std::optional<LocalEntry> entry = host()->entry(op.entryId);
    if (!entry)
        co_return;
    // A timer that no longer runs here is created stopped, with its time: started on the service,
    // it would stop the timer that runs there now (the stop queued behind it then finds it stopped).
    NewTimeEntryBody newBody = body(*entry, op.action.as<OpAction::Create>()->running && entry->isRunning());
    markSent(op, LostAnswers::sentEntry(newBody));
    QCoro::Task<TimeEntryDTO> creating = answerOf(op, m_api.createTimeEntry(std::move(newBody)));
    const TimeEntryDTO server = co_await alive(creating);
    if (alive && hostStillWanting(op.id))
        created(op, server, entry);
}

QCoro::Task<std::optional<TimeEntryDTO>> SyncEngine::findCreated(Op op)
{
    StillWanted<SyncEngine> alive(this);
    const std::optional<qint64> user = host()->userId();
    if (!user || !op.sent->entry)
        throw std::runtime_error("the entries it may have made cannot be read before the service names the user");
    const QString day = op.sent->entry->spentDate;
    QCoro::Task<QList<TimeEntryDTO>> reading = m_api.timeEntries(*user, day, day);
    const QList<TimeEntryDTO> entries = co_await alive(reading);
    SyncHost* host = alive ? this->host() : nullptr;
    if (!host)
        co_return std::nullopt;
    const QList<Op> queue = host->queue();
    const auto known = [&](qint64 id) {
        return host->entry(id).has_value()
            || std::any_of(queue.cbegin(), queue.cend(), [id](const Op& queued) { return queued.entryId == id; });
    };
    // Other creates whose answers never came may have made the same entry. Earlier attempts come
    // first; at the same moment the queue's order, in which they went out, decides.
    const auto order = [&queue](const Op& create) {
        const auto at = std::find_if(queue.cbegin(), queue.cend(), [&](const Op& o) { return o.id == create.id; });
        return std::pair(create.sent->firstAt, at - queue.cbegin());
    };
    QList<Op> others;
    for (const Op& other : queue) {
        if (other.id != op.id && other.action.is<OpAction::Create>() && other.isUnanswered()
            && order(other) < order(op))
            others.append(other);
    }
    std::sort(others.begin(), others.end(), [&](const Op& a, const Op& b) { return order(a) < order(b); });
    QList<OpSent> earlier;
    for (const Op& other : std::as_const(others))
        earlier.append(*other.sent);
    co_return LostAnswers::madeBy(entries, *op.sent, known, earlier, m_api.knowsServiceClock());
}

QCoro::Task<std::optional<TimeEntryDTO>> SyncEngine::findChanged(Op op)
{
    StillWanted<SyncEngine> alive(this);
    QCoro::Task<TimeEntryDTO> reading = m_api.timeEntry(op.entryId);
    const TimeEntryDTO current = co_await alive(reading);
    SyncHost* host = alive ? hostStillWanting(op.id) : nullptr;
    if (!host || !LostAnswers::shows(op, current, host->entry(op.entryId), m_now()))
        co_return std::nullopt;
    co_return current;
}

void SyncEngine::markSent(const Op& op, std::optional<SentEntry> entry)
{
    SyncHost* host = this->host();
    const QDateTime now = m_now();
    host->changeQueue(
        [&](QList<Op> queue) { return Outbox::markSent(std::move(queue), op.id, now, std::move(entry)); });
    host->flushSave();
    ++m_writesSent;
}

void SyncEngine::created(const Op& op, const TimeEntryDTO& server, const std::optional<LocalEntry>& sentFrom)
{
    SyncHost* host = this->host();
    host->changeQueue([&](QList<Op> queue) { return Outbox::remap(std::move(queue), op.entryId, server.id); });
    if (server.isRunning) {
        // The server started the timer when the request arrived; the local start may be much earlier.
        const std::optional<LocalEntry> current = host->entry(op.entryId);
        const std::optional<LocalEntry>& local = current ? current : sentFrom;
        if (local && startsDiffer(local->runningSince, server.runningSince()))
            follow(server.id, { EntryField::Hours });
    }
    host->entryCreated(op.entryId, server);
}

QCoro::Task<> SyncEngine::executeUpdate(Op op)
{
    StillWanted<SyncEngine> alive(this);
    const std::optional<LocalEntry> entry = host()->entry(op.entryId);
    if (!entry)
        co_return;
    TimeEntryPatchBody patch;
    for (const EntryField field : op.action.as<OpAction::Update>()->fields) {
        switch (field) {
        case EntryField::Project:
        case EntryField::Task:
            patch.projectId = entry->projectId;
            patch.taskId = entry->taskId;
            break;
        case EntryField::Date:
            patch.spentDate = entry->spentDate;
            break;
        case EntryField::Notes:
            patch.notes = entry->notes;
            break;
        case EntryField::Hours:
            patch.hours = double(TimerMath::elapsed(entry->seconds, entry->runningSince, m_now())) / 3600.0;
            break;
        }
    }
    markSent(op, std::nullopt);
    QCoro::Task<TimeEntryDTO> updating = answerOf(op, m_api.updateTimeEntry(op.entryId, std::move(patch)));
    const TimeEntryDTO record = co_await alive(updating);
    if (!alive)
        co_return;
    if (SyncHost* host = hostStillWanting(op.id))
        host->entryFromServer(record);
}

QCoro::Task<> SyncEngine::executeDelete(Op op)
{
    StillWanted<SyncEngine> alive(this);
    markSent(op, std::nullopt);
    std::exception_ptr failure;
    std::optional<APIError> refusal;
    try {
        QCoro::Task<> deleting = answerOf(op, m_api.deleteTimeEntry(op.entryId));
        co_await alive(deleting);
    } catch (const APIError& error) {
        // The server no longer has it: that is what the delete wanted, also when an earlier
        // attempt whose answer never came deleted it.
        if (error.kind() != APIError::Kind::NotFound)
            failure = std::current_exception();
        const APIError::Kind kind = error.kind();
        if (kind == APIError::Kind::ReadOnly || kind == APIError::Kind::Forbidden || kind == APIError::Kind::Invalid)
            refusal = error;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (refusal && hostStillWanting(op.id)) {
        // The server keeps the entry that is gone here: read it back, so that it shows again.
        std::optional<TimeEntryDTO> copy;
        try {
            QCoro::Task<TimeEntryDTO> reading = m_api.timeEntry(op.entryId);
            copy = co_await alive(reading);
        } catch (const std::exception& error) {
            qCWarning(lcSync).noquote() << "reading back entry" << op.entryId
                                        << "after a refused delete failed:" << error.what();
        }
        if (!alive)
            co_return;
        if (copy)
            throw RefusalWithCopy(*refusal, std::move(*copy));
    }
    if (failure)
        std::rethrow_exception(failure);
    if (SyncHost* host = hostStillWanting(op.id))
        host->entryDeleted(op.entryId);
}

QCoro::Task<> SyncEngine::executeTimer(Op op, bool restart)
{
    StillWanted<SyncEngine> alive(this);
    // A restart of an entry that no longer runs here (stopped or thrown away since) would stop the
    // timer that runs on the service now. Nothing is sent: the stop or delete queued behind it
    // finds the entry stopped there, and a stop corrects its time.
    if (restart) {
        const std::optional<LocalEntry> entry = host()->entry(op.entryId);
        if (!entry || !entry->isRunning())
            co_return;
    }
    markSent(op, std::nullopt);
    std::optional<TimeEntryDTO> record;
    std::optional<APIError> invalid;
    try {
        QCoro::Task<TimeEntryDTO> changing
            = answerOf(op, restart ? m_api.restartTimeEntry(op.entryId) : m_api.stopTimeEntry(op.entryId));
        record = co_await alive(changing);
    } catch (const APIError& error) {
        // Already running or already stopped on the server: take its current copy instead.
        if (error.kind() != APIError::Kind::Invalid)
            throw;
        invalid = error;
    }
    if (!alive || !hostStillWanting(op.id))
        co_return;
    if (!record) {
        QCoro::Task<TimeEntryDTO> reading = m_api.timeEntry(op.entryId);
        record = co_await alive(reading);
        if (!alive || !hostStillWanting(op.id))
            co_return;
        // A timer that is not as asked was not already so: the server refused the change.
        if (record->isRunning != restart)
            throw RefusalWithCopy(*invalid, *record);
    }
    timerChanged(op, restart, *record);
}

void SyncEngine::timerChanged(const Op& op, bool restart, const TimeEntryDTO& record)
{
    SyncHost* host = this->host();
    // The server's idea of the timer may differ from the time measured here; the local one wins.
    if (const std::optional<LocalEntry> entry = host->entry(op.entryId)) {
        bool differs = false;
        if (restart) {
            differs = startsDiffer(entry->runningSince, record.runningSince());
        } else if (!entry->runningSince && !record.isRunning) {
            differs = std::abs(double(entry->seconds) - record.hours * 3600.0) > LostAnswers::stoppedSecondsTolerance;
        }
        if (differs)
            follow(op.entryId, { EntryField::Hours });
    }
    host->entryFromServer(record);
}

void SyncEngine::schedule(const QDateTime& date)
{
    m_wake.reset();
    const qint64 delay = std::max<qint64>(0, m_now().msecsTo(date));
    // The handle belongs to the engine, so the timer never fires after the engine is gone.
    m_wake = m_scheduler.singleShot(std::chrono::milliseconds(delay), [this] { kick(); });
}

void SyncEngine::follow(qint64 entryId, QList<EntryField> fields)
{
    SyncHost* host = this->host();
    if (!host)
        return;
    Op update = Op::make(entryId, OpAction::update(std::move(fields)), m_now());
    host->changeQueue([&](QList<Op> queue) { return Outbox::enqueue(std::move(queue), std::move(update)); });
}

void SyncEngine::report(SyncStatus status)
{
    if (SyncHost* host = this->host())
        host->syncStatusChanged(status);
}

double SyncEngine::draw()
{
    const double value = m_random ? m_random() : systemRandom();
    // A draw below 0 (or not a number) could shorten a backoff to nothing and make the pass spin.
    return value >= 0 ? std::min(value, 1.0) : 0.0;
}

} // namespace quillmoor
