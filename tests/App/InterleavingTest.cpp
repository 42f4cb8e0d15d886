#include "InterleavingSession.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using namespace quillmoor;
using namespace quillmoor::test;

// Random user sessions whose answers arrive in an order chosen by a seed, with dropped
// connections, requests and answers lost on the way, gateways' 502 and 504, 5xx and 429 answers,
// and the service's clock apart from the app's; then the invariants. A failing seed prints its
// schedule. To replay one seed:           QUILLMOOR_INTERLEAVING_SEED=<seed>
// to run more seeds (CI runs the default): QUILLMOOR_INTERLEAVING_SEEDS=2000 [QUILLMOOR_INTERLEAVING_FIRST_SEED=1]
// to play a schedule written in a file:    QUILLMOOR_INTERLEAVING_SCHEDULE=<file>, one step a line,
//                                          as printed (the common start's two steps may stay);
// to see the model, its queue and the service after every step: QUILLMOOR_INTERLEAVING_TRACE=1.

namespace {

constexpr int defaultSeeds = 500;
constexpr int stepsPerSession = 40;

std::optional<qint64> environmentNumber(const char* name)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QString describe(const QList<Violation>& violations)
{
    QStringList lines;
    for (const Violation& v : violations)
        lines.append(QStringLiteral("  [%1] %2").arg(v.invariant, v.detail));
    return lines.join(u'\n');
}

// The session's steps after the common start, one a line.
QString scheduleText(const InterleavingSession& session)
{
    return session.schedule().join(u'\n');
}

// Some seeds page the service's lists at a handful of entries, so that writes land between pages.
int pageSizeOf(quint64 seed)
{
    static const int sizes[] = { 2000, 2, 3 };
    return sizes[seed % std::size(sizes)];
}

// Every seed runs with the service's clock set apart from the app's, by up to two minutes either
// way, as on a computer without time sync; drawn apart from the steps.
qint64 clockOffsetOf(quint64 seed)
{
    std::mt19937_64 draw(seed ^ 0x5eed'c10c);
    return qint64(draw() % 241) - 120;
}

QList<Violation> playSeed(quint64 seed, QString& schedule)
{
    InterleavingSession session(pageSizeOf(seed), clockOffsetOf(seed));
    session.begin();
    std::mt19937_64 random(seed);
    for (int i = 0; i < stepsPerSession; ++i)
        session.run(session.randomStep(random));
    session.settle();
    schedule = scheduleText(session);
    return session.violations();
}

// A schedule as printed; first lines "pages N" and "clock S" set the service's page size and how
// many seconds its clock runs ahead of the app's.
QList<Violation> playSteps(QStringList steps, QString& schedule)
{
    int pageSize = 2000;
    if (!steps.isEmpty() && steps.first().startsWith(QStringLiteral("pages ")))
        pageSize = steps.takeFirst().mid(6).toInt();
    qint64 clockOffset = 0;
    if (!steps.isEmpty() && steps.first().startsWith(QStringLiteral("clock ")))
        clockOffset = steps.takeFirst().mid(6).toLongLong();
    InterleavingSession session(pageSize, clockOffset);
    session.begin();
    for (const QString& step : steps)
        session.run(step);
    session.settle();
    schedule = scheduleText(session);
    return session.violations();
}

} // namespace

TEST(Interleaving, RandomSessionsKeepTheInvariants)
{
    if (const QString file = qEnvironmentVariable("QUILLMOOR_INTERLEAVING_SCHEDULE"); !file.isEmpty()) {
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text)) << file.toStdString();
        QStringList steps = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // Every session starts with these; a printed schedule shows them after its page size and clock.
        qsizetype start = 0;
        while (start < steps.size()
            && (steps[start].startsWith(QStringLiteral("pages ")) || steps[start].startsWith(QStringLiteral("clock "))))
            ++start;
        if (steps.mid(start, 2) == QStringList { QStringLiteral("sign-in A"), QStringLiteral("drain") })
            steps.remove(start, 2);
        QString schedule;
        const QList<Violation> violations = playSteps(steps, schedule);
        EXPECT_TRUE(violations.isEmpty()) << "schedule:\n"
                                          << schedule.toStdString() << "\nbroken:\n"
                                          << describe(violations).toStdString();
        return;
    }
    qint64 first = environmentNumber("QUILLMOOR_INTERLEAVING_FIRST_SEED").value_or(1);
    qint64 count = environmentNumber("QUILLMOOR_INTERLEAVING_SEEDS").value_or(defaultSeeds);
    if (const auto one = environmentNumber("QUILLMOOR_INTERLEAVING_SEED")) {
        first = *one;
        count = 1;
    }
    QMap<QString, QList<qint64>> failingByInvariant;
    int reported = 0;
    for (qint64 seed = first; seed < first + count; ++seed) {
        QString schedule;
        const QList<Violation> violations = playSeed(quint64(seed), schedule);
        if (violations.isEmpty()) {
            if (count == 1)
                std::printf("schedule of seed %lld:\n%s\n", seed, qPrintable(schedule));
            continue;
        }
        QSet<QString> kinds;
        for (const Violation& v : violations)
            kinds.insert(v.invariant);
        for (const QString& kind : kinds)
            failingByInvariant[kind].append(seed);
        // The first few in full; the rest by seed in the summary.
        if (reported++ < 3) {
            ADD_FAILURE() << "seed " << seed << " (replay with QUILLMOOR_INTERLEAVING_SEED=" << seed << ")\nschedule:\n"
                          << schedule.toStdString() << "\nbroken:\n"
                          << describe(violations).toStdString();
        } else {
            ADD_FAILURE() << "seed " << seed << ":\n" << describe(violations).toStdString();
        }
    }
    for (auto it = failingByInvariant.cbegin(); it != failingByInvariant.cend(); ++it) {
        QStringList seeds;
        for (qint64 seed : it.value())
            seeds.append(QString::number(seed));
        std::printf(
            "[%s] %lld seeds: %s\n", qPrintable(it.key()), qint64(it.value().size()), qPrintable(seeds.join(u' ')));
    }
}

namespace {

// Orders that once broke the app, written as schedules after the common start (A signed in and
// refreshed: A's entries 1001 of yesterday and 1002 of today, both stopped).
struct Regression {
    const char* name;
    QStringList steps;
    int pageSize = 2000;
    qint64 clockOffset = 0; // seconds the service's clock runs ahead of the app's
};

const Regression regressions[] = {
    // A stop answered between the refresh's reads must not come back undone.
    { "StopAnsweredBetweenTheRefreshsReadsStaysStopped",
        { "qstart 0", "release create answer", "wait 20", "refresh", "release me answer", "release company answer",
            "release list answer", "stop", "release stop answer", "release running answer",
            "release assignments answer" } },
    // A create answered between the reads must not disappear.
    { "CreateAnsweredBetweenTheRefreshsReadsStays",
        { "wait 20", "refresh", "release me answer", "release company answer", "release list answer", "log 0",
            "release create answer", "release running answer", "release assignments answer" } },
    // A delete answered between the reads must not come back.
    { "DeleteAnsweredBetweenTheRefreshsReadsStaysDeleted",
        { "wait 20", "refresh", "release me answer", "release company answer", "release list answer", "discard 0",
            "release delete answer", "release running answer", "release assignments answer" } },
    // A queued create that stops a timer started elsewhere, just after the refresh read the list:
    // one timer runs.
    { "QueuedCreateStoppingATimerDuringARefreshLeavesOneRunning",
        { "offline", "qstart 0", "release create drop", "elsewhere-start", "wait 20", "online", "release me answer",
            "release company answer", "release list answer", "release create answer", "release running answer",
            "release assignments answer" } },
    // A create that failed offline and was discarded: once the network is back the status follows.
    { "DiscardedOfflineCreateDoesNotKeepTheStatusOffline",
        { "offline", "log 0", "release create drop", "discard 0", "wait 20", "online", "drain" } },
    // A's queued create is not sent when B signs in after A's sign-in ended.
    { "QueuedChangesOfOneUserAreNotSentUnderAnothersSignIn",
        { "offline", "log 0", "release create drop", "end-sign-in", "wait 20", "online", "release create answer",
            "drain", "sign-in B", "drain" } },
    // B makes an entry after signing in, before the service named B: it is B's, sent under B and
    // not kept for A. The second row's sign-in is never named: its entry is sent under nobody's.
    { "AnEntryMadeBeforeTheServiceNamedTheNewUserIsThatUsers",
        { "end-sign-in", "wait 20", "refresh", "drain", "sign-in B", "release exchange answer", "log 0", "drain",
            "end-sign-in", "wait 20", "refresh", "drain", "sign-in A", "drain" } },
    { "AnEntryMadeUnderASignInNeverNamedIsNotSentUnderTheNext",
        { "end-sign-in", "wait 20", "refresh", "drain", "sign-in B", "release exchange answer", "release me drop",
            "log 0", "end-sign-in", "wait 20", "refresh", "drain", "sign-in A", "drain" } },
    // A's create, refused because A's sign-in ended while it travelled, is not sent again with the
    // token of B, who signed in meanwhile.
    { "ARequestOfAnEndedSignInIsNotSentAgainUnderTheNext",
        { "log 0", "end-sign-in", "wait 20", "refresh", "release me answer", "release refresh answer", "sign-in B",
            "release exchange answer", "release create answer", "release create answer", "drain" } },
    // A start that backed off must not reach the service after the start of the timer that runs:
    // the service runs one timer, so it would stop that one there while the app shows it running.
    // The second row's running start sits first in the queue (a restart turned the queued create of
    // the logged entry into a running one).
    { "AStoppedTimersStartSentLateDoesNotStopTheRunningOne",
        { "log 0", "release create 429", "restart 1", "release restart 429", "restart 0", "wait 3", "drain" } },
    { "AnOlderStartSentLateDoesNotStopTheNewerTimer",
        { "qstart 0", "stop", "release create 429", "start 1", "release create answer", "wait 3", "drain" } },
    // A sign-in whose user read failed; a timer started under it; the app killed and started
    // again with the service answering: the change is that sign-in's, sent, not kept for nobody.
    { "AnEntryMadeBeforeTheUserWasNamedIsSentAfterARestart",
        { "end-sign-in", "wait 20", "refresh", "drain", "sign-in A", "release exchange answer", "release me 503",
            "qstart 0", "relaunch", "drain" } },
    // A's create on its way while B signs in: its answer settles first and goes with A, whose next
    // sign-in sends nothing twice.
    { "ACreateOnItsWayDuringAnAccountSwitchIsCreatedOnce",
        { "log 0", "release create serve", "end-sign-in", "wait 20", "refresh", "release me answer",
            "release company answer", "release refresh answer", "release refresh answer", "sign-in B",
            "release exchange answer", "release me answer", "release company answer", "release create answer", "drain",
            "end-sign-in", "wait 20", "refresh", "drain", "sign-in A", "drain" } },
    // Writes whose answers are lost after the service carried them out, and a create on its way
    // when the app is killed: each is found on the service rather than sent again.
    { "ACreateWhoseAnswerIsLostIsCreatedOnce", { "log 0", "release create lost", "wait 3", "drain" } },
    { "ACreateOnItsWayAtAKillIsCreatedOnce", { "qstart 0", "release create serve", "relaunch", "drain" } },
    { "AStopWhoseAnswerIsLostIsNotRefused", { "qstart 0", "drain", "stop", "release stop lost", "relaunch", "drain" } },
    // A timer started elsewhere while a logged entry's create is on its way is shown by the refresh.
    { "ATimerStartedElsewhereShowsWhileACreateIsOnItsWay",
        { "log 0", "release create serve", "elsewhere-start 0", "wait 20", "refresh", "release me answer",
            "release company answer", "release list answer", "release running answer", "release assignments answer" } },
    // The same hour logged elsewhere while this one's create is on its way: held back while it may
    // be that create's work, it shows as soon as the create's answer names another entry.
    { "AnEntryAlikeMadeElsewhereShowsOnceTheCreateIsAnswered",
        { "log 0", "release create serve", "elsewhere-twin", "wait 20", "refresh", "release me answer",
            "release company answer", "release list answer", "release running answer", "release create answer",
            "release assignments answer" } },
    // The company read keeps failing: the queue goes once the user is named.
    { "TheQueueDoesNotWaitForTheCompanyRead",
        { "offline", "log 0", "release create drop", "relaunch", "online", "release me answer",
            "release company 503" } },
    // An entry discarded while its create is on its way never comes back from a refresh.
    { "ADiscardedEntryWhoseCreateIsOnItsWayNeverReturns",
        { "log 0", "release create serve", "discard 0", "wait 20", "refresh", "release me answer",
            "release company answer", "release list answer", "release running answer", "release create answer",
            "release assignments answer" } },
    // Pages of 10: a create lands between the window's pages (one entry comes again on page 2), and a
    // discard lands between them (one entry is on neither page).
    { "ACreateLandingBetweenPagesShowsItsEntryOnce",
        { "history 12", "wait 20", "refresh", "drain", "log 0", "release create serve", "wait 20", "refresh",
            "release me answer", "release company answer", "release list answer", "release create answer",
            "release list answer", "release running answer", "release assignments answer" },
        10 },
    { "ADiscardLandingBetweenPagesHidesNoOtherEntry",
        { "history 12", "wait 20", "refresh", "drain", "discard 0", "wait 20", "refresh", "release me answer",
            "release company answer", "release list answer", "release delete answer", "release list answer",
            "release running answer", "release assignments answer" },
        10 },
    // A create whose request is lost before the service sees it, and the same entry logged elsewhere
    // after the create's last attempt could have been carried out: the create goes out again.
    { "ALostRequestTakesNoEntryAlikeMadeElsewhereAfterItsWindow",
        { "log 0", "release create lost-request", "offline", "wait 70", "elsewhere-twin", "online", "drain" } },
    // Gateways answer in the service's place: a 502 after it made the entry, a 504 before it saw
    // the request. Each create is checked before it goes out again, and made once.
    { "ACreateAnsweredByAGatewaysBadGatewayIsCreatedOnce", { "log 0", "release create 502", "wait 3", "drain" } },
    { "ACreateAnsweredByAGatewaysTimeOutIsCreatedOnce", { "log 0", "release create 504", "wait 3", "drain" } },
    // The service's clock apart from the app's by half a minute either way: a create whose answer is
    // lost is found in the service's own time.
    { "ALostAnswerIsFoundWithTheServicesClockBehind", { "log 0", "release create lost", "wait 3", "drain" }, 2000,
        -30 },
    { "ALostAnswerIsFoundWithTheServicesClockAhead", { "log 0", "release create lost", "wait 3", "drain" }, 2000, 30 },
    // The service made an offline entry while a refresh read its list, and the create's answer
    // comes after the merge: the list's copy never shows beside the entry under a key of its own.
    { "OfflineEntryCreatedDuringARefreshNeverShowsUnderAnotherKey",
        { "offline", "qstart 0", "release create drop", "wait 20", "online", "release create serve",
            "release me answer", "release company answer", "release list answer", "release running answer",
            "release create answer", "release assignments answer" } },
};

void PrintTo(const Regression& regression, std::ostream* out)
{
    *out << regression.name;
}

class InterleavingRegression : public ::testing::TestWithParam<Regression> { };

} // namespace

TEST_P(InterleavingRegression, KeepsTheInvariants)
{
    QString schedule;
    QStringList steps = GetParam().steps;
    if (GetParam().clockOffset != 0)
        steps.prepend(QStringLiteral("clock %1").arg(GetParam().clockOffset));
    if (GetParam().pageSize != 2000)
        steps.prepend(QStringLiteral("pages %1").arg(GetParam().pageSize));
    const QList<Violation> violations = playSteps(steps, schedule);
    EXPECT_TRUE(violations.isEmpty()) << "schedule:\n"
                                      << schedule.toStdString() << "\nbroken:\n"
                                      << describe(violations).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Orders, InterleavingRegression, ::testing::ValuesIn(regressions),
    [](const ::testing::TestParamInfo<Regression>& info) { return std::string(info.param.name); });

// The entry made under a sign-in whose user the service never named is sent under nobody's, and
// kept: in the state file, aside for no known account.
TEST(InterleavingRegressionKept, AnEntryMadeUnderASignInNeverNamedStaysInTheStateFile)
{
    InterleavingSession session;
    session.begin();
    for (const char* step : { "end-sign-in", "wait 20", "refresh", "drain", "sign-in B", "release exchange answer",
             "release me drop", "log 0", "end-sign-in", "wait 20", "refresh", "drain", "sign-in A", "drain" })
        session.run(QString::fromLatin1(step));
    const std::optional<PersistedState>& saved = session.saved();
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->setAside.size(), 1);
    const PersistedState::SetAside& kept = saved->setAside.first();
    EXPECT_EQ(kept.owner.userId, 0);
    ASSERT_EQ(kept.queue.size(), 1);
    EXPECT_TRUE(kept.queue.first().action.is<OpAction::Create>());
    ASSERT_EQ(kept.entries.size(), 1);
    EXPECT_EQ(kept.entries.first().id, kept.queue.first().entryId);
    EXPECT_TRUE(saved->queue.isEmpty());
}

// A's create on its way while B signs in: it is settled before B's account takes the queue, and its
// answer lands on A's entry, so nothing of A's waits unanswered for A's next sign-in.
TEST(InterleavingRegressionKept, ACreateOnItsWayWhenAnotherAccountSignsInIsAnsweredForItsOwner)
{
    InterleavingSession session;
    session.begin();
    for (const char* step : { "log 0", "release create serve", "end-sign-in", "wait 20", "refresh", "release me answer",
             "release company answer", "release refresh answer", "release refresh answer", "sign-in B",
             "release exchange answer", "release me answer", "release company answer", "release create answer",
             "drain" })
        session.run(QString::fromLatin1(step));
    ASSERT_TRUE(session.saved());
    EXPECT_EQ(session.saved()->profile->userId, InterleavingSession::userB);
    EXPECT_TRUE(session.saved()->setAside.isEmpty());
    EXPECT_TRUE(session.saved()->queue.isEmpty());
}
