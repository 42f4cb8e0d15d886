#pragma once

#include "App/Scheduler.h"
#include "App/SyncHost.h"
#include "App/SyncStatus.h"
#include "Core/Clock.h"
#include "Core/Op.h"
#include "Net/TimeEntriesAPI.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quillmoor {

// Sends the host's queued operations to the server one at a time, in each entry's order, and
// reports every result back through the host. By the kind of each failure it drops the operation,
// backs it off (only its own entry waits; the others go on), pauses while the network is gone, or
// keeps it for after the next sign-in. It sleeps until the next backed-off operation is due.
//
// A main-thread object: its drain suspends at each request, and the host may change the queue
// meanwhile, so every change reads the host's current queue, applies one queue rule and writes the
// result back. At most one drain runs; wakes that arrive during it give exactly one more pass.
class SyncEngine final : public QObject {
    Q_OBJECT

public:
    // A uniform number from 0 to 1, both included, drawn for each backoff.
    using Random = std::function<double()>;

    // An integer from 0 to 2^53 inclusive of the system generator, times 2^-53.
    static double systemRandom();

    // The tolerance above which the server's idea of a running timer's start is corrected by a
    // follow-up update (a stopped one's time: LostAnswers::stoppedSecondsTolerance).
    static constexpr qint64 runningStartToleranceMs = 60'000;

    // `api` and `scheduler` must outlive the engine; `now` is read afresh at every use.
    SyncEngine(TimeEntriesAPI& api, Clock now, Scheduler& scheduler, Random random = &SyncEngine::systemRandom,
        QObject* parent = nullptr);
    ~SyncEngine() override;

    // The host is held weakly: once the host object is destroyed the engine has none and does nothing.
    template <typename Host>
    requires std::derived_from<Host, SyncHost> && std::derived_from<Host, QObject>
    void setHost(Host* host) { attach(host, host); }
    SyncHost* host() const;

    // Starts a drain on the main thread unless the server has refused the credentials.
    void kick();
    // Clears the refusal of the credentials and starts a drain.
    void resume();
    // Makes every backed-off operation due now, then resumes; nothing without a host.
    void retryNow();
    // The network works (a path came up, or some other request was answered): the engine no
    // longer counts itself offline, so its next report follows that evidence.
    void markReachable() { m_offline = false; }
    // One drain; while another runs, asks it for one more pass and finishes with it.
    QCoro::Task<> run();

    bool isDraining() const { return m_current.has_value(); }
    bool isOffline() const { return m_offline; }
    bool isSignedOut() const { return m_signedOut; }
    // Whether a wake is armed for the next backed-off operation.
    bool hasWake() const { return m_wake != nullptr; }
    // The entry id of the operation whose request is on its way, if any. A temporary id in it is
    // still taken: its create may yet come back.
    std::optional<qint64> sendingEntryId() const { return m_sendingEntryId; }
    // A temporary id for a new entry that no entry of `entries`, no operation of `queue` and no
    // create on its way uses.
    qint64 nextTempId(const QList<LocalEntry>& entries, const QList<Op>& queue) const
    {
        return Outbox::nextTempId(entries, queue, m_sendingEntryId);
    }
    // Finishes once the operation on its way has had its outcome handled (at once when none is on
    // its way, or when the engine goes).
    QFuture<void> sendSettled() const;
    // Writes handed to the network so far. One that went out while the service's lists were read
    // may have moved entries from one of their pages to another.
    quint64 writesSent() const { return m_writesSent; }

private:
    void attach(SyncHost* host, QObject* lifetime);
    void startRun();
    QCoro::Task<> drain();
    QCoro::Task<> loop();
    // Handles the outcome of one send; false when the pass ends.
    bool settle(const Op& op, std::exception_ptr failure);
    QCoro::Task<> execute(Op op);
    QCoro::Task<> executeCreate(Op op);
    QCoro::Task<> executeUpdate(Op op);
    QCoro::Task<> executeDelete(Op op);
    QCoro::Task<> executeTimer(Op op, bool restart);
    // The service's entry that a create whose answer never came made, if it made one.
    QCoro::Task<std::optional<TimeEntryDTO>> findCreated(Op op);
    // The service's copy of the operation's entry, when it already shows what a stop, restart or
    // update whose answer never came sent.
    QCoro::Task<std::optional<TimeEntryDTO>> findChanged(Op op);
    // Just before a write goes out: it is saved as sent and unanswered, `entry` the values a create
    // sends, so that a write cut short by a kill is checked too.
    void markSent(const Op& op, std::optional<SentEntry> entry);
    // Awaits the answer of a write on its way. A failure goes on to the caller, the attempt first
    // marked answered unless the service may have carried it out.
    template <typename T> QCoro::Task<T> answerOf(Op op, QCoro::Task<T> write);
    // What the service's copy says of an operation whose attempt it carried out unanswered.
    void answered(const Op& op, const TimeEntryDTO& record);
    // The service made the create's entry (answered, or found after a lost answer).
    void created(const Op& op, const TimeEntryDTO& server, const std::optional<LocalEntry>& sentFrom);
    // The service's copy after a restart or stop (answered, re-read or found).
    void timerChanged(const Op& op, bool restart, const TimeEntryDTO& record);
    void finishSend();
    // The host while the engine and it exist and `opId` is still queued; null otherwise.
    SyncHost* hostStillWanting(const QString& opId) const;
    void schedule(const QDateTime& date);
    void follow(qint64 entryId, QList<EntryField> fields);
    void report(SyncStatus status);
    double draw();

    TimeEntriesAPI& m_api;
    Clock m_now;
    Scheduler& m_scheduler;
    Random m_random;
    SyncHost* m_host = nullptr;
    QPointer<QObject> m_hostLifetime;
    // Finishes when the current drain ends; waiting runs share it.
    std::optional<QFuture<void>> m_current;
    bool m_again = false;
    std::unique_ptr<ScheduledTimer> m_wake;
    bool m_offline = false;
    bool m_signedOut = false;
    std::optional<qint64> m_sendingEntryId;
    // Finished when the send on its way has been settled.
    std::optional<QPromise<void>> m_send;
    quint64 m_writesSent = 0;
};

} // namespace quillmoor
