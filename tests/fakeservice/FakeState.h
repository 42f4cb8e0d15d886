#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmoor::test {

// What the fake service keeps, written as a real server keeps it: ids, names, and a clock. Tests
// read and change it through FakeService::withState, under the service's lock.

struct FakeRef {
    qint64 id = 0;
    QString name;
};

struct FakeUser {
    qint64 id = 1;
    QString firstName = QStringLiteral("Ada");
    QString lastName = QStringLiteral("Lovelace");
    QString email = QStringLiteral("ada@example.com");
    std::optional<QString> timezone = QStringLiteral("Europe/Berlin");
};

struct FakeCompany {
    QString name = QStringLiteral("Analytical Engines");
    std::optional<QString> weekStartDay = QStringLiteral("Monday");
    std::optional<bool> wantsTimestampTimers = false;
};

struct FakeTaskAssignment {
    qint64 id = 0; // the task assignment's own id
    FakeRef task;
    bool billable = true;
    bool isActive = true;
};

// One project assignment of the user.
struct FakeAssignment {
    qint64 id = 0; // the assignment's own id
    FakeRef project;
    std::optional<QString> code;
    FakeRef client;
    bool isActive = true;
    QList<FakeTaskAssignment> tasks;
};

struct FakeEntry {
    qint64 id = 0;
    qint64 userId = 1;
    QString spentDate;
    FakeRef client;
    FakeRef project;
    FakeRef task;
    double hoursBeforeRun = 0; // all of the entry's hours when it is stopped
    std::optional<QString> notes;
    bool isLocked = false;
    std::optional<QDateTime> timerStartedAt; // set while the timer runs
    QDateTime createdAt;
    QDateTime updatedAt;

    bool isRunning() const { return timerStartedAt.has_value(); }
    // The hours the service reports at `now`: a running entry counts its current run too.
    double hoursAt(const QDateTime& now) const;
};

// An access token the service accepts, with what it may do.
struct FakeToken {
    QStringList scopes;
    std::optional<QDateTime> expiresAt; // refused from this instant on
};

struct FakeState {
    FakeUser user;
    FakeCompany company;
    QList<FakeAssignment> assignments; // in server order
    QList<FakeRef> clients;
    QList<FakeEntry> entries;
    QHash<QString, FakeToken> accessTokens;
    // The largest page the service hands out, whatever per_page asks for.
    int assignmentsPageSize = 2000;
    int entriesPageSize = 2000;
    // The service's clock: the system time unless a test fixes it.
    std::optional<QDateTime> fixedNow;
    qint64 lastId = 1000;

    QDateTime now() const;
    qint64 newId() { return ++lastId; }

    FakeEntry* entry(qint64 id);
    const FakeAssignment* activeAssignment(qint64 projectId) const;
    const FakeRef* client(qint64 id) const;

    // A small account to try the app with: three clients, four projects, a few entries.
    static FakeState demo();
    // The state a seed file describes (see the binary's --help); throws JsonError.
    static FakeState fromSeed(const QByteArray& json);
};

} // namespace quillmoor::test
