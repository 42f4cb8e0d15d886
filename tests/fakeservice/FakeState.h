#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmoor::test {

struct FakeRequest;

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
    qint64 userId = 0; // whose account it opens; 0: the service's first user
};

// An app registered with the OAuth server.
struct FakeOAuthClient {
    QString name;
    QStringList redirectUris;
};

// An authorization code handed out in a redirect, until it is exchanged (once).
struct FakeAuthorizationCode {
    QString clientId;
    QString redirectUri;
    QString challenge; // S256 of the verifier the exchange must bring
    QStringList scopes;
    bool used = false;
    qint64 userId = 0; // who approved it
};

struct FakeRefreshToken {
    QString clientId;
    QStringList scopes;
    qint64 userId = 0;
};

// How the authorization page answers, as the test wants the user (or the server) to behave.
enum class FakeAuthorizeMode {
    Approve, // code, state and iss
    AccessDenied, // the user refused: error=access_denied, state and iss
    WrongState, // a code, but a state that differs from the one asked with
    WrongIssuer, // a code, but an "iss" of another server
    MissingIssuer, // a code and the state, no "iss"
    NoCode, // state and iss, nothing else
};

// The OAuth server's part of the service. Access tokens it issues go to FakeState::accessTokens,
// so the REST routes accept them.
struct FakeOAuth {
    QString issuer; // the "iss" of redirects; the service's root URL unless a test sets another
    QHash<QString, FakeOAuthClient> clients;
    QHash<QString, FakeAuthorizationCode> codes;
    QHash<QString, FakeRefreshToken> refreshTokens;
    FakeAuthorizeMode authorizeMode = FakeAuthorizeMode::Approve;
    std::optional<QStringList> grantedScopes; // what the user allows; default: what the app asked for
    qint64 accessTokenLifetime = 3600; // seconds
    bool rotateRefreshTokens = true;
    // Members left out of refresh answers (the client must keep what it had).
    bool refreshOmitsRefreshToken = false;
    bool refreshOmitsScope = false;
    bool refreshOmitsExpiry = false;
    // The user signed in to the web app, who approves the next sign-ins; 0: the first user.
    qint64 browserUserId = 0;
    qint64 lastIssued = 0;
};

struct FakeState {
    FakeUser user; // the service's first user, whom tokens without a user of their own open
    // Further accounts; each signs in with tokens of its own and sees only its own entries.
    QList<FakeUser> otherUsers;
    FakeCompany company;
    QList<FakeAssignment> assignments; // in server order
    QList<FakeRef> clients;
    QList<FakeEntry> entries;
    QHash<QString, FakeToken> accessTokens;
    FakeOAuth oauth;
    // The largest page the service hands out, whatever per_page asks for.
    int assignmentsPageSize = 2000;
    int entriesPageSize = 2000;
    // Answers go out gzip-compressed to requests that accept it, as a web server in front of the
    // service does.
    bool gzipWhenAccepted = false;
    // The service's clock: the system time unless a test fixes it, this many seconds ahead (behind
    // when negative), as on a computer whose clock is not the service's. Every answer is dated by it.
    std::optional<QDateTime> fixedNow;
    qint64 clockOffsetSeconds = 0;
    qint64 lastId = 1000;
    // Entries whose every change (update, restart, stop, delete) is refused with 422 and the given
    // message, as the service refuses a change it finds invalid.
    QHash<qint64, QString> refusedChanges;
    // Changes refused with 422 and the given message whatever the entry, by the change's name:
    // "update", "restart", "stop" or "delete" (see refusedChangeNames).
    QHash<QString, QString> refusedActions;
    static const QStringList& refusedChangeNames();

    QDateTime now() const;
    qint64 newId() { return ++lastId; }

    FakeEntry* entry(qint64 id);
    // The user with `id` (0: the first user); nullptr when there is none.
    const FakeUser* userById(qint64 id) const;
    // The user whose account the request's bearer token opens; nullptr without a known token.
    const FakeUser* caller(const FakeRequest& request) const;
    const FakeAssignment* activeAssignment(qint64 projectId) const;
    const FakeRef* client(qint64 id) const;

    // A small account to try the app with: three clients, four projects, a few entries.
    static FakeState demo();
    // A large account for measuring: `projects` projects of five to a client, each with the same
    // `tasksPerProject` tasks, and `entries` stopped entries spread over the 15 days up to today
    // (the window a refresh reads), newest last. Names repeat words, as real names do, so that a
    // quick-add word matches many pairs. The same sizes give the same account.
    static FakeState large(int projects, int tasksPerProject, int entries);
    // The state a seed file describes (see the binary's --help); throws JsonError.
    static FakeState fromSeed(const QByteArray& json);
};

} // namespace quillmoor::test
