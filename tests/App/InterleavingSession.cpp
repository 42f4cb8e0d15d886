#include "InterleavingSession.h"

#include "App/SyncEngine.h"
#include "Core/LocalDate.h"
#include "Core/PairOption.h"
#include "Net/WebAuthenticator.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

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

} // namespace

InterleavingSession::InterleavingSession()
    : m_service(twoUsers(m_services.clock.now()))
    , m_transport(std::make_shared<InterleavingTransport>(m_service, m_services.clock.clock()))
{
    m_transport->onDelivering([this](const HTTPRequest& request, const QString& label, const FakeUser* caller) {
        delivering(request, label, caller);
    });
    AppDependencies d = m_services.dependencies(true);
    d.config.issuer = serviceRoot;
    d.transport = m_transport;
    // Backoffs drawn the same way every time, so that a schedule plays the same again.
    d.random = [draws = std::make_shared<std::mt19937_64>(1)] { return double((*draws)() >> 11) * 0x1.0p-53; };
    m_model = std::make_unique<AppModel>(d, m_notifier);
    const auto count = [this] { ++m_activity; };
    for (auto signal :
        { &AppModel::entriesChanged, &AppModel::outboxChanged, &AppModel::phaseChanged, &AppModel::syncStatusDidChange,
            &AppModel::catalogChanged, &AppModel::profileChanged, &AppModel::bannerChanged })
        QObject::connect(m_model.get(), signal, m_model.get(), count);
}

InterleavingSession::~InterleavingSession()
{
    m_model.reset();
    // Sends still waiting end now; what they resume must run before the services go.
    m_transport.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void InterleavingSession::begin()
{
    m_model->start();
    quiesce();
    run(QStringLiteral("sign-in A"));
    run(QStringLiteral("drain"));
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

void InterleavingSession::noteOwners()
{
    if (m_model->phase() == AppModel::Phase::Ready && m_user != m_signingInAs)
        m_user = m_signingInAs;
    for (const LocalEntry& entry : m_model->entries()) {
        if (!m_owner.contains(entry.key))
            m_owner.insert(entry.key, m_user);
        if (entry.id <= 0)
            continue;
        const auto known = m_keyOfId.constFind(entry.id);
        if (known == m_keyOfId.constEnd()) {
            m_keyOfId.insert(entry.id, entry.key);
        } else if (*known != entry.key) {
            m_seen.append({ QStringLiteral("keys stable"),
                QStringLiteral("entry %1 changed its key from %2 to %3").arg(entry.id).arg(*known, entry.key) });
            m_keyOfId.insert(entry.id, entry.key);
        }
    }
}

void InterleavingSession::delivering(const HTTPRequest& request, const QString& label, const FakeUser* caller)
{
    static const QStringList writes { QStringLiteral("create"), QStringLiteral("update"), QStringLiteral("delete"),
        QStringLiteral("restart"), QStringLiteral("stop") };
    m_sendingKey.reset();
    if (!writes.contains(label))
        return;
    const std::optional<qint64> id = m_model->sync().sendingEntryId();
    if (!id)
        return;
    for (const LocalEntry& entry : m_model->entries()) {
        if (entry.id == *id)
            m_sendingKey = entry.key;
    }
    if (!m_sendingKey && m_keyOfId.contains(*id))
        m_sendingKey = m_keyOfId.value(*id);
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
    const FakeAnswer answer = m_transport->release(found - held.cbegin(), fate);
    if (servedBefore || answer.status < 200 || answer.status > 299)
        return;
    const QJsonObject body = QJsonDocument::fromJson(answer.body).object();
    if (label == u"create") {
        const qint64 id = qint64(body.value(QStringLiteral("id")).toDouble());
        m_createdIds.insert(id);
        m_lastTimerWrite.insert(id, body.value(QStringLiteral("is_running")).toBool());
        if (m_sendingKey)
            ++m_creates[*m_sendingKey];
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

void InterleavingSession::run(const QString& step)
{
    m_schedule.append(step);
    const QStringList words = step.split(u' ', Qt::SkipEmptyParts);
    const QString command = words.value(0);
    const int n = words.value(1).toInt();
    AppModel& model = *m_model;
    if (command == u"sign-in") {
        m_signingInAs = words.value(1) == u"B" ? userB : userA;
        if (model.phase() == AppModel::Phase::SignedOut)
            model.signIn();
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
    } else if (command == u"discard") {
        const QList<LocalEntry> entries = model.entries();
        if (!entries.isEmpty())
            model.discard(entries[n % entries.size()]);
    } else if (command == u"undo") {
        if (model.banner() && model.banner()->undoEntryKey)
            model.undo(*model.banner());
    } else if (command == u"refresh") {
        model.appeared();
    } else if (command == u"wait") {
        m_services.scheduler->advance(std::chrono::seconds(n));
    } else if (command == u"offline" || command == u"online") {
        m_online = command == u"online";
        m_services.reachability->report(m_online);
    } else if (command == u"away") {
        // The computer sleeps for a quarter of an hour.
        m_services.sleepEvents->sleep();
        m_services.scheduler->advance(900s);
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
    } else if (command == u"elsewhere-start") {
        // The user starts a timer on another device; the service stops the one that ran.
        const qint64 user = m_user;
        const QDateTime now = m_services.clock.now();
        const QString today = LocalDate::today(m_services.timeZone(), now);
        m_service.withState([&](FakeState& state) {
            for (FakeEntry& e : state.entries) {
                if (e.userId == user && e.isRunning()) {
                    e.hoursBeforeRun = e.hoursAt(now);
                    e.timerStartedAt.reset();
                }
            }
            state.entries.append({ state.newId(), user, today, { 103, QStringLiteral("Internal") },
                { 404, QStringLiteral("Operations") }, { 304, QStringLiteral("Admin") }, 0, std::nullopt, false, now,
                now, now });
        });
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
            noteOwners();
        }
    } else {
        ADD_FAILURE() << "unknown step \"" << step.toStdString() << '"';
        return;
    }
    quiesce();
    browseIfAsked();
    noteOwners();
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
        queue.append(QStringLiteral("%1:%2%3")
                         .arg(actionName(op.action))
                         .arg(op.entryId)
                         .arg(op.inflight ? QStringLiteral("^") : QString()));
    const qint64 user = m_user;
    const QStringList served = const_cast<FakeService&>(m_service).withState([user](FakeState& state) {
        QStringList out;
        for (const FakeEntry& e : std::as_const(state.entries)) {
            if (e.userId == user)
                out.append(QStringLiteral("%1%2").arg(e.id).arg(e.isRunning() ? QStringLiteral("*") : QString()));
        }
        return out;
    });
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
            fate = Fate::Answer;
        else if (roll >= 62 && roll < 70)
            fate = Fate::Serve;
        else if (roll >= 70 && roll < 80)
            fate = Fate::Drop;
        else if (roll >= 80 && roll < 87)
            fate = Fate::ServerError;
        else if (roll >= 87 && roll < 94)
            fate = Fate::RateLimited;
        // A lost answer to a write would make any client without idempotency keys send it twice:
        // reads only.
        else if (roll >= 94 && chosen.request.method == "GET")
            fate = Fate::LoseAnswer;
        return QStringLiteral("release %1 %2").arg(chosen.label, InterleavingTransport::fateName(fate));
    }
    const bool signedOut = m_model->phase() == AppModel::Phase::SignedOut;
    if (signedOut && pick(3) == 0)
        return pick(2) == 0 ? QStringLiteral("sign-in A") : QStringLiteral("sign-in B");
    static const QList<QPair<const char*, int>> weighted { { "start", 8 }, { "stop", 7 }, { "restart", 5 },
        { "log", 5 }, { "qstart", 4 }, { "discard", 4 }, { "undo", 2 }, { "refresh", 8 }, { "wait", 9 },
        { "network", 6 }, { "end-sign-in", 1 }, { "away", 2 }, { "answer-away", 2 } };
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
    if (chosen == u"network") {
        // A write the service has carried out answers before the network goes: a lost answer to
        // a write would make any client without idempotency keys send it twice.
        for (const InterleavingTransport::Held& h : held) {
            if (h.served && h.request.method != "GET")
                return QStringLiteral("release %1 answer").arg(h.label);
        }
        return m_online ? QStringLiteral("offline") : QStringLiteral("online");
    }
    if (chosen == u"answer-away")
        return pick(2) == 0 ? QStringLiteral("keep-away") : QStringLiteral("drop-away");
    if (chosen == u"start" || chosen == u"restart" || chosen == u"log" || chosen == u"qstart" || chosen == u"discard")
        return QStringLiteral("%1 %2").arg(chosen).arg(pick(16));
    return chosen;
}

void InterleavingSession::settle()
{
    if (!m_online)
        run(QStringLiteral("online"));
    // Once the session has stopped moving by itself, the app's own timed refresh runs once, as it
    // would within minutes: it names the user whose queue waits for that, and brings in what a
    // failed refresh left out. The orders a refresh could hide are pinned by the named rows.
    bool timedRefreshRan = false;
    const auto letTimedRefreshRun = [&] {
        if (timedRefreshRan)
            return false;
        timedRefreshRan = true;
        run(QStringLiteral("wait %1").arg(AppModel::refreshInterval.count()));
        return true;
    };
    for (int round = 0; round < 300; ++round) {
        const QList<InterleavingTransport::Held> held = m_transport->held();
        if (!held.isEmpty()) {
            run(QStringLiteral("release %1 answer").arg(held.first().label));
            continue;
        }
        if (m_model->phase() == AppModel::Phase::SignedOut) {
            // The server ended the sign-in: the same user signs in again, as they would.
            run(QStringLiteral("sign-in %1").arg(userName(m_user)));
            if (m_model->phase() == AppModel::Phase::SignedOut && m_transport->held().isEmpty())
                return;
            continue;
        }
        if (m_model->phase() != AppModel::Phase::Ready)
            return;
        if (m_model->outbox().isEmpty()) {
            if (letTimedRefreshRun())
                continue;
            return;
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
        if (!due && m_transport->sendCount() == before && m_transport->held().isEmpty()) {
            if (letTimedRefreshRun())
                continue;
            return; // due operations that nothing sends: reported by check()
        }
    }
}

QList<Violation> InterleavingSession::check() const
{
    QList<Violation> out = m_seen;
    const AppModel& model = *m_model;
    if (model.phase() != AppModel::Phase::Ready) {
        out.append({ QStringLiteral("settled"), QStringLiteral("not signed in after settling") });
        return out;
    }
    if (model.syncStatus() == SyncStatus::Offline)
        out.append(
            { QStringLiteral("not offline"), QStringLiteral("the status says Offline while the service answers") });

    const qsizetype running = std::count_if(
        model.entries().cbegin(), model.entries().cend(), [](const LocalEntry& e) { return e.isRunning(); });
    if (running > 1)
        out.append({ QStringLiteral("one running"), QStringLiteral("%1 entries run in the model").arg(running) });

    const std::optional<PersistedState>& stored = m_services.state->stored();
    if (!stored || stored->entries != model.entries() || stored->queue != model.outbox())
        out.append({ QStringLiteral("agree"), QStringLiteral("the state file differs from the model") });

    for (auto it = m_creates.cbegin(); it != m_creates.cend(); ++it) {
        if (it.value() > 1)
            out.append({ QStringLiteral("created once"),
                QStringLiteral("%1 was created %2 times").arg(it.key()).arg(it.value()) });
    }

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
            out.append({ QStringLiteral("agree"),
                QStringLiteral("%1 of entry %2 was never sent (%3, %4 attempts, due %5; the engine %6)")
                    .arg(actionName(op.action))
                    .arg(op.entryId)
                    .arg(op.inflight ? QStringLiteral("in flight") : QStringLiteral("waiting"))
                    .arg(op.attempts)
                    .arg(op.notBefore.toString(Qt::ISODate))
                    .arg(engineState) });
    }

    // Entry by entry, for the signed-in user, over the refresh's window and the running entries.
    const QString today = LocalDate::today(m_services.timeZone(), m_services.clock.now());
    const QString from = LocalDate::addDays(today, -14);
    const QString to = LocalDate::addDays(today, 1);
    const QDateTime now = m_services.clock.now();
    const qint64 user = m_user;
    const QList<FakeEntry> served = const_cast<FakeService&>(m_service).withState([&](FakeState& state) {
        QList<FakeEntry> mine;
        for (const FakeEntry& e : std::as_const(state.entries)) {
            if (e.userId == user && ((e.spentDate >= from && e.spentDate <= to) || e.isRunning()))
                mine.append(e);
        }
        return mine;
    });
    QHash<qint64, const LocalEntry*> shown;
    for (const LocalEntry& entry : model.entries()) {
        if (m_owner.value(entry.key, user) != user)
            continue;
        if (entry.id <= 0) {
            out.append({ QStringLiteral("agree"), QStringLiteral("%1 never reached the service").arg(entry.key) });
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
            const bool elsewhere = std::any_of(
                model.entries().cbegin(), model.entries().cend(), [&](const LocalEntry& l) { return l.id == e.id; });
            if (elsewhere)
                continue; // another user's key: reported as a request under the wrong account
            if (m_createdIds.contains(e.id))
                out.append({ QStringLiteral("nothing undone"),
                    QStringLiteral("entry %1, created by the service, is gone from the model").arg(e.id) });
            else
                out.append({ QStringLiteral("agree"),
                    QStringLiteral("entry %1 of the service is missing in the model").arg(e.id) });
            continue;
        }
        const QString who = QStringLiteral("entry %1 (%2)").arg(e.id).arg(local->key);
        if (local->isRunning() != e.isRunning()) {
            const bool written = m_lastTimerWrite.contains(e.id) && m_lastTimerWrite.value(e.id) == e.isRunning();
            out.append({ written ? QStringLiteral("nothing undone") : QStringLiteral("agree"),
                QStringLiteral("%1 runs %2 in the model and %3 on the service")
                    .arg(who, local->isRunning() ? QStringLiteral("yes") : QStringLiteral("no"),
                        e.isRunning() ? QStringLiteral("yes") : QStringLiteral("no")) });
            continue;
        }
        if (local->projectId != e.project.id || local->taskId != e.task.id
            || local->notes != e.notes.value_or(QString()))
            out.append({ QStringLiteral("agree"), QStringLiteral("%1 differs in project, task or notes").arg(who) });
        if (e.isRunning()) {
            const QDateTime virtualStart
                = e.timerStartedAt->addMSecs(-qint64(std::llround(e.hoursBeforeRun * 3'600'000)));
            if (std::abs(local->runningSince->msecsTo(virtualStart)) > 61'000)
                out.append({ QStringLiteral("agree"),
                    QStringLiteral("%1 started at %2 in the model and %3 on the service")
                        .arg(who, local->runningSince->toString(Qt::ISODate), virtualStart.toString(Qt::ISODate)) });
        } else if (std::abs(double(local->seconds) - e.hoursAt(now) * 3600) > 37) {
            out.append({ QStringLiteral("agree"),
                QStringLiteral("%1 has %2 s in the model and %3 s on the service")
                    .arg(who)
                    .arg(local->seconds)
                    .arg(e.hoursAt(now) * 3600) });
        }
    }
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        if (servedIds.contains(it.key()))
            continue;
        out.append({ m_deletedIds.contains(it.key()) ? QStringLiteral("nothing undone") : QStringLiteral("agree"),
            QStringLiteral("entry %1 (%2) is in the model, not on the service%3")
                .arg(it.key())
                .arg((*it)->key,
                    m_deletedIds.contains(it.key()) ? QStringLiteral(", which deleted it for us") : QString()) });
    }
    return out;
}

} // namespace quillmoor::test
