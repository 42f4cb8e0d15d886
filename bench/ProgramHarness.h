#pragma once

// What the benchmarks of the whole program share: the fake service as a program of its own, the
// program's objects as main() makes them (the delegate, the model, the tray label, the popover),
// a transport that notes when requests leave and answers come, and a watch on the event loop's
// longest turn.
#include "App/AppDependencies.h"
#include "App/StateStore.h"
#include "Net/HTTPTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmoor {

class AppDelegate;

namespace bench {

// The fake service in a process of its own (`quillmoor-fake-service`), so that the measured process
// does none of its work. `account` adds to its command line ("--large", "--entries", "2000", ...);
// the bench token is granted read and write.
class ServiceProcess {
public:
    static constexpr const char* token = "bench-token";

    explicit ServiceProcess(const QStringList& account = {});
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Empty when the program did not start or print its address.
    const QUrl& baseUrl() const { return m_baseUrl; }
    bool isRunning() const { return !m_baseUrl.isEmpty(); }

private:
    QProcess m_process;
    QUrl m_baseUrl;
};

// Nanoseconds on one monotonic clock shared by everything the benchmarks note.
qint64 nowNs();
// Nanoseconds of processor time the calling thread has used.
qint64 threadCpuNs();

// Sends through the program's own transport and tells, on the event loop's thread, when each
// request leaves and when its whole answer has come.
class WatchingTransport final : public HTTPTransport {
public:
    explicit WatchingTransport(std::shared_ptr<HTTPTransport> inner);

    QCoro::Task<HTTPResponse> send(HTTPRequest request) override;

    std::function<void(const HTTPRequest&)> onSend;
    std::function<void(const HTTPRequest&, const HTTPResponse&)> onAnswer;

private:
    std::shared_ptr<HTTPTransport> m_inner;
};

// The store the program uses, noting how long its saves take and how many of them found the whole
// file replaced (its inode changed) since the last, rather than only the journal grown.
class WatchedStore final : public StateStore {
public:
    explicit WatchedStore(std::shared_ptr<StateStore> inner, QString path);

    std::optional<PersistedState> load() override { return m_inner->load(); }
    std::optional<SaveFailure> save(const PersistedState& state) override;
    std::optional<SaveFailure> saveChange(const PersistedState& state, std::optional<EntryChanges> entries) override;
    void clear() override { m_inner->clear(); }

    // Told after each save.
    std::function<void()> onSave;
    qint64 saves = 0;
    qint64 saveNs = 0;
    qint64 longestSaveNs = 0;
    qint64 rewrites = 0;

private:
    std::optional<SaveFailure> timed(const std::function<std::optional<SaveFailure>()>& save);

    std::shared_ptr<StateStore> m_inner;
    QString m_path;
    quint64 m_inode = 0; // the file's after the last save
};

// The event loop's longest turn while it runs: a precise timer due every `period` notes how late
// it fires, which is about the turn that held it up, and the processor time the GUI thread used
// since it last fired. On a shared machine the lateness is mostly preemption; the thread's own
// time is what the program spent, and what it would spend on a machine of its own. Between two
// fires the loop runs the turn that held the timer up and any turns shorter than the period, so
// the thread's time between them bounds the longest turn's from above by at most a period. Turns
// during which the whole state file was written are counted apart, when a store to ask is given.
class TurnWatch final : public QObject {
public:
    // A frame at 60 Hz: a turn that uses more of the thread delays the next frame.
    static constexpr qint64 frameNs = 16'000'000;

    explicit TurnWatch(
        const WatchedStore* store = nullptr, std::chrono::milliseconds period = std::chrono::milliseconds(2));

    void start();
    void stop();

    double longestMs() const { return double(m_longestNs) / 1e6; }
    // The longest among the turns in which the whole file was not written.
    double longestWithoutRewriteMs() const { return double(m_longestWithoutRewriteNs) / 1e6; }
    // The GUI thread's processor time between two fires, at most, and how often it passed a frame.
    double longestCpuMs() const { return double(m_longestCpuNs) / 1e6; }
    qint64 cpuOverFrame() const { return m_cpuOverFrame; }

private:
    void fired();

    const WatchedStore* m_store;
    qint64 m_periodNs;
    QTimer m_timer;
    qint64 m_dueNs = 0;
    qint64 m_cpuSince = 0;
    qint64 m_rewritesSeen = 0;
    qint64 m_longestNs = 0;
    qint64 m_longestWithoutRewriteNs = 0;
    qint64 m_longestCpuNs = 0;
    qint64 m_cpuOverFrame = 0;
};

// The process's resident memory in bytes, from /proc/self/statm; 0 when it cannot be read.
qint64 residentBytes();
// The middle value, the lower one of two; 0 for none.
double median(std::vector<double> values);

// Where the state file goes: the work disk (a folder beside the build), or a memory disk.
enum class Disk { Work = 0, Memory = 1 };
// A new empty folder on that disk; invalid when the disk is not there.
std::unique_ptr<QTemporaryDir> stateFolder(Disk disk);

// Everything the program takes from outside, as LiveDependencies makes it, but on the fake
// service, a keyring in memory holding the bench token, and `store`. Desktop services that would
// reach the session (reachability, idle time, sleep) are quiet stand-ins. `clock` defaults to the
// system's.
AppDependencies programDependencies(
    const QUrl& service, std::shared_ptr<HTTPTransport> transport, std::shared_ptr<StateStore> store, Clock clock = {});

// The program's transport, as LiveDependencies makes it, to wrap.
std::shared_ptr<HTTPTransport> programTransport();

// The application's delegate on those dependencies, launched as main() launches it: tray label,
// popover (hidden) and status menu made, then the model started. No global shortcut, and the
// reminder is only recorded.
std::unique_ptr<AppDelegate> launchProgram(const AppDependencies& dependencies);

// Runs the event loop, waiting for events as the program's loop does, until `done` holds; false
// after `limit`.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::minutes(5));
// Runs the event loop for `settle` (animations end, posted work is done).
void runUntilQuiet(std::chrono::milliseconds settle = std::chrono::milliseconds(300));

} // namespace bench
} // namespace quillmoor
