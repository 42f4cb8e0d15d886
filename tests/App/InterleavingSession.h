#pragma once

#include "App/AppModel.h"
#include "App/RecordingNotifier.h"
#include "InterleavingTransport.h"
#include "fakeservice/FakeService.h"
#include "support/ModelServices.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <random>

namespace quillmoor::test {

// One broken promise found after a session: which one, and what was seen.
struct Violation {
    QString invariant;
    QString detail;
};

// A user session of the real app model, sync engine and token session against the fake service,
// where every answer waits until a step lets it go. Everything happens in steps written as text
// ("start 2", "release list answer", "offline"…), so a schedule that a seed played can be read,
// written down and played again step by step. The service knows two users, A and B.
class InterleavingSession {
public:
    InterleavingSession();
    ~InterleavingSession();
    InterleavingSession(const InterleavingSession&) = delete;
    InterleavingSession& operator=(const InterleavingSession&) = delete;

    // Signs in as A and lets every answer through: where each schedule starts.
    void begin();
    // Runs one step; an unknown step fails the running test.
    void run(const QString& step);
    // A step chosen by `random` among those that can do something now.
    QString randomStep(std::mt19937_64& random) const;
    // Lets the session come to rest: the network back, every answer through, every due operation
    // sent, a sign-in ended by the server signed in again. Starts no refresh of its own.
    void settle();
    // The invariants, checked after settle(), with what the session recorded on the way.
    QList<Violation> check() const;

    // Every step run so far, in order.
    const QStringList& schedule() const { return m_schedule; }
    AppModel& model() { return *m_model; }
    FakeService& service() { return m_service; }
    InterleavingTransport& transport() { return *m_transport; }
    ModelServices& services() { return m_services; }

    // The users the service knows.
    static constexpr qint64 userA = 1;
    static constexpr qint64 userB = 2;

private:
    void quiesce();
    void browseIfAsked();
    void release(const QString& label, InterleavingTransport::Fate fate);
    void noteOwners();
    void delivering(const HTTPRequest& request, const QString& label, const FakeUser* caller);
    QList<LocalEntry> stoppedEntries() const;
    QString trace() const;

    ModelServices m_services;
    FakeService m_service;
    std::shared_ptr<InterleavingTransport> m_transport;
    std::shared_ptr<RecordingNotifier> m_notifier = std::make_shared<RecordingNotifier>();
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
    QHash<QString, int> m_creates; // local key -> creates the service carried out
    QSet<qint64> m_createdIds; // ids the service made for this client
    QSet<qint64> m_deletedIds; // ids the service deleted for this client
    QHash<qint64, bool> m_lastTimerWrite; // id -> running after the last accepted start or stop
    QList<Violation> m_seen; // broken on the way (keys, accounts)
    std::optional<QString> m_sendingKey; // the key of the operation being delivered
};

} // namespace quillmoor::test
