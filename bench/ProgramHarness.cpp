/*
 * Implements the shared harness behind the whole-program benchmarks. ServiceProcess starts the
 * fake service and reads its address from its output. WatchingTransport and WatchedStore wrap the
 * program's transport and state store, reporting requests, answers and save timings to the caller.
 * TurnWatch reads the store's rewrite count on each fire, so the store must outlive it. runUntil
 * drives the event loop that all of these depend on, and nowNs gives them one monotonic clock so
 * their times can be subtracted from one another.
 */
#include "ProgramHarness.h"

#include "App/RecordingNotifier.h"
#include "AppDelegate.h"
#include "Desktop/HeapTrimmingTransport.h"
#include "Desktop/NoGlobalHotKey.h"
#include "Net/Credentials.h"
#include "Net/InMemoryTokenStore.h"
#include "Net/MemoryClientIdStore.h"
#include "Net/NetworkTransport.h"
#include "support/FakeIdleTime.h"
#include "support/FakeSleepEvents.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <time.h>

namespace quillmoor::bench {

ServiceProcess::ServiceProcess(const QStringList& account)
{
    m_process.setProgram(QStringLiteral(QUILLMOOR_FAKE_SERVICE_PATH));
    // Port 0 leaves the choice of port to the service, so the address is only known from what it
    // prints.
    m_process.setArguments(QStringList { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--token"),
                               QString::fromLatin1(token) }
        + account);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10'000))
        return;
    // It prints its address once it listens.
    QByteArray printed;
    QElapsedTimer waited;
    waited.start();
    while (!printed.contains('\n') && !waited.hasExpired(30'000) && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(100);
        printed += m_process.readAllStandardOutput();
    }
    const qsizetype at = printed.indexOf("http://");
    if (at >= 0)
        m_baseUrl = QUrl(QString::fromLatin1(printed.mid(at).trimmed()));
}

ServiceProcess::~ServiceProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks the service to end, then kills it if it has not exited within 5 s.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

qint64 nowNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds and nanoseconds folded into one count; e.g. 3 s and 250 ns give 3,000,000,250.
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

qint64 threadCpuNs()
{
    timespec used {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return qint64(used.tv_sec) * 1'000'000'000 + used.tv_nsec;
}

WatchingTransport::WatchingTransport(std::shared_ptr<HTTPTransport> inner)
    : m_inner(std::move(inner))
{
}

QCoro::Task<HTTPResponse> WatchingTransport::send(HTTPRequest request)
{
    if (onSend)
        onSend(request);
    // The local shared_ptr keeps the inner transport owned for as long as this coroutine is
    // suspended in the co_await.
    const std::shared_ptr<HTTPTransport> inner = m_inner;
    QCoro::Task<HTTPResponse> sending = inner->send(request);
    HTTPResponse response = co_await std::move(sending);
    if (onAnswer)
        onAnswer(request, response);
    co_return response;
}

namespace {

// The file's inode: a new one each time the whole file is replaced.
quint64 inodeOf(const QString& path)
{
    struct stat info { };
    // Gives 0 when the file cannot be examined, so a file missing at construction makes the first
    // save count as a rewrite.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

WatchedStore::WatchedStore(std::shared_ptr<StateStore> inner, QString path)
    : m_inner(std::move(inner))
    , m_path(std::move(path))
    , m_inode(inodeOf(m_path))
{
}

std::optional<SaveFailure> WatchedStore::save(const PersistedState& state)
{
    return timed([&] { return m_inner->save(state); });
}

std::optional<SaveFailure> WatchedStore::saveChange(const PersistedState& state, std::optional<EntryChanges> entries)
{
    return timed([&] { return m_inner->saveChange(state, entries); });
}

std::optional<SaveFailure> WatchedStore::timed(const std::function<std::optional<SaveFailure>()>& save)
{
    const qint64 start = nowNs();
    const std::optional<SaveFailure> failure = save();
    const qint64 took = nowNs() - start;
    ++saves;
    saveNs += took;
    longestSaveNs = std::max(longestSaveNs, took);
    // Replaced by this save, or by a write that went on elsewhere since the last one.
    const quint64 inode = inodeOf(m_path);
    if (inode != m_inode)
        ++rewrites;
    m_inode = inode;
    if (onSave)
        onSave();
    return failure;
}

TurnWatch::TurnWatch(const WatchedStore* store, std::chrono::milliseconds period)
    : m_store(store)
    , m_periodNs(qint64(period.count()) * 1'000'000)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this, &TurnWatch::fired);
}

void TurnWatch::start()
{
    m_longestNs = 0;
    m_longestWithoutRewriteNs = 0;
    m_longestCpuNs = 0;
    m_cpuOverFrame = 0;
    m_cpuSince = threadCpuNs();
    // Rewrites made before start (the launch's) are taken as already seen, so they do not exclude
    // the first watched turn.
    m_rewritesSeen = m_store ? m_store->rewrites : 0;
    m_dueNs = nowNs() + m_periodNs;
    m_timer.start();
}

void TurnWatch::stop()
{
    m_timer.stop();
}

void TurnWatch::fired()
{
    const qint64 now = nowNs();
    const qint64 cpu = threadCpuNs();
    // Processor time since the last fire (or since start), so it covers every turn in between.
    const qint64 used = cpu - m_cpuSince;
    m_cpuSince = cpu;
    m_longestCpuNs = std::max(m_longestCpuNs, used);
    if (used > frameNs)
        ++m_cpuOverFrame;
    // E.g. due at 10 ms and fired at 17 ms: the turn that held the timer up is taken as 7 ms; an
    // early fire counts as 0.
    const qint64 late = std::max<qint64>(0, now - m_dueNs);
    m_longestNs = std::max(m_longestNs, late);
    const qint64 rewrites = m_store ? m_store->rewrites : 0;
    // If the store's rewrite count moved since the last fire, a whole-file write happened in this
    // interval, so its lateness is left out of the second maximum.
    if (rewrites == m_rewritesSeen)
        m_longestWithoutRewriteNs = std::max(m_longestWithoutRewriteNs, late);
    m_rewritesSeen = rewrites;
    // The next one is due a period from now: a late timer does not fire again at once to catch up.
    m_dueNs = now + m_periodNs;
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field of statm is the number of resident pages; e.g. 25,000 pages of 4096 bytes
    // give 102,400,000.
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Index (size − 1) / 2: of six values, the third smallest; of three, the middle one.
    return values.empty() ? 0 : values[(values.size() - 1) / 2];
}

std::unique_ptr<QTemporaryDir> stateFolder(Disk disk)
{
    QString base;
    if (disk == Disk::Memory) {
        base = QStringLiteral("/dev/shm");
    } else {
        // Beside the build, on the disk the work lives on (the system's temporary folder may be in memory).
        base = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-state");
        // Creates the folder if needed, so only a failed creation sends the code to the invalid
        // case below.
        QDir().mkpath(base);
    }
    if (!QFileInfo(base).isDir())
        return std::make_unique<QTemporaryDir>(QStringLiteral("/nonexistent/quillmoor-XXXXXX"));
    return std::make_unique<QTemporaryDir>(base + QStringLiteral("/quillmoor-bench-XXXXXX"));
}

std::shared_ptr<HTTPTransport> programTransport()
{
    return std::make_shared<HeapTrimmingTransport>(std::make_shared<NetworkTransport>());
}

AppDependencies programDependencies(
    const QUrl& service, std::shared_ptr<HTTPTransport> transport, std::shared_ptr<StateStore> store, Clock clock)
{
    const QStringList scopes { QStringLiteral("quillmoor:read"), QStringLiteral("quillmoor:write") };
    AppDependencies d;
    d.config.issuer = service;
    d.webAppURL = AppDependencies::defaultWebAppURL();
    d.transport = std::move(transport);
    d.tokenStore = std::make_shared<InMemoryTokenStore>(Credentials { QString::fromLatin1(ServiceProcess::token),
        std::nullopt, QDateTime::currentDateTimeUtc().addDays(7), scopes, QStringLiteral("bench") });
    d.stateStore = std::move(store);
    d.clientIdStore = std::make_shared<MemoryClientIdStore>();
    // An empty Clock falls back to the system's.
    d.clock = clock ? std::move(clock) : systemClock();
    d.timeZone = QTimeZone::utc();
    d.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    d.systemIntegration = true;
    d.scheduler = std::make_shared<QtScheduler>();
    d.openURL = [](const QUrl&) { return false; };
    d.idleTime = std::make_shared<test::FakeIdleTime>();
    d.sleepEvents = std::make_shared<test::FakeSleepEvents>();
    return d;
}

std::unique_ptr<AppDelegate> launchProgram(const AppDependencies& dependencies)
{
    AppDelegate::Services services;
    // The lambda holds its own copy of the dependencies, so the reference passed in need not
    // outlive the delegate.
    services.dependencies = [dependencies] { return dependencies; };
    services.notifier = [](const AppDependencies&) { return std::make_shared<RecordingNotifier>(); };
    services.hotKey = [] { return std::make_unique<NoGlobalHotKey>(); };
    auto delegate = std::make_unique<AppDelegate>(std::move(services));
    delegate->applicationDidFinishLaunching();
    return delegate;
}

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    // The loop waits for events as the program's does (and says so to the dispatcher's
    // aboutToBlock); this wakes it to look at the limit while nothing happens.
    QTimer wake;
    // Without this timer, a wait with no events would never return to check the limit.
    wake.start(20);
    // done is checked before the limit, so a condition that already holds returns true at once.
    while (!done()) {
        if (timer.hasExpired(limit.count()))
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void runUntilQuiet(std::chrono::milliseconds settle)
{
    QElapsedTimer timer;
    timer.start();
    // The extra second keeps the limit from running out before the settle time has passed.
    runUntil([&] { return timer.hasExpired(settle.count()); }, settle + std::chrono::seconds(1));
}

} // namespace quillmoor::bench
