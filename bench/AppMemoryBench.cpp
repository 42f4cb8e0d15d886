// The resident memory of the real quillmoor program as users run it: started in a session of its
// own (temporary home, D-Bus session, unlocked throwaway keyring) against the fake service on
// loopback, signed in through the browser path (an xdg-open stand-in that follows the authorize
// redirect and hands the callback to quillmoor, as the URL handler does) with a key press on its
// sign-in button, and measured once the account is loaded and the process is quiet. Beside it, in
// the same run, the floor: a minimal Qt Widgets program with a tray icon, started the same way.
//
// Run inside an X server: xvfb-run -a -s "-screen 0 1440x900x24" build/bench/AppMemoryBench
// QUILLMOOR_BENCH_APP_WRAPPER runs each program under a tool ("heaptrack -o /tmp/app").
#include "fakeservice/FakeService.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>

using namespace quillmoor;

namespace {

// One reading of /proc/<pid>/smaps_rollup, in kB.
struct Memory {
    qint64 rss = 0;
    qint64 pss = 0;
    qint64 pssAnon = 0;
    qint64 pssFile = 0;
    qint64 anonymous = 0;
    qint64 privateDirty = 0;
};

std::optional<Memory> readMemory(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Memory memory;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        const qint64 kB = fields[1].toLongLong();
        if (fields[0] == "Rss:")
            memory.rss = kB;
        else if (fields[0] == "Pss:")
            memory.pss = kB;
        else if (fields[0] == "Pss_Anon:")
            memory.pssAnon = kB;
        else if (fields[0] == "Pss_File:")
            memory.pssFile = kB;
        else if (fields[0] == "Anonymous:")
            memory.anonymous = kB;
        else if (fields[0] == "Private_Dirty:")
            memory.privateDirty = kB;
    }
    return memory;
}

// With QUILLMOOR_BENCH_SMAPS set: where the resident memory lies, summed per mapped file (or kind of
// anonymous mapping), largest first, on standard error.
void printMappings(qint64 pid, const char* label)
{
    if (!qEnvironmentVariableIsSet("QUILLMOOR_BENCH_SMAPS"))
        return;
    QFile file(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return;
    QMap<QByteArray, std::pair<qint64, qint64>> byMapping; // Rss, Pss in kB
    QByteArray current;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':'))
            current = fields.size() >= 6 ? fields[5] : QByteArray("[anonymous]");
        else if (fields.size() >= 2 && fields[0] == "Rss:")
            byMapping[current].first += fields[1].toLongLong();
        else if (fields.size() >= 2 && fields[0] == "Pss:")
            byMapping[current].second += fields[1].toLongLong();
    }
    QList<std::pair<QByteArray, std::pair<qint64, qint64>>> sorted;
    for (auto it = byMapping.cbegin(); it != byMapping.cend(); ++it)
        sorted.append({ it.key(), it.value() });
    std::sort(
        sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
    std::fprintf(stderr, "%s: resident kB (Rss, Pss) per mapping\n", label);
    for (const auto& [name, sizes] : sorted.first(std::min<qsizetype>(sorted.size(), 40)))
        std::fprintf(stderr, "%8lld %8lld  %s\n", sizes.first, sizes.second, name.constData());
}

void report(benchmark::State& bench, const Memory& memory, const std::string& prefix = {})
{
    bench.counters[prefix + "rss_kB"] = double(memory.rss);
    bench.counters[prefix + "pss_kB"] = double(memory.pss);
    bench.counters[prefix + "anon_kB"] = double(memory.anonymous);
    bench.counters[prefix + "file_kB"] = double(memory.rss - memory.anonymous);
    bench.counters[prefix + "pss_anon_kB"] = double(memory.pssAnon);
    bench.counters[prefix + "pss_file_kB"] = double(memory.pssFile);
    bench.counters[prefix + "private_dirty_kB"] = double(memory.privateDirty);
}

QList<qint64> childrenOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> children;
    if (!file.open(QIODevice::ReadOnly))
        return children;
    for (const QByteArray& field : file.readAll().simplified().split(' ')) {
        if (!field.isEmpty())
            children.append(field.toLongLong());
    }
    return children;
}

// The process under `root` (the session runner, perhaps a tool between) that runs `executable`.
std::optional<qint64> descendantRunning(qint64 root, const QString& executable)
{
    QList<qint64> pending = childrenOf(root);
    while (!pending.isEmpty()) {
        const qint64 pid = pending.takeFirst();
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == executable)
            return pid;
        pending.append(childrenOf(pid));
    }
    return std::nullopt;
}

// The resident size once it has stopped changing for two seconds (at most `milliseconds`).
std::optional<Memory> settledMemory(qint64 pid, int milliseconds = 20'000)
{
    std::optional<Memory> last = readMemory(pid);
    int steady = 0;
    QElapsedTimer timer;
    timer.start();
    while (last && steady < 10 && !timer.hasExpired(milliseconds)) {
        QThread::msleep(200);
        const std::optional<Memory> now = readMemory(pid);
        steady = now && now->rss == last->rss ? steady + 1 : 0;
        last = now;
    }
    return last;
}

bool run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(20'000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// One program started as a user's desktop session would: its own home and XDG folders, its own
// D-Bus session with an unlocked keyring, and xdg-open standing in for the browser.
class Session {
public:
    Session(const QString& executable, const std::optional<QUrl>& apiURL)
        : m_executable(executable)
    {
        const QString root = m_home.path();
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
        m_environment.insert(QStringLiteral("HOME"), root);
        for (const auto& [name, folder] : { std::pair { "XDG_DATA_HOME", "data" }, { "XDG_CONFIG_HOME", "config" },
                 { "XDG_CACHE_HOME", "cache" }, { "XDG_RUNTIME_DIR", "runtime" } }) {
            QDir(root).mkpath(QString::fromLatin1(folder));
            m_environment.insert(QString::fromLatin1(name), root + u'/' + QString::fromLatin1(folder));
        }
        QFile::setPermissions(
            root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(root).mkpath(QStringLiteral("bin"));
        m_environment.insert(
            QStringLiteral("PATH"), root + QStringLiteral("/bin:") + m_environment.value(QStringLiteral("PATH")));

        if (apiURL) {
            QDir(root).mkpath(QStringLiteral("config/Quillmoor"));
            writeFile(QStringLiteral("config/Quillmoor/Quillmoor.conf"),
                QStringLiteral("[General]\napiURL=%1\n").arg(apiURL->toString()).toUtf8(), false);
        }
        // The browser: the fake's authorization page approves at once and redirects to the
        // callback, which the desktop hands to `quillmoor <url>`.
        writeFile(QStringLiteral("bin/xdg-open"),
            QStringLiteral("#!/bin/sh\n"
                           "location=$(curl -sS -o /dev/null -w '%{redirect_url}' \"$1\") || exit 1\n"
                           "exec '%1' \"$location\"\n")
                .arg(executable)
                .toUtf8(),
            true);
        writeFile(QStringLiteral("bin/in-session"),
            "#!/bin/sh\n"
            "eval \"$(printf throwaway | gnome-keyring-daemon --unlock --components=secrets)\"\n"
            "export GNOME_KEYRING_CONTROL\n"
            "exec \"$@\"\n",
            true);

        QStringList command { QStringLiteral("--"), root + QStringLiteral("/bin/in-session") };
        command.append(qEnvironmentVariable("QUILLMOOR_BENCH_APP_WRAPPER").split(u' ', Qt::SkipEmptyParts));
        command.append(executable);
        m_process.setProcessEnvironment(m_environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("dbus-run-session"), command);
        m_process.waitForStarted();
        test::waitUntil(
            [&] {
                m_pid = descendantRunning(m_process.processId(), QFileInfo(executable).canonicalFilePath());
                return m_pid.has_value();
            },
            std::chrono::seconds(20));
    }

    ~Session()
    {
        if (m_pid)
            ::kill(pid_t(*m_pid), SIGTERM);
        if (!m_process.waitForFinished(20'000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
        // The keyring leaves folders without write permission, which the temporary folder cannot remove.
        run(QStringLiteral("chmod"), { QStringLiteral("-R"), QStringLiteral("u+w"), m_home.path() }, m_environment);
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::optional<qint64> pid() const { return m_pid; }

    // Starts the program a second time in the same session (what a second launch hands over).
    bool startAgain() const { return run(m_executable, {}, m_environment); }

    // Waits for the program's window to show, then types `key` into it.
    bool pressInWindow(const QString& key) const
    {
        const QString pid = QString::number(*m_pid);
        const QString script
            = QStringLiteral("window=$(timeout 15 xdotool search --sync --onlyvisible --pid %1 | head -n1)"
                             " && [ -n \"$window\" ] && xdotool key --window \"$window\" %2")
                  .arg(pid, key);
        return run(QStringLiteral("sh"), { QStringLiteral("-c"), script }, m_environment);
    }

    bool windowShows() const
    {
        return run(QStringLiteral("sh"),
            { QStringLiteral("-c"),
                QStringLiteral("timeout 15 xdotool search --sync --onlyvisible --pid %1 >/dev/null").arg(*m_pid) },
            m_environment);
    }

    QString stateFile() const { return m_home.filePath(QStringLiteral("data/Quillmoor/state.json")); }

private:
    void writeFile(const QString& name, const QByteArray& content, bool executable) const
    {
        QFile file(m_home.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
    }

    QTemporaryDir m_home;
    QString m_executable;
    QProcessEnvironment m_environment;
    QProcess m_process;
    std::optional<qint64> m_pid;
};

// `count` entries of the demo account's user in the refresh window (the last two weeks).
QList<test::FakeEntry> manyEntries(int count)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const test::FakeRef acme { 101, QStringLiteral("Acme") };
    const test::FakeRef project { 401, QStringLiteral("Website relaunch") };
    const test::FakeRef design { 301, QStringLiteral("Design") };
    QList<test::FakeEntry> entries;
    for (int i = 0; i < count; ++i) {
        const QDateTime created = now.addDays(-(i % 14)).addSecs(-i);
        entries.append({ 10'000 + i, 1, created.date().toString(Qt::ISODate), acme, project, design,
            0.25 + (i % 8) * 0.25, QStringLiteral("Worked on the thing that needed doing, part %1").arg(i), false,
            std::nullopt, created, created });
    }
    return entries;
}

// The app signed in to the demo account with `extra` more entries on the server, its popover open.
void BM_AppResident(benchmark::State& bench)
{
    const int extra = int(bench.range(0));
    for (auto _ : bench) {
        test::FakeState state = test::FakeState::demo();
        state.entries.append(manyEntries(extra));
        state.lastId = 100'000;
        test::FakeService service(std::move(state));
        service.start();

        Session app(QStringLiteral(QUILLMOOR_APP_PATH), service.baseUrl());
        if (!app.pid()) {
            bench.SkipWithError("the app did not start");
            break;
        }
        if (const std::optional<Memory> launched = settledMemory(*app.pid()))
            report(bench, *launched, "launch_");
        // Without a tray on this display, a second start opens the popover; its sign-in button
        // takes the focus soon after it shows, so the press is repeated until the browser is asked.
        const auto browserAsked = [&] { return !service.requests(QStringLiteral("GET /oauth/authorize")).isEmpty(); };
        bool pressed = app.startAgain();
        for (int attempt = 0; pressed && !browserAsked() && attempt < 10; ++attempt) {
            pressed = app.pressInWindow(QStringLiteral("space"));
            test::waitUntil(browserAsked, std::chrono::seconds(2));
        }
        if (!pressed || !browserAsked()) {
            bench.SkipWithError("the sign-in button could not be pressed");
            break;
        }
        const bool loaded = test::waitUntil(
            [&] {
                return !service.requests(QStringLiteral("GET /v2/users/me/project_assignments")).isEmpty()
                    && QFileInfo::exists(app.stateFile());
            },
            std::chrono::seconds(60));
        const std::optional<Memory> memory = loaded ? settledMemory(*app.pid()) : std::nullopt;
        if (!memory) {
            bench.SkipWithError("the app did not sign in and load");
            break;
        }
        report(bench, *memory);
        printMappings(*app.pid(), "quillmoor");
        bench.counters["state_file_kB"] = double(QFileInfo(app.stateFile()).size()) / 1024;

        // A running app refreshes again and again (here: the popover closed and shown again after
        // the 15 s that a refresh not forced waits for); what it holds after a later one counts too.
        const QString entriesRoute = QStringLiteral("GET /v2/time_entries");
        const qsizetype listed = service.requests(entriesRoute).size();
        QThread::sleep(16);
        const bool refreshed = app.pressInWindow(QStringLiteral("Escape")) && app.startAgain()
            && test::waitUntil(
                [&] { return service.requests(entriesRoute).size() > listed; }, std::chrono::seconds(30));
        const std::optional<Memory> later = refreshed ? settledMemory(*app.pid()) : std::nullopt;
        if (!later) {
            bench.SkipWithError("the app did not refresh again");
            break;
        }
        report(bench, *later, "refreshed_");
    }
}

// The floor: a tray icon and one small window, nothing of ours.
void BM_TrayReferenceResident(benchmark::State& bench)
{
    for (auto _ : bench) {
        Session reference(QStringLiteral(QUILLMOOR_REFERENCE_PATH), std::nullopt);
        const std::optional<Memory> memory
            = reference.pid() && reference.windowShows() ? settledMemory(*reference.pid()) : std::nullopt;
        if (!memory) {
            bench.SkipWithError("the reference program did not show its window");
            break;
        }
        report(bench, *memory);
        printMappings(*reference.pid(), "reference");
    }
}

} // namespace

BENCHMARK(BM_TrayReferenceResident)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppResident)
    ->Arg(0)
    ->Arg(2000)
    ->ArgNames({ "extra_entries" })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
