#pragma once

#include "App/AppModel.h"
#include "App/FileStateStore.h"
#include "App/RecordingNotifier.h"
#include "InterleavingTransport.h"
#include "fakeservice/FakeService.h"
#include "support/ModelServices.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <random>

namespace quillmoor::test {

// One broken promise found in a session: which one, and what was seen.
struct Violation {
    QString invariant;
    QString detail;
};

// A user session of the real app model, sync engine and token session against the fake service,
// where every answer waits until a step lets it go, and the state is saved to the real state file
// in a folder of the session's own. Everything happens in steps written as text ("start 2",
// "release list answer", "restart"…), so a schedule that a seed played can be read, written down
// and played again step by step. The service knows two users, A and B.
class InterleavingSession {
public:
    // `pageSize`: the largest page of the service's lists; `clockOffset`: seconds the service's
    // clock runs ahead of the app's (behind when negative).
    explicit InterleavingSession(int pageSize = 2000, qint64 clockOffset = 0);
    ~InterleavingSession();
    InterleavingSession(const InterleavingSession&) = delete;
    InterleavingSession& operator=(const InterleavingSession&) = delete;

    // Signs in as A and lets every answer through: where each schedule starts.
    void begin();
    // Runs one step; an unknown step fails the running test.
    void run(const QString& step);
    // A step chosen by `random` among those that can do something now.
    QString randomStep(std::mt19937_64& random) const;
    // Lets the session come to rest in two stages, checking the invariants after each: first every
    // change is sent with the network back and every answer through, but no list of the service is
    // read, so that no refresh can mend what went wrong; then the reads go through too, and the
    // app's own timed refresh runs once.
    void settle();
    // What was broken on the way and at the two checks of settle().
    QList<Violation> violations() const { return m_seen; }

    // Every step run so far, in order.
    const QStringList& schedule() const { return m_schedule; }
    AppModel& model() { return *m_model; }
    FakeService& service() { return m_service; }
    // What the model saved last.
    const std::optional<PersistedState>& saved() const;

    // The users the service knows.
    static constexpr qint64 userA = 1;
    static constexpr qint64 userB = 2;

private:
    class RecordingStore;
    enum class Stage { BeforeRefresh, AfterRefresh };
    struct LastStart {
        std::optional<QString> key; // started here
        std::optional<qint64> elsewhere; // started elsewhere: the service's entry
        quint64 at = 0; // the service's moment (m_moment) of an elsewhere start
    };

    void launch();
    void restart();
    void quiesce();
    void browseIfAsked();
    void release(const QString& label, InterleavingTransport::Fate fate);
    void afterStep(const QString& command);
    void noteLastStart(const QString& command, const std::optional<LocalEntry>& runningBefore);
    void delivering(const HTTPRequest& request, const QString& label, const FakeUser* caller);
    void sending(const QString& label);
    // The key of the entry whose operation the engine is sending.
    std::optional<QString> sendingKey() const;
    void checkLostRequests();
    // Whether an entry just like one made here was made elsewhere within the window of the creates
    // of `key`, from their first sending to the last one's deadline, where its lookup may take it.
    bool twinInWindow(const QString& key) const;
    // Whether the entry the service made for a create may have been passed over for such a twin.
    bool twinMayBeTaken(qint64 createdId) const;
    void elsewhere(const QString& command, int n);
    void twinElsewhere();
    void addHistory(int count);
    QList<LocalEntry> stoppedEntries() const;
    QString trace() const;
    // Releases every waiting request the stage allows with an answer; false when none was waiting.
    bool releaseAllowed(Stage stage);
    void check(Stage stage);
    void checkLastStart(Stage stage, const QList<FakeEntry>& served);
    QList<FakeEntry> servedTo(qint64 user) const;

    ModelServices m_services;
    FakeService m_service;
    std::shared_ptr<InterleavingTransport> m_transport;
    std::shared_ptr<RecordingNotifier> m_notifier = std::make_shared<RecordingNotifier>();
    QTemporaryDir m_folder;
    std::shared_ptr<RecordingStore> m_store;
    // The stores of the runs before a restart: a killed process never gets to write its file again.
    QList<std::shared_ptr<RecordingStore>> m_killedStores;
    std::unique_ptr<AppModel> m_model;
    QStringList m_schedule;
    quint64 m_activity = 0;
    qsizetype m_browsed = 0;
    bool m_online = true;
    // Who acts: the user signed in last, and the one the next sign-in is for.
    qint64 m_user = 0;
    qint64 m_signingInAs = userA;

    // What the session saw on the way.
    QHash<QString, qint64> m_owner; // local key -> the user it was made or seen for
    QHash<qint64, QString> m_keyOfId; // server id -> the first key the model gave it
    QSet<qint64> m_createdIds; // ids the service made for this client
    QHash<QString, qint64> m_createdFor; // local key -> the id the service made for it last
    QList<HTTPRequest> m_forgottenRequests; // on their way when a sign-out forgot the local data
    QSet<qint64> m_deletedIds; // ids the service deleted for this client
    QSet<QString> m_discardedKeys; // keys the user discarded
    QSet<qint64> m_discardedIds; // the service's ids of discarded entries
    QHash<qint64, bool> m_lastTimerWrite; // id -> running after the last accepted start or stop
    QList<Violation> m_seen;
    std::optional<QString> m_sendingKey; // the key of the operation being delivered
    qint64 m_clockOffset = 0; // seconds the service's clock runs ahead of ours
    QHash<QString, QList<QDateTime>> m_createSends; // key -> when each of its creates went out
    QSet<QString> m_lostRequests; // keys a create of which was lost before the service saw it
    struct Twin {
        qint64 id = 0;
        QDateTime madeAt; // by our clock
    };
    QHash<QString, QList<Twin>> m_twins; // key -> entries just like it made elsewhere

    // The service's moments: each request it handles and each change made elsewhere takes the next.
    quint64 m_moment = 0;
    QHash<qint64, quint64> m_introduced; // service id -> the moment it appeared (0: before the session)
    QHash<qint64, quint64> m_touchedElsewhere; // service id -> the last moment it was changed elsewhere
    QSet<qint64> m_startedElsewhere; // timers started elsewhere
    // The moment from which the model has read the service whole in this sign-in: everything older
    // is known to it (0: not since the sign-in began).
    quint64 m_readWhole = 0;
    // The refresh's list read under way: the moment its first page was served, and whether a write
    // landed since (its pages may then have shifted).
    std::optional<quint64> m_listRead;
    bool m_listShifted = false;
    AppModel::Phase m_phase = AppModel::Phase::Loading; // as the model's last phase change left it
    quint64 m_phaseChanges = 0;
    quint64 m_phaseChangesAtList = 0;
    QSet<qint64> m_shown; // ids the model held in this sign-in
    QHash<qint64, std::optional<LastStart>> m_lastStart; // user -> the timer started last (none: unknown)
    // Sign-ins completed so far, the one each entry made here was made under, and those whose user
    // the service named (its answer to the user read came while that sign-in lasted).
    quint64 m_signIns = 0;
    QHash<QString, quint64> m_madeUnder;
    QSet<quint64> m_named;
    std::optional<quint64> m_naming;
};

} // namespace quillmoor::test
