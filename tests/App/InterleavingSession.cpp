#include "InterleavingSession.h"

#include "App/LostAnswers.h"
#include "App/SyncEngine.h"
#include "Core/LocalDate.h"
#include "Core/PairOption.h"
#include "Net/WebAuthenticator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillmoor::test {

namespace {

using Fate = InterleavingTransport::Fate;
using namespace std::chrono_literals;

const QUrl serviceRoot(QStringLiteral("http://quillmoor.test/"));

// What the quick-add field is given: logs and starts on the service's projects.
const QStringList logSentences { QStringLiteral("1h website design"), QStringLiteral("30m warehouse development"),
    QStringLiteral("45m mobile meetings"), QStringLiteral("2h operations admin") };
const QStringList startSentences { QStringLiteral("start website development"),
    QStringLiteral("start operations meetings"), QStringLiteral("start mobile development") };

// Two users of one company: A with two entries of this week, B with one of today.
FakeState twoUsers(const QDateTime& now)
{
    FakeState state = FakeState::demo();
    state.user = FakeUser { InterleavingSession::userA, QStringLiteral("Ada"), QStringLiteral("Lovelace"),
        QStringLiteral("ada@example.com"), QStringLiteral("Europe/Berlin") };
    state.otherUsers = { FakeUser { InterleavingSession::userB, QStringLiteral("Grace"), QStringLiteral("Hopper"),
        QStringLiteral("grace@example.com"), QStringLiteral("Europe/Berlin") } };
    const FakeRef acme { 101, QStringLiteral("Acme") }, globex { 102, QStringLiteral("Globex") };
    const FakeRef design { 301, QStringLiteral("Design") }, development { 302, QStringLiteral("Development") };
    const FakeRef website { 401, QStringLiteral("Website relaunch") }, mobile { 402, QStringLiteral("Mobile app") },
        warehouse { 403, QStringLiteral("Data warehouse") };
    const QString today = now.date().toString(Qt::ISODate);
    const QString yesterday = now.date().addDays(-1).toString(Qt::ISODate);
    state.entries = {
        { 1001, InterleavingSession::userA, yesterday, acme, website, design, 2.5, QStringLiteral("Wireframes"), false,
            std::nullopt, now.addDays(-1), now.addDays(-1) },
        { 1002, InterleavingSession::userA, today, globex, warehouse, development, 1.25, std::nullopt, false,
            std::nullopt, now.addSecs(-7200), now.addSecs(-7200) },
        { 1003, InterleavingSession::userB, today, acme, mobile, development, 1, std::nullopt, false, std::nullopt,
            now.addSecs(-3600), now.addSecs(-3600) },
    };
    state.oauth.issuer = serviceRoot.toString();
    state.fixedNow = now;
    return state;
}

QString userName(qint64 user)
{
    return user == InterleavingSession::userB ? QStringLiteral("B") : QStringLiteral("A");
}

QString actionName(const OpAction& action)
{
    if (action.is<OpAction::Create>())
        return QStringLiteral("create");
    if (action.is<OpAction::Update>())
        return QStringLiteral("update");
    if (action.is<OpAction::Delete>())
        return QStringLiteral("delete");
    return action.is<OpAction::Restart>() ? QStringLiteral("restart") : QStringLiteral("stop");
}

qint64 idOfPath(const QUrl& url)
{
    const QStringList path = url.path().split(u'/', Qt::SkipEmptyParts);
    return path.value(2).toLongLong();
}

// The pairs of the log sentences, on which work is done elsewhere too (with notes of its own, so
// that nothing made elsewhere is ever the twin of an entry made here).
struct Pair {
    FakeRef client, project, task;
};
const Pair elsewherePairs[] = {
    { { 101, QStringLiteral("Acme") }, { 401, QStringLiteral("Website relaunch") }, { 301, QStringLiteral("Design") } },
    { { 102, QStringLiteral("Globex") }, { 403, QStringLiteral("Data warehouse") },
        { 302, QStringLiteral("Development") } },
    { { 101, QStringLiteral("Acme") }, { 402, QStringLiteral("Mobile app") }, { 303, QStringLiteral("Meetings") } },
    { { 103, QStringLiteral("Internal") }, { 404, QStringLiteral("Operations") }, { 304, QStringLiteral("Admin") } },
};
const QString elsewhereNotes = QStringLiteral("Elsewhere");

// A fast disk for the state files when the machine has one in memory: the session saves at every step.
QTemporaryDir stateFolder()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    if (memory.isDir() && memory.isWritable())
        return QTemporaryDir(QStringLiteral("/dev/shm/quillmoor-interleaving-XXXXXX"));
    return QTemporaryDir();
}

// The saved form with the time of saving left out, as a file read back gives it.
QByteArray savedForm(PersistedState state)
{
    state.savedAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    return state.toJson();
}

} // namespace

// The real state file, and what the model saved last through it.
class InterleavingSession::RecordingStore final : public StateStore {
public:
    RecordingStore(const QString& path, Clock clock, std::optional<PersistedState> savedBefore)
        : m_file(path, std::move(clock))
        , m_saved(std::move(savedBefore))
    {
    }

    std::optional<PersistedState> load() override { return m_file.load(); }
    std::optional<SaveFailure> save(const PersistedState& state) override
    {
        std::optional<SaveFailure> failure = m_file.save(state);
        if (!failure)
            m_saved = state;
        return failure;
    }
    void clear() override
    {
        m_file.clear();
        m_saved.reset();
    }

    const std::optional<PersistedState>& saved() const { return m_saved; }

private:
    FileStateStore m_file;
    std::optional<PersistedState> m_saved;
};

InterleavingSession::InterleavingSession(int pageSize, qint64 clockOffset)
    : m_service(twoUsers(m_services.clock.now()))
    , m_transport(std::make_shared<InterleavingTransport>(m_service, m_services.clock.clock()))
    , m_folder(stateFolder())
    , m_clockOffset(clockOffset)
{
    m_service.withState([&](FakeState& state) {
        state.entriesPageSize = pageSize;
        state.clockOffsetSeconds = clockOffset;
    });
    if (pageSize != 2000)
        m_schedule.append(QStringLiteral("pages %1").arg(pageSize));
    if (clockOffset != 0)
        m_schedule.append(QStringLiteral("clock %1").arg(clockOffset));
    m_transport->onDelivering([this](const HTTPRequest& request, const QString& label, const FakeUser* caller) {
        delivering(request, label, caller);
    });
    m_transport->onSending([this](const HTTPRequest&, const QString& label) { sending(label); });
    m_store = std::make_shared<RecordingStore>(
        m_folder.filePath(QStringLiteral("state.json")), m_services.clock.clock(), std::nullopt);
}

InterleavingSession::~InterleavingSession()
{
    m_model.reset();
    // Sends still waiting end now; what they resume must run before the services go.
    m_transport.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

const std::optional<PersistedState>& InterleavingSession::saved() const
{
    return m_store->saved();
}

void InterleavingSession::launch()
{
    AppDependencies d = m_services.dependencies(true);
    d.config.issuer = serviceRoot;
    d.transport = m_transport;
    d.stateStore = m_store;
    // Backoffs drawn the same way every time, so that a schedule plays the same again.
    d.random = [draws = std::make_shared<std::mt19937_64>(1)] { return double((*draws)() >> 11) * 0x1.0p-53; };
    m_model = std::make_unique<AppModel>(d, m_notifier);
    const auto count = [this] { ++m_activity; };
    for (auto signal : { &AppModel::entriesChanged, &AppModel::outboxChanged, &AppModel::syncStatusDidChange,
             &AppModel::catalogChanged, &AppModel::profileChanged, &AppModel::bannerChanged })
        QObject::connect(m_model.get(), signal, m_model.get(), count);
    m_phase = AppModel::Phase::Loading;
    QObject::connect(m_model.get(), &AppModel::phaseChanged, m_model.get(), [this] {
        ++m_activity;
        ++m_phaseChanges;
        if (m_phase == AppModel::Phase::SigningIn && m_model->phase() == AppModel::Phase::Ready)
            ++m_signIns;
        // A new sign-in, a new run, or none: what the model read of the service before no longer
        // counts (a run goes on with what its state file holds, which need not keep a merge that
        // its refresh failed to finish).
        m_phase = m_model->phase();
        m_readWhole = 0;
        m_shown.clear();
        // A sign-out forgets the local data, unsent changes and keys included: what the user
        // discarded without the service hearing of it comes back with the next sign-in.
        if (m_phase == AppModel::Phase::SignedOut && m_model->entries().isEmpty() && m_model->outbox().isEmpty()) {
            m_discardedKeys.clear();
            m_discardedIds.clear();
            m_keyOfId.clear();
            m_createdIds.clear();
            // What is still on its way belongs to the data just forgotten too.
            for (const InterleavingTransport::Held& held : m_transport->held())
                m_forgottenRequests.append(held.request);
            // Changes of every account that waited here are gone, and nothing is stopped on the
            // service: what runs there is unknown here until a sign-in reads it.
            m_lastStart.clear();
        }
    });
    m_model->start();
    quiesce();
    browseIfAsked();
}

void InterleavingSession::begin()
{
    launch();
    run(QStringLiteral("sign-in A"));
    run(QStringLiteral("drain"));
}

// The process is killed and started again ("relaunch") on the same state files: the requests on their way die
// with it (what the service carried out stays), and the state file is all the new run knows.
void InterleavingSession::restart()
{
    const std::optional<PersistedState> before = m_store->saved();
    m_model.reset();
    m_transport->abandonAll();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    m_killedStores.append(m_store);
    m_store = std::make_shared<RecordingStore>(
        m_folder.filePath(QStringLiteral("state.json")), m_services.clock.clock(), before);
    const std::optional<PersistedState> loaded = m_store->load();
    if (before && (!loaded || savedForm(*loaded) != savedForm(*before)))
        m_seen.append({ QStringLiteral("saved state reloads"),
            QStringLiteral("the state file read at the restart differs from what was saved last") });
    ++m_phaseChanges;
    launch();
}

void InterleavingSession::quiesce()
{
    const auto activity = [this] { return m_activity + m_transport->sendCount() + quint64(m_services.opened->size()); };
    for (int quiet = 0, rounds = 0; quiet < 3 && rounds < 5000; ++rounds) {
        const quint64 before = activity();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        quiet = activity() == before ? quiet + 1 : 0;
    }
}

// The user's browser: the service approves the sign-in page at once for the user signing in, and
// the redirect reaches the app as the relay would hand it over.
void InterleavingSession::browseIfAsked()
{
    while (m_browsed < m_services.opened->size()) {
        const QUrl page = m_services.opened->at(m_browsed++);
        if (!page.path().endsWith(QStringLiteral("oauth/authorize")))
            continue;
        m_service.withState([&](FakeState& state) { state.oauth.browserUserId = m_signingInAs; });
        HTTPRequest request;
        request.url = page;
        const HTTPResponse answer = m_transport->answerAtOnce(request);
        m_model->webAuth().deliver(QUrl(answer.header(QStringLiteral("location")).value_or(QString())));
        quiesce();
    }
}

// After every step: who owns what the model shows, keys that stay, and the promises that hold at
// every moment, not only at rest.
void InterleavingSession::afterStep(const QString& command)
{
    if (m_model->phase() == AppModel::Phase::Ready && m_user != m_signingInAs) {
        m_user = m_signingInAs;
        // The entries another account leaves behind come back with its next refresh, under keys of
        // their own: which were made here is no longer known.
        m_createdIds.clear();
    }
    QSet<QString> keys;
    QSet<qint64> ids;
    // Each broken promise once, at the step that broke it.
    const auto once = [this](const QString& invariant, const QString& detail) {
        const QString step = QStringLiteral(" (after step %1)").arg(m_schedule.size());
        const bool known = std::any_of(m_seen.cbegin(), m_seen.cend(),
            [&](const Violation& v) { return v.invariant == invariant && v.detail.startsWith(detail + u' '); });
        if (!known)
            m_seen.append({ invariant, detail + step });
    };
    for (const LocalEntry& entry : m_model->entries()) {
        if (keys.contains(entry.key))
            once(QStringLiteral("one key, one id"), QStringLiteral("two entries have the key %1").arg(entry.key));
        keys.insert(entry.key);
        // A discarded entry comes back under its key, or under the service's own key. (Two alike
        // whose answers were lost may trade the entries the service made: one taken by another
        // entry made here is that entry's.)
        // (An entry alike made elsewhere within the window of a create whose answer was lost may be
        // taken for it, and the discard then goes to that one.)
        if (m_discardedKeys.contains(entry.key)
            || (m_discardedIds.contains(entry.id) && entry.key == LocalEntry::serverKey(entry.id)
                && !twinMayBeTaken(entry.id)))
            once(QStringLiteral("discarded stays gone"),
                QStringLiteral("the discarded entry %1 (%2) is back").arg(entry.id).arg(entry.key));
        if (!m_owner.contains(entry.key))
            m_owner.insert(entry.key, m_user);
        if (entry.id < 0 && !m_madeUnder.contains(entry.key))
            m_madeUnder.insert(entry.key, m_signIns);
        if (entry.id <= 0)
            continue;
        if (ids.contains(entry.id))
            once(QStringLiteral("one key, one id"), QStringLiteral("two entries have the id %1").arg(entry.id));
        ids.insert(entry.id);
        if (m_model->phase() == AppModel::Phase::Ready)
            m_shown.insert(entry.id);
        const auto known = m_keyOfId.constFind(entry.id);
        if (known == m_keyOfId.constEnd()) {
            m_keyOfId.insert(entry.id, entry.key);
        } else if (*known != entry.key) {
            m_seen.append({ QStringLiteral("keys stable"),
                QStringLiteral("entry %1 changed its key from %2 to %3").arg(entry.id).arg(*known, entry.key) });
            m_keyOfId.insert(entry.id, entry.key);
        }
    }
    if (m_naming == m_signIns && m_model->phase() == AppModel::Phase::Ready)
        m_named.insert(m_signIns);
    m_naming.reset();
    Q_UNUSED(command);
}

void InterleavingSession::noteLastStart(const QString& command, const std::optional<LocalEntry>& runningBefore)
{
    static const QStringList actions { QStringLiteral("start"), QStringLiteral("qstart"), QStringLiteral("restart"),
        QStringLiteral("drop-away"), QStringLiteral("stop"), QStringLiteral("discard"), QStringLiteral("undo"),
        QStringLiteral("log") };
    if (!actions.contains(command))
        return;
    const std::optional<LocalEntry> running = m_model->running();
    // The user stopped, threw away or replaced the timer its owner started last: none of theirs runs.
    if (runningBefore && !(running && running->key == runningBefore->key)) {
        const qint64 owner = m_owner.value(runningBefore->key, m_user);
        const std::optional<LastStart> last = m_lastStart.value(owner);
        if (last && (last->key == runningBefore->key || last->elsewhere == runningBefore->id))
            m_lastStart.insert(owner, LastStart {});
    }
    if (running && (!runningBefore || runningBefore->key != running->key))
        m_lastStart.insert(m_owner.value(running->key, m_user), LastStart { running->key, std::nullopt, 0 });
}

void InterleavingSession::delivering(const HTTPRequest& request, const QString& label, const FakeUser* caller)
{
    static const QStringList writes { QStringLiteral("create"), QStringLiteral("update"), QStringLiteral("delete"),
        QStringLiteral("restart"), QStringLiteral("stop") };
    ++m_moment;
    if (label == u"list" && QUrlQuery(request.url).queryItemValue(QStringLiteral("page")) == u"1") {
        m_listRead = m_moment;
        m_listShifted = false;
        m_phaseChangesAtList = m_phaseChanges;
    }
    m_sendingKey.reset();
    if (!writes.contains(label))
        return;
    m_listShifted = true;
    m_sendingKey = sendingKey();
    if (!m_sendingKey)
        return;
    const qint64 owner = m_owner.value(*m_sendingKey, 0);
    if (owner != 0 && caller && caller->id != owner) {
        m_seen.append({ QStringLiteral("right account"),
            QStringLiteral("%1 %2 of %3 (made by user %4) went out as user %5")
                .arg(QString::fromLatin1(request.method), request.url.path(), *m_sendingKey, userName(owner),
                    userName(caller->id)) });
    }
}

std::optional<QString> InterleavingSession::sendingKey() const
{
    const std::optional<qint64> id = m_model ? m_model->sync().sendingEntryId() : std::nullopt;
    if (!id)
        return std::nullopt;
    for (const LocalEntry& entry : m_model->entries()) {
        if (entry.id == *id)
            return entry.key;
    }
    if (m_keyOfId.contains(*id))
        return m_keyOfId.value(*id);
    // A create whose entry was discarded while it was on its way: the key is gone from the list.
    for (const Op& op : m_model->outbox()) {
        if (const auto* create = op.action.as<OpAction::Create>(); create && op.entryId == *id)
            return create->key;
    }
    return std::nullopt;
}

void InterleavingSession::sending(const QString& label)
{
    if (label != u"create")
        return;
    if (const std::optional<QString> key = sendingKey())
        m_createSends[*key].append(m_services.clock.now());
}

void InterleavingSession::release(const QString& label, Fate fate)
{
    const QList<InterleavingTransport::Held> held = m_transport->held();
    const auto found = std::find_if(held.cbegin(), held.cend(), [&](const auto& h) { return h.label == label; });
    // A fixed app may not send what a scripted order once released: nothing happens then.
    if (found == held.cend())
        return;
    const HTTPRequest request = found->request;
    const bool servedBefore = found->served.has_value();
    // Without a network nothing reaches the service, nor comes back from it.
    if (!m_online && fate != Fate::ServerError && fate != Fate::RateLimited)
        fate = Fate::Drop;
    if (label == u"create" && !servedBefore && (fate == Fate::LoseRequest || fate == Fate::GatewayTimeout)) {
        if (const std::optional<QString> key = sendingKey())
            m_lostRequests.insert(*key);
    }
    const FakeAnswer answer = m_transport->release(found - held.cbegin(), fate);
    const bool accepted = answer.status >= 200 && answer.status <= 299;
    if (label == u"me" && fate == Fate::Answer && accepted && m_model->phase() == AppModel::Phase::Ready
        && !m_model->isSigningOut())
        m_naming = m_signIns;
    // The list read whole, with no write of ours landing between its pages: what it saw is merged
    // when the running entries come.
    if (label == u"running" && fate == Fate::Answer && accepted && m_listRead && !m_listShifted
        && m_phaseChanges == m_phaseChangesAtList && m_model->phase() == AppModel::Phase::Ready
        && !m_model->isSigningOut())
        m_readWhole = std::max(m_readWhole, *m_listRead);
    // A write the sign-out forgot lands as one made elsewhere would: the model hears of it from the
    // next whole read.
    if (!servedBefore && accepted && m_forgottenRequests.contains(request) && label != u"create")
        m_touchedElsewhere.insert(idOfPath(request.url), m_moment);
    if (servedBefore || !accepted || m_forgottenRequests.contains(request))
        return;
    const QJsonObject body = QJsonDocument::fromJson(answer.body).object();
    if (label == u"create") {
        const qint64 id = qint64(body.value(QStringLiteral("id")).toDouble());
        m_createdIds.insert(id);
        m_introduced.insert(id, m_moment);
        m_lastTimerWrite.insert(id, body.value(QStringLiteral("is_running")).toBool());
        if (m_sendingKey) {
            m_createdFor.insert(*m_sendingKey, id);
            if (m_discardedKeys.contains(*m_sendingKey))
                m_discardedIds.insert(id);
        }
    } else if (label == u"delete") {
        m_deletedIds.insert(idOfPath(request.url));
    } else if (label == u"stop" || label == u"restart") {
        m_lastTimerWrite.insert(idOfPath(request.url), label == u"restart");
    }
}

QList<LocalEntry> InterleavingSession::stoppedEntries() const
{
    QList<LocalEntry> out;
    for (const LocalEntry& entry : m_model->entries()) {
        if (!entry.isRunning())
            out.append(entry);
    }
    return out;
}

// Work done on another device of the signed-in user: a timer started there (the service stops the
// one that ran), or an entry logged there.
void InterleavingSession::elsewhere(const QString& command, int n)
{
    const qint64 user = m_user == 0 ? userA : m_user;
    const QString today = LocalDate::today(m_services.timeZone(), m_services.clock.now());
    const Pair& pair = elsewherePairs[n % std::size(elsewherePairs)];
    const bool start = command == u"elsewhere-start";
    const quint64 moment = ++m_moment;
    const qint64 id = m_service.withState([&](FakeState& state) {
        // Made by the service, in its own time.
        state.fixedNow = m_services.clock.now();
        const QDateTime now = state.now();
        if (start) {
            for (FakeEntry& e : state.entries) {
                if (e.userId == user && e.isRunning()) {
                    e.hoursBeforeRun = e.hoursAt(now);
                    e.timerStartedAt.reset();
                    e.updatedAt = now;
                    m_touchedElsewhere.insert(e.id, moment);
                }
            }
        }
        const qint64 made = state.newId();
        state.entries.append({ made, user, today, pair.client, pair.project, pair.task, start ? 0 : 0.5, elsewhereNotes,
            false, start ? std::optional(now) : std::nullopt, now, now });
        return made;
    });
    m_introduced.insert(id, moment);
    m_touchedElsewhere.insert(id, moment);
    // A start made here and still queued reaches the service after this one and stops it there
    // (even one stopped here since, whose stop follows it): which timer runs in the end is left to
    // the race.
    const bool startQueued
        = user == m_user && std::any_of(m_model->outbox().cbegin(), m_model->outbox().cend(), [&](const Op& op) {
              const auto* create = op.action.as<OpAction::Create>();
              return (create && create->running) || op.action.is<OpAction::Restart>();
          });
    if (start)
        m_startedElsewhere.insert(id);
    if (start)
        m_lastStart.insert(user, startQueued ? std::nullopt : std::optional(LastStart { std::nullopt, id, moment }));
}

// An entry logged elsewhere just like the newest one made here: the same work, day, notes and time.
void InterleavingSession::twinElsewhere()
{
    const auto made = std::find_if(m_model->entries().cbegin(), m_model->entries().cend(),
        [](const LocalEntry& e) { return e.id < 0 && !e.isRunning(); });
    if (made == m_model->entries().cend())
        return;
    const qint64 user = m_user == 0 ? userA : m_user;
    const quint64 moment = ++m_moment;
    const qint64 id = m_service.withState([&](FakeState& state) {
        state.fixedNow = m_services.clock.now();
        const QDateTime now = state.now();
        const qint64 twin = state.newId();
        state.entries.append({ twin, user, made->spentDate, { made->clientId, made->clientName },
            { made->projectId, made->projectName }, { made->taskId, made->taskName }, double(made->seconds) / 3600,
            made->notes.isEmpty() ? std::nullopt : std::optional(made->notes), false, std::nullopt, now, now });
        return twin;
    });
    m_introduced.insert(id, moment);
    m_touchedElsewhere.insert(id, moment);
    m_twins[made->key].append(Twin { id, m_services.clock.now() });
}

// Entries the user logged before the session, on earlier days of the refresh's window.
void InterleavingSession::addHistory(int count)
{
    const qint64 user = m_user == 0 ? userA : m_user;
    const QDateTime now = m_services.clock.now();
    m_service.withState([&](FakeState& state) {
        for (int i = 0; i < count; ++i) {
            const Pair& pair = elsewherePairs[i % std::size(elsewherePairs)];
            const QDateTime at = now.addDays(-2 - i % 12);
            const qint64 made = state.newId();
            state.entries.append({ made, user, at.date().toString(Qt::ISODate), pair.client, pair.project, pair.task,
                0.25, QStringLiteral("Earlier work %1").arg(i), false, std::nullopt, at, at });
            m_introduced.insert(made, 0);
        }
    });
}

void InterleavingSession::run(const QString& step)
{
    m_schedule.append(step);
    const QStringList words = step.split(u' ', Qt::SkipEmptyParts);
    const QString command = words.value(0);
    const int n = words.value(1).toInt();
    AppModel& model = *m_model;
    const std::optional<LocalEntry> runningBefore = model.running();
    if (command == u"sign-in") {
        m_signingInAs = words.value(1) == u"B" ? userB : userA;
        if (model.phase() == AppModel::Phase::SignedOut)
            model.signIn();
    } else if (command == u"sign-out") {
        if (model.phase() == AppModel::Phase::Ready)
            model.signOut();
    } else if (command == u"relaunch") {
        restart();
    } else if (command == u"start") {
        const QList<PairOption> options = model.pickerOptions();
        if (!options.isEmpty())
            model.startTimer(options[n % options.size()], QString());
    } else if (command == u"stop") {
        model.stopTimer();
    } else if (command == u"restart") {
        const QList<LocalEntry> stopped = stoppedEntries();
        if (!stopped.isEmpty())
            model.restart(stopped[n % stopped.size()]);
    } else if (command == u"log" || command == u"qstart") {
        const QStringList& sentences = command == u"log" ? logSentences : startSentences;
        model.setQuickAddText(sentences[n % sentences.size()]);
        model.submitQuickAdd();
        model.setQuickAddText(QString());
    } else if (command == u"discard" || command == u"undo") {
        const QList<LocalEntry> entries = model.entries();
        std::optional<QString> key;
        if (command == u"discard" && !entries.isEmpty())
            key = entries[n % entries.size()].key;
        else if (command == u"undo" && model.banner() && model.banner()->undoEntryKey)
            key = model.banner()->undoEntryKey;
        for (const LocalEntry& entry : entries) {
            if (key && entry.key == *key) {
                m_discardedKeys.insert(entry.key);
                if (entry.id > 0)
                    m_discardedIds.insert(entry.id);
                // Made by the service already, its answer still on the way.
                if (m_createdFor.contains(entry.key))
                    m_discardedIds.insert(m_createdFor.value(entry.key));
            }
        }
        if (command == u"discard" && key)
            model.discard(entries[n % entries.size()]);
        else if (key)
            model.undo(*model.banner());
    } else if (command == u"refresh") {
        model.appeared();
    } else if (command == u"wait") {
        m_services.scheduler->advance(std::chrono::seconds(n));
        // No request outlives the transport's deadline.
        m_transport->expire(m_services.clock.now().addSecs(-60));
    } else if (command == u"offline" || command == u"online") {
        m_online = command == u"online";
        m_services.reachability->report(m_online);
    } else if (command == u"away") {
        // The computer sleeps for a quarter of an hour.
        m_services.sleepEvents->sleep();
        m_services.scheduler->advance(900s);
        m_transport->expire(m_services.clock.now().addSecs(-60));
        m_services.sleepEvents->wake();
    } else if (command == u"keep-away" || command == u"drop-away") {
        if (model.pendingIdle())
            model.resolveIdle(command == u"drop-away");
    } else if (command == u"end-sign-in") {
        // The service forgets every token of the signed-in user, as when the sign-in is revoked elsewhere.
        const qint64 user = m_user;
        m_service.withState([user](FakeState& state) {
            const auto owns = [&](qint64 tokenUser) { return tokenUser == user || (tokenUser == 0 && user == userA); };
            for (auto it = state.accessTokens.begin(); it != state.accessTokens.end();)
                it = owns(it->userId) ? state.accessTokens.erase(it) : std::next(it);
            for (auto it = state.oauth.refreshTokens.begin(); it != state.oauth.refreshTokens.end();)
                it = owns(it->userId) ? state.oauth.refreshTokens.erase(it) : std::next(it);
        });
    } else if (command == u"elsewhere-start" || command == u"elsewhere-log") {
        elsewhere(command, n);
    } else if (command == u"elsewhere-twin") {
        twinElsewhere();
    } else if (command == u"pages") {
        m_service.withState([n](FakeState& state) { state.entriesPageSize = n; });
    } else if (command == u"history") {
        addHistory(n);
    } else if (command == u"release") {
        const std::optional<Fate> fate = InterleavingTransport::fateNamed(words.value(2));
        if (!fate) {
            ADD_FAILURE() << "unknown fate in \"" << step.toStdString() << '"';
            return;
        }
        release(words.value(1), *fate);
    } else if (command == u"drain") {
        quiesce();
        while (!m_transport->held().isEmpty()) {
            release(m_transport->held().first().label, Fate::Answer);
            quiesce();
            browseIfAsked();
            afterStep(command);
        }
    } else {
        ADD_FAILURE() << "unknown step \"" << step.toStdString() << '"';
        return;
    }
    quiesce();
    browseIfAsked();
    afterStep(command);
    noteLastStart(command, runningBefore);
    if (qEnvironmentVariableIsSet("QUILLMOOR_INTERLEAVING_TRACE"))
        std::printf("%-28s %s\n", qPrintable(step), qPrintable(trace()));
}

// One line on the model, its queue and the service after a step, for reading a schedule.
QString InterleavingSession::trace() const
{
    QStringList model;
    for (const LocalEntry& e : m_model->entries())
        model.append(QStringLiteral("%1%2").arg(e.id).arg(e.isRunning() ? QStringLiteral("*") : QString()));
    QStringList queue;
    for (const Op& op : m_model->outbox())
        queue.append(QStringLiteral("%1:%2%3%4")
                         .arg(actionName(op.action))
                         .arg(op.entryId)
                         .arg(op.inflight ? QStringLiteral("^") : QString())
                         .arg(op.isUnanswered() ? QStringLiteral("?") : QString()));
    QStringList served;
    for (const FakeEntry& e : servedTo(m_user))
        served.append(QStringLiteral("%1%2").arg(e.id).arg(e.isRunning() ? QStringLiteral("*") : QString()));
    return QStringLiteral("model [%1] queue [%2] service [%3]")
        .arg(model.join(u' '), queue.join(u' '), served.join(u' '));
}

QString InterleavingSession::randomStep(std::mt19937_64& random) const
{
    const auto pick = [&](quint64 n) { return int(random() % n); };
    const QList<InterleavingTransport::Held> held = m_transport->held();
    if (!held.isEmpty() && pick(100) < 45) {
        const InterleavingTransport::Held& chosen = held[pick(quint64(held.size()))];
        const int roll = pick(100);
        Fate fate = Fate::Answer;
        if (chosen.served)
            fate = roll < 80 ? Fate::Answer : roll < 92 ? Fate::LoseAnswer : Fate::BadGateway;
        else if (roll >= 58 && roll < 66)
            fate = Fate::Serve;
        else if (roll >= 66 && roll < 74)
            fate = Fate::Drop;
        else if (roll >= 74 && roll < 79)
            fate = Fate::ServerError;
        else if (roll >= 79 && roll < 84)
            fate = Fate::RateLimited;
        else if (roll >= 84 && roll < 89)
            fate = Fate::LoseRequest;
        else if (roll >= 89 && roll < 95)
            fate = Fate::LoseAnswer;
        else if (roll >= 95)
            fate = roll < 98 ? Fate::BadGateway : Fate::GatewayTimeout;
        return QStringLiteral("release %1 %2").arg(chosen.label, InterleavingTransport::fateName(fate));
    }
    const bool signedOut = m_model->phase() == AppModel::Phase::SignedOut;
    if (signedOut && pick(3) == 0)
        return pick(2) == 0 ? QStringLiteral("sign-in A") : QStringLiteral("sign-in B");
    static const QList<QPair<const char*, int>> weighted { { "start", 8 }, { "stop", 7 }, { "restart", 5 },
        { "log", 5 }, { "qstart", 4 }, { "discard", 4 }, { "undo", 2 }, { "refresh", 8 }, { "wait", 9 },
        { "network", 6 }, { "end-sign-in", 1 }, { "away", 2 }, { "answer-away", 2 }, { "relaunch", 2 },
        { "sign-out", 1 }, { "elsewhere-start", 1 }, { "elsewhere-log", 1 }, { "elsewhere-twin", 1 } };
    int total = 0;
    for (const auto& [name, weight] : weighted)
        total += weight;
    int roll = pick(quint64(total));
    QString chosen;
    for (const auto& [name, weight] : weighted) {
        if (roll < weight) {
            chosen = QString::fromLatin1(name);
            break;
        }
        roll -= weight;
    }
    if (chosen == u"wait") {
        static const int seconds[] = { 1, 3, 10, 30, 70, 300 };
        return QStringLiteral("wait %1").arg(seconds[pick(6)]);
    }
    if (chosen == u"network")
        return m_online ? QStringLiteral("offline") : QStringLiteral("online");
    if (chosen == u"answer-away")
        return pick(2) == 0 ? QStringLiteral("keep-away") : QStringLiteral("drop-away");
    if (chosen == u"start" || chosen == u"restart" || chosen == u"log" || chosen == u"qstart" || chosen == u"discard"
        || chosen == u"elsewhere-start" || chosen == u"elsewhere-log")
        return QStringLiteral("%1 %2").arg(chosen).arg(pick(16));
    return chosen;
}

bool InterleavingSession::releaseAllowed(Stage stage)
{
    // Before the healing refresh, no list of the service is read whole: the merge waits.
    static const QStringList reads { QStringLiteral("company"), QStringLiteral("list"), QStringLiteral("running"),
        QStringLiteral("assignments") };
    for (const InterleavingTransport::Held& held : m_transport->held()) {
        if (stage == Stage::AfterRefresh || !reads.contains(held.label)) {
            run(QStringLiteral("release %1 answer").arg(held.label));
            return true;
        }
    }
    return false;
}

void InterleavingSession::settle()
{
    if (!m_online)
        run(QStringLiteral("online"));
    for (const Stage stage : { Stage::BeforeRefresh, Stage::AfterRefresh }) {
        // When nothing moves by itself, the user opens the popover once before the first check: a
        // queue that waits for the service to name the user goes then, while no list is read yet.
        // After the changes are through, the app's own timed refresh runs once, as it would within
        // minutes: it brings in what a failed refresh left out.
        bool refreshed = false;
        const auto letTimedRefreshRun = [&] {
            if (refreshed)
                return false;
            refreshed = true;
            run(stage == Stage::BeforeRefresh ? QStringLiteral("refresh")
                                              : QStringLiteral("wait %1").arg(AppModel::refreshInterval.count()));
            return true;
        };
        for (int round = 0; round < 300; ++round) {
            if (releaseAllowed(stage))
                continue;
            if (m_model->phase() == AppModel::Phase::SignedOut) {
                // The sign-in ended: the same user signs in again, as they would.
                run(QStringLiteral("sign-in %1").arg(userName(m_user)));
                if (m_model->phase() == AppModel::Phase::SignedOut && !releaseAllowed(stage))
                    break;
                continue;
            }
            if (m_model->phase() != AppModel::Phase::Ready)
                break;
            if (m_model->outbox().isEmpty()) {
                if (letTimedRefreshRun())
                    continue;
                break;
            }
            // Just long enough for the next backed-off operation; a longer wait would let the timed
            // refresh mend what the session got wrong. Operations due already wait behind it, or for
            // nothing: one second shows which.
            const QDateTime now = m_services.clock.now();
            std::optional<QDateTime> due;
            for (const Op& op : m_model->outbox()) {
                if (!op.inflight && op.notBefore > now && (!due || op.notBefore < *due))
                    due = op.notBefore;
            }
            const qint64 seconds = due ? std::max<qint64>(1, (now.msecsTo(*due) + 999) / 1000) : 1;
            const quint64 before = m_transport->sendCount();
            run(QStringLiteral("wait %1").arg(seconds));
            // Whatever is held now is what the stage does not let through.
            if (!due && m_transport->sendCount() == before) {
                if (letTimedRefreshRun())
                    continue;
                break; // due operations that nothing sends: reported by check()
            }
        }
        if (qEnvironmentVariableIsSet("QUILLMOOR_INTERLEAVING_TRACE"))
            std::printf("-- checked %s\n", stage == Stage::BeforeRefresh ? "before the refresh" : "after it");
        check(stage);
    }
}

QList<FakeEntry> InterleavingSession::servedTo(qint64 user) const
{
    const QDateTime now = m_services.clock.now();
    const QString today = LocalDate::today(m_services.timeZone(), now);
    const QString from = LocalDate::addDays(today, -14);
    const QString to = LocalDate::addDays(today, 1);
    return const_cast<FakeService&>(m_service).withState([&](FakeState& state) {
        QList<FakeEntry> mine;
        for (const FakeEntry& e : std::as_const(state.entries)) {
            if (e.userId == user && ((e.spentDate >= from && e.spentDate <= to) || e.isRunning()))
                mine.append(e);
        }
        return mine;
    });
}

void InterleavingSession::check(Stage stage)
{
    const bool before = stage == Stage::BeforeRefresh;
    const QString when = before ? QStringLiteral("before the refresh: ") : QString();
    const auto broken = [&](const QString& invariant, const QString& detail) {
        m_seen.append({ invariant, when + detail });
    };
    const AppModel& model = *m_model;
    if (model.phase() != AppModel::Phase::Ready) {
        broken(QStringLiteral("settled"), QStringLiteral("not signed in after settling"));
        return;
    }
    if (!before && model.syncStatus() == SyncStatus::Offline)
        broken(QStringLiteral("not offline"), QStringLiteral("the status says Offline while the service answers"));

    const qsizetype running = std::count_if(
        model.entries().cbegin(), model.entries().cend(), [](const LocalEntry& e) { return e.isRunning(); });
    if (running > 1)
        broken(QStringLiteral("one running"), QStringLiteral("%1 entries run in the model").arg(running));

    // Every change made here is on disk. A refresh saves what it merged once it has read the
    // catalog too, which waits before the refresh: only the changes are held to it then.
    const std::optional<PersistedState>& stored = m_store->saved();
    const bool entriesAgree = stored
        && (before ? std::all_of(model.entries().cbegin(), model.entries().cend(),
                [&](const LocalEntry& entry) { return entry.id > 0 || stored->entries.contains(entry); })
                   : stored->entries == model.entries());
    if (!stored || !entriesAgree || stored->queue != model.outbox())
        broken(QStringLiteral("agree"), QStringLiteral("the state file differs from the model"));

    const SyncEngine& engine = model.sync();
    const QString engineState
        = QStringLiteral("%1, %2, %3 at %4")
              .arg(engine.isDraining() ? QStringLiteral("draining") : QStringLiteral("idle"),
                  engine.hasWake() ? QStringLiteral("wake armed") : QStringLiteral("no wake"),
                  engine.isSignedOut() ? QStringLiteral("signed out") : QStringLiteral("signed in"),
                  m_services.clock.now().toString(Qt::ISODate));
    for (const Op& op : model.outbox()) {
        const auto entry = std::find_if(
            model.entries().cbegin(), model.entries().cend(), [&](const LocalEntry& e) { return e.id == op.entryId; });
        const qint64 owner = entry == model.entries().cend() ? m_user : m_owner.value(entry->key, m_user);
        if (owner == m_user)
            broken(QStringLiteral("agree"),
                QStringLiteral("%1 of entry %2 was never sent (%3, %4 attempts, due %5; the engine %6)")
                    .arg(actionName(op.action))
                    .arg(op.entryId)
                    .arg(op.inflight ? QStringLiteral("in flight") : QStringLiteral("waiting"))
                    .arg(op.attempts)
                    .arg(op.notBefore.toString(Qt::ISODate))
                    .arg(engineState));
    }

    // Kept for no known account only what was made under a sign-in whose user the service never named.
    if (stored) {
        for (const PersistedState::SetAside& aside : stored->setAside) {
            for (const LocalEntry& entry : aside.entries) {
                if (aside.owner.userId == 0 && m_madeUnder.contains(entry.key)
                    && m_named.contains(m_madeUnder.value(entry.key)))
                    broken(QStringLiteral("kept for nobody"),
                        QStringLiteral("%1, made under a sign-in whose user the service named, is kept for no account")
                            .arg(entry.key));
            }
        }
    }

    // Entry by entry, for the signed-in user, over the refresh's window and the running entries.
    // Before the refresh, the model need know only what it has read of the service since this
    // sign-in began and what it made or was shown itself; changes made elsewhere since it last read
    // the service whole are left to the refresh.
    const QDateTime now = m_services.clock.now();
    const QString today = LocalDate::today(m_services.timeZone(), now);
    const QString from = LocalDate::addDays(today, -14);
    const QString to = LocalDate::addDays(today, 1);
    const qint64 user = m_user;
    const QList<FakeEntry> served = servedTo(user);
    const auto readSince = [&](const QHash<qint64, quint64>& moments, qint64 id) {
        return !moments.contains(id) || (m_readWhole > 0 && moments.value(id) < m_readWhole);
    };
    QHash<qint64, const LocalEntry*> shown;
    for (const LocalEntry& entry : model.entries()) {
        if (m_owner.value(entry.key, user) != user)
            continue;
        if (entry.id <= 0) {
            broken(QStringLiteral("agree"), QStringLiteral("%1 never reached the service").arg(entry.key));
            continue;
        }
        if ((entry.spentDate >= from && entry.spentDate <= to) || entry.isRunning())
            shown.insert(entry.id, &entry);
    }
    QSet<qint64> servedIds;
    for (const FakeEntry& e : served) {
        servedIds.insert(e.id);
        const LocalEntry* local = shown.value(e.id);
        if (!local) {
            const bool elsewhereKey = std::any_of(
                model.entries().cbegin(), model.entries().cend(), [&](const LocalEntry& l) { return l.id == e.id; });
            if (elsewhereKey)
                continue; // another user's key: reported as a request under the wrong account
            const bool known = m_shown.contains(e.id) || (m_readWhole > 0 && m_introduced.value(e.id, 0) < m_readWhole);
            if (before && !known)
                continue;
            if (m_createdIds.contains(e.id))
                broken(QStringLiteral("nothing undone"),
                    QStringLiteral("entry %1, created by the service, is gone from the model").arg(e.id));
            else
                broken(QStringLiteral("agree"),
                    QStringLiteral("entry %1 of the service is missing in the model").arg(e.id));
            continue;
        }
        if (before && !readSince(m_touchedElsewhere, e.id))
            continue;
        const QString who = QStringLiteral("entry %1 (%2)").arg(e.id).arg(local->key);
        // An entry this app made shows under a key of its own only when a create went out twice
        // for one entry (two alike made at once may trade keys: each still has one).
        if (!before && m_createdIds.contains(e.id) && local->key == LocalEntry::serverKey(e.id)
            && !twinMayBeTaken(e.id))
            broken(QStringLiteral("created once"),
                QStringLiteral("%1, made for this app, belongs to no entry made here").arg(who));
        if (local->isRunning() != e.isRunning()) {
            const bool written = m_lastTimerWrite.contains(e.id) && m_lastTimerWrite.value(e.id) == e.isRunning();
            broken(written ? QStringLiteral("nothing undone") : QStringLiteral("agree"),
                QStringLiteral("%1 runs %2 in the model and %3 on the service")
                    .arg(who, local->isRunning() ? QStringLiteral("yes") : QStringLiteral("no"),
                        e.isRunning() ? QStringLiteral("yes") : QStringLiteral("no")));
            continue;
        }
        if (local->projectId != e.project.id || local->taskId != e.task.id
            || local->notes != e.notes.value_or(QString()))
            broken(QStringLiteral("agree"), QStringLiteral("%1 differs in project, task or notes").arg(who));
        if (e.isRunning()) {
            const QDateTime virtualStart
                = e.timerStartedAt->addMSecs(-qint64(std::llround(e.hoursBeforeRun * 3'600'000)));
            // The service dates the start by its own clock; the model keeps it in ours.
            if (std::abs(local->runningSince->msecsTo(virtualStart.addSecs(-m_clockOffset))) > 61'000)
                broken(QStringLiteral("agree"),
                    QStringLiteral("%1 started at %2 in the model and %3 on the service")
                        .arg(who, local->runningSince->toString(Qt::ISODate), virtualStart.toString(Qt::ISODate)));
        } else if (std::abs(double(local->seconds) - e.hoursAt(now) * 3600) > 37) {
            broken(QStringLiteral("agree"),
                QStringLiteral("%1 has %2 s in the model and %3 s on the service")
                    .arg(who)
                    .arg(local->seconds)
                    .arg(e.hoursAt(now) * 3600));
        }
    }
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        if (servedIds.contains(it.key()) || (before && !readSince(m_touchedElsewhere, it.key())))
            continue;
        broken(m_deletedIds.contains(it.key()) ? QStringLiteral("nothing undone") : QStringLiteral("agree"),
            QStringLiteral("entry %1 (%2) is in the model, not on the service%3")
                .arg(it.key())
                .arg((*it)->key,
                    m_deletedIds.contains(it.key()) ? QStringLiteral(", which deleted it for us") : QString()));
    }
    checkLastStart(stage, served);
    if (!before)
        checkLostRequests();
}

// A create whose request was lost before the service saw it, while an entry just like it was made
// elsewhere: the lookup may take that entry only when the service made it within the create's
// window, from its first sending to its last one's deadline. Made outside, it is the other client's,
// and the user's own entry is on the service beside it, once.
bool InterleavingSession::twinInWindow(const QString& key) const
{
    const QList<QDateTime> sends = m_createSends.value(key);
    // A twin of another entry made here may be just like this one too (the same work, no time yet).
    QList<Twin> twins;
    for (const QList<Twin>& made : m_twins)
        twins.append(made);
    if (sends.isEmpty() || twins.isEmpty())
        return false;
    const qint64 margin = LostAnswers::measuredMarginSeconds + 1;
    const qint64 deadline = TimeEntriesAPI::requestDeadline.count();
    const QDateTime opens = *std::min_element(sends.cbegin(), sends.cend());
    const QDateTime closes = *std::max_element(sends.cbegin(), sends.cend());
    return std::any_of(twins.cbegin(), twins.cend(), [&](const Twin& twin) {
        return twin.madeAt >= opens.addSecs(-margin) && twin.madeAt <= closes.addSecs(deadline + margin);
    });
}

bool InterleavingSession::twinMayBeTaken(qint64 createdId) const
{
    for (auto it = m_createdFor.cbegin(); it != m_createdFor.cend(); ++it) {
        if (it.value() == createdId && twinInWindow(it.key()))
            return true;
    }
    return false;
}

void InterleavingSession::checkLostRequests()
{
    for (const QString& key : std::as_const(m_lostRequests)) {
        const QList<Twin> twins = m_twins.value(key);
        if (m_createSends.value(key).isEmpty() || twins.isEmpty() || m_discardedKeys.contains(key)
            || m_owner.value(key, m_user) != m_user)
            continue;
        // The ambiguity the wire leaves: an entry alike made inside the window may be taken.
        if (twinInWindow(key))
            continue;
        const auto local = std::find_if(
            m_model->entries().cbegin(), m_model->entries().cend(), [&](const LocalEntry& e) { return e.key == key; });
        if (local == m_model->entries().cend())
            continue;
        const bool tookTwin
            = std::any_of(twins.cbegin(), twins.cend(), [&](const Twin& twin) { return twin.id == local->id; });
        const QList<FakeEntry> served = servedTo(m_user);
        const auto onService
            = std::count_if(served.cbegin(), served.cend(), [&](const FakeEntry& e) { return e.id == local->id; });
        if (tookTwin || local->id <= 0 || onService != 1)
            m_seen.append({ QStringLiteral("made once"),
                QStringLiteral("%1, whose create's request was lost, is entry %2 (%3), with entries alike made "
                               "elsewhere outside its window")
                    .arg(key)
                    .arg(local->id)
                    .arg(tookTwin ? QStringLiteral("one of those") : QStringLiteral("not on the service once")) });
    }
}

// The timer the user started last is the one that runs, here and on the service.
void InterleavingSession::checkLastStart(Stage stage, const QList<FakeEntry>& served)
{
    const std::optional<LastStart> last = m_lastStart.value(m_user);
    if (!last)
        return; // unknown: signed out since, or never started in this sign-in
    const std::optional<PersistedState>& stored = m_store->saved();
    if (last->key && stored) {
        // Kept aside for an account the service never named: it runs nowhere until that account signs in.
        for (const PersistedState::SetAside& aside : stored->setAside) {
            if (std::any_of(aside.entries.cbegin(), aside.entries.cend(),
                    [&](const LocalEntry& e) { return e.key == *last->key; }))
                return;
        }
    }
    if (last->elsewhere && stage == Stage::BeforeRefresh && (m_readWhole == 0 || last->at >= m_readWhole))
        return; // not read by the model yet
    const std::optional<LocalEntry> running = m_model->running();
    QList<qint64> runningThere;
    for (const FakeEntry& e : served) {
        if (e.isRunning())
            runningThere.append(e.id);
    }
    QString expected;
    bool holds = false;
    if (last->key) {
        expected = *last->key;
        holds = running && running->key == *last->key && runningThere == QList<qint64> { running->id };
    } else if (last->elsewhere) {
        expected = QStringLiteral("entry %1, started elsewhere").arg(*last->elsewhere);
        holds = running && running->id == *last->elsewhere && runningThere == QList<qint64> { *last->elsewhere };
    } else {
        // None of the timers started here runs; one started elsewhere before may, unseen or not.
        expected = QStringLiteral("none started here");
        holds = (!running || m_startedElsewhere.contains(running->id))
            && std::all_of(runningThere.cbegin(), runningThere.cend(),
                [&](qint64 id) { return m_startedElsewhere.contains(id) && !m_lastTimerWrite.value(id, false); });
    }
    if (holds)
        return;
    QStringList there;
    for (const qint64 id : runningThere)
        there.append(QString::number(id));
    m_seen.append({ QStringLiteral("last start runs"),
        QStringLiteral("%1the timer started last is %2; the model runs %3, the service %4")
            .arg(stage == Stage::BeforeRefresh ? QStringLiteral("before the refresh: ") : QString(), expected,
                running ? QStringLiteral("%1 (%2)").arg(running->id).arg(running->key) : QStringLiteral("none"),
                there.isEmpty() ? QStringLiteral("none") : there.join(u' ')) });
}

} // namespace quillmoor::test
