// A process that saves without pause, killed at random moments, among them while a whole file is
// written in the background and appends go on: every start after a kill finds a whole state, and
// none older than the last save that returned.
#include "App/FileStateStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <random>

using namespace quillmoor;

namespace {

// Set for the writing process, which is this same test started again.
constexpr char folderVariable[] = "QUILLMOOR_KILL_TEST_FOLDER";
constexpr char fromVariable[] = "QUILLMOOR_KILL_TEST_FROM";

const QDateTime savedStart = QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC);

// The states saved one after another, the same in both processes. Each changes the notes of one
// entry by some 3 KiB, so that a file is begun every score of saves; every seventh also changes the
// queue, every fortieth the catalog (a line that carries it whole).
class States {
public:
    States()
    {
        m_state.catalog.projects = { CatalogProject { 10, QStringLiteral("Logo"), std::nullopt, 3,
            QStringLiteral("Acme"), { CatalogTask { 100, QStringLiteral("Design"), true } } } };
        for (int i = 0; i < 3000; ++i) {
            m_state.entries.append(
                LocalEntry { QStringLiteral("e%1").arg(i), i, QStringLiteral("2025-03-03"), 10, QStringLiteral("Logo"),
                    3, QStringLiteral("Acme"), 100, QStringLiteral("Design"), QStringLiteral("notes %1").arg(i), 60 * i,
                    std::nullopt, std::nullopt, false, savedStart, std::nullopt });
        }
        m_state.savedAt = savedStart;
    }

    // The state of save `index`; indexes only go up.
    const PersistedState& at(int index)
    {
        while (m_index < index) {
            ++m_index;
            m_state.entries[(m_index * 7) % m_state.entries.size()].notes
                = QStringLiteral("change %1 ").arg(m_index).repeated(250);
            if (m_index % 7 == 0)
                m_state.queue.append(Op { QStringLiteral("op-%1").arg(m_index), m_index,
                    OpAction::update({ EntryField::Notes }), 0, savedStart, savedStart, false });
            if (m_index % 7 == 3 && !m_state.queue.isEmpty())
                m_state.queue.removeFirst();
            if (m_index % 40 == 0)
                m_state.catalog.projects.first().name = QStringLiteral("Logo %1").arg(m_index);
            m_state.savedAt = savedStart.addSecs(m_index);
        }
        return m_state;
    }

private:
    PersistedState m_state;
    int m_index = 0;
};

// The writing process: saves state after state, reporting each once it has returned, and lets the
// store take the writing thread's reports between them, as the app's event loop does.
void write(const QString& folder, int from)
{
    FileStateStore store(QDir(folder).filePath(QStringLiteral("state.json")));
    store.load();
    States states;
    for (int index = from + 1; index <= from + 5000; ++index) {
        if (store.save(states.at(index)))
            return;
        std::printf("saved %d\n", index);
        std::fflush(stdout);
        QCoreApplication::processEvents();
    }
}

// The highest save the writer reported in `output`.
int lastReported(const QByteArray& output, int before)
{
    int last = before;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("saved "))
            last = std::max(last, line.mid(6).toInt());
    }
    return last;
}

} // namespace

TEST(StateFileKill, AKillAtAnyMomentLeavesAWholeStateWithEverySaveThatReturned)
{
    if (qEnvironmentVariableIsSet(folderVariable)) {
        write(qEnvironmentVariable(folderVariable), qEnvironmentVariableIntValue(fromVariable));
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state.json"));
    States states;
    FileStateStore(path).save(states.at(0));
    int onDisk = 0;
    int whileWriting = 0;
    std::mt19937 random(20250304);
    for (int round = 0; round < 30; ++round) {
        QProcess writer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(folderVariable), dir.path());
        environment.insert(QString::fromLatin1(fromVariable), QString::number(onDisk));
        // A sharded run's variables would give the child a shard without the writer in it.
        for (const char* sharding : { "GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE" })
            environment.remove(QString::fromLatin1(sharding));
        writer.setProcessEnvironment(environment);
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral(
                "--gtest_filter=StateFileKill.AKillAtAnyMomentLeavesAWholeStateWithEverySaveThatReturned") });
        ASSERT_TRUE(writer.waitForStarted()) << round;
        // Killed after some saves and somewhere in a later one.
        const int saves = std::uniform_int_distribution(1, 60)(random);
        QByteArray output;
        while (lastReported(output, onDisk) < onDisk + saves && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(1000);
            output += writer.readAllStandardOutput();
        }
        QThread::usleep(std::uniform_int_distribution(0, 3000)(random));
        ASSERT_EQ(writer.state(), QProcess::Running) << round << ": the writer ended by itself";
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished();
        output += writer.readAllStandardOutput();
        const int reported = lastReported(output, onDisk);

        const QDir folder(dir.path());
        const QByteArray journal = [&] {
            QFile file(folder.filePath(QStringLiteral("state.journal")));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        whileWriting += !folder.entryList({ QStringLiteral("*.quillmoor-save-*") }, QDir::Files).isEmpty()
            || journal.count("{\"generation\":") > 1;

        const std::optional<PersistedState> loaded = FileStateStore(path).load();
        ASSERT_TRUE(loaded) << round;
        // The save under way when the kill came may be on disk or not; every one before it is.
        if (*loaded == states.at(reported)) {
            onDisk = reported;
        } else {
            ASSERT_EQ(*loaded, states.at(reported + 1)) << round << ": last reported " << reported;
            onDisk = reported + 1;
        }
        ASSERT_TRUE(folder.entryList({ QStringLiteral("state.unreadable-*") }, QDir::Files).isEmpty()) << round;
    }
    RecordProperty("killed_while_a_file_was_written", whileWriting);
    std::printf("%d of 30 kills came while a file was being written\n", whileWriting);
}
