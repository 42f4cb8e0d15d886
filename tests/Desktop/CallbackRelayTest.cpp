/*
 * Checks the relay that carries a callback URL from a second process to the running instance over
 * a local socket. Each test gets a relay on a socket path inside its own temporary folder, and
 * every URL the relay emits is collected in `received`. The client side blocks, so it runs on a
 * worker thread through whileServing while this thread's event loop serves the relay. The cases
 * cover delivery, who may reach the socket, refusal of malformed input, the time-out, the shared
 * length rule, the connection limit, and what happens with a missing, competing or stale server.
 */
#include "Desktop/CallbackRelay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quillmoor {
namespace {

using namespace std::chrono_literals;

const QString scheme = QStringLiteral("quillmoor");
// The query holds percent-encoded values, and the tests compare the URL that arrives with this one
// as a whole, so the escapes must survive the trip.
const QUrl redirect(QStringLiteral("quillmoor://oauth/callback?code=abc&state=x%2By&iss=https%3A%2F%2Fq.test"));

// Runs `work` on another thread (the second process's blocking side) while this thread's event
// loop serves the relay, and hands back what it returned.
template <typename T> T whileServing(std::function<T()> work)
{
    // T must be default-constructible. The worker writes it, and it is read only after wait(),
    // once that thread has ended.
    T result {};
    std::atomic<bool> done = false;
    QThread* thread = QThread::create([&] {
        result = work();
        done = true;
    });
    thread->start();
    // The relay's server side lives on this thread, so a plain wait here would leave the blocking
    // client with nobody to answer it. Each pass waits at most 10 ms before `done` is checked
    // again.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    // `done` is set inside the lambda before the thread has really finished, so the thread must be
    // joined before it is deleted.
    thread->wait();
    delete thread;
    return result;
}

// What the relay answers to these bytes from a client that does not follow the protocol.
QByteArray answerTo(const QString& name, const QByteArray& bytes)
{
    return whileServing<QByteArray>([&] {
        QLocalSocket socket;
        socket.connectToServer(name);
        // The sentinel text never equals an expected answer, so a failed connect shows up as a
        // mismatch rather than as an empty answer.
        if (!socket.waitForConnected(2000))
            return QByteArray("not connected");
        socket.write(bytes);
        socket.waitForBytesWritten(2000);
        QByteArray answer;
        // Reading goes on until 2 s pass with no data or the relay closes the connection, so
        // `answer` holds everything the relay sent.
        while (socket.waitForReadyRead(2000))
            answer += socket.readAll();
        return answer;
    });
}

class CallbackRelayTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // The socket sits in a per-test folder, so tests do not collide with each other or with a real
    // instance's socket.
    QString name = folder.filePath(QStringLiteral("relay"));
    // The 300 ms third argument is well under the 2 s that answerTo waits for each read.
    CallbackRelay relay { scheme, name, 300ms };
    // The relay lives on this thread, so its emissions land here directly and only while events
    // are processed.
    QList<QUrl> received;

    void SetUp() override
    {
        // The slot is connected before any test calls listen(), so no emitted URL is missed.
        QObject::connect(&relay, &CallbackRelay::received, [this](const QUrl& url) { received.append(url); });
    }
};

TEST_F(CallbackRelayTest, HandsTheRedirectToTheRunningInstance)
{
    // errorString is shown so that a failed listen explains itself.
    ASSERT_TRUE(relay.listen()) << relay.errorString().toStdString();
    EXPECT_TRUE(whileServing<bool>([&] { return CallbackRelay::handOver(redirect, scheme, name).taken(); }));
    // One more pass of the event loop lets anything the relay handles after answering reach
    // `received` before it is counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], redirect);
}

TEST_F(CallbackRelayTest, OnlyThisUserCanReachTheSocket)
{
    ASSERT_TRUE(relay.listen());
    const QFileInfo socket(name);
    ASSERT_TRUE(socket.exists());
    // The socket file must belong to the effective user and give no access of any kind to group or
    // others.
    EXPECT_EQ(socket.ownerId(), geteuid());
    EXPECT_FALSE(socket.permissions()
        & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
            | QFile::ExeOther));

    const QString defaultName = CallbackRelay::defaultName();
    // The default name ends in the effective user id, so each user on a machine gets a separate
    // socket.
    EXPECT_TRUE(defaultName.endsWith(QStringLiteral("/quillmoor-callback-%1").arg(geteuid())))
        << defaultName.toStdString();
}

TEST_F(CallbackRelayTest, RefusesAnythingButOneCallbackURL)
{
    ASSERT_TRUE(relay.listen());
    // Each pair is the raw bytes and the expected answer. The refused cases are another scheme, a
    // longer scheme, two URLs, bytes after the newline, a space, 1 + maxURLLength bytes with no
    // newline, an over-long URL and an empty line. Only the upper-case scheme is accepted, so the
    // scheme is matched without regard to case.
    const std::pair<QByteArray, QByteArray> cases[] = {
        { "https://q.test/oauth/callback?code=abc\n", "no\n" },
        { "quillmoorx://oauth/callback\n", "no\n" },
        { "quillmoor://oauth/callback?code=1\nquillmoor://oauth/callback?code=2\n", "no\n" },
        { "quillmoor://oauth/callback?code=1\nmore", "no\n" },
        { "quillmoor://oauth/cal lback\n", "no\n" },
        { QByteArray(CallbackRelay::maxURLLength + 1, 'a'), "no\n" },
        { "quillmoor://" + QByteArray(CallbackRelay::maxURLLength, 'a') + '\n', "no\n" },
        { "\n", "no\n" },
        { "QUILLMOOR://oauth/callback?code=1\n", "ok\n" },
    };
    // Each case uses a connection of its own, and the first 60 bytes are enough to identify a
    // failing one.
    for (const auto& [bytes, answer] : cases)
        EXPECT_EQ(answerTo(name, bytes), answer) << bytes.left(60).constData();
    // Only one of the nine byte strings was accepted, so only one URL may arrive.
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], QUrl(QStringLiteral("QUILLMOOR://oauth/callback?code=1")));
}

TEST_F(CallbackRelayTest, ASilentConnectionIsDroppedAfterTheTimeOut)
{
    ASSERT_TRUE(relay.listen());
    // Without a newline the line never ends: the relay gives no answer, closes the connection, and
    // delivers nothing.
    EXPECT_EQ(answerTo(name, "quillmoor://oauth/callback?code=1"), QByteArray()) << "no newline: no answer";
    EXPECT_EQ(received.size(), 0);
    // The relay still serves.
    EXPECT_TRUE(whileServing<bool>([&] { return CallbackRelay::handOver(redirect, scheme, name).taken(); }));
}

TEST_F(CallbackRelayTest, TheSecondProcessSendsOnlyCallbackURLs)
{
    ASSERT_TRUE(relay.listen());
    // The refused URLs and the over-long one never show up in `received`, so handOver rejects them
    // before the relay takes anything.
    for (const char* url : { "https://q.test/", "file:///etc/passwd", "quillmoorx://oauth/callback" })
        EXPECT_FALSE(CallbackRelay::handOver(QUrl(QString::fromLatin1(url)), scheme, name).taken()) << url;
    // maxURLLength characters after the head put the whole URL past the bound by the length of the
    // head.
    const QUrl tooLong(QStringLiteral("quillmoor://oauth/callback?code=") + QString(CallbackRelay::maxURLLength, u'a'));
    EXPECT_FALSE(CallbackRelay::handOver(tooLong, scheme, name).taken());
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 0);

    // callbackURL checks a command-line argument. It accepts the scheme in any case and refuses
    // other schemes, empty text, option-like text and text with a space.
    const std::pair<const char*, bool> texts[] = { { "quillmoor://oauth/callback?code=a", true },
        { "Quillmoor://oauth/callback", true }, { "https://q.test/", false }, { "", false }, { "--help", false },
        { "quillmoor://oauth/call back", false } };
    for (const auto& [text, accepted] : texts)
        EXPECT_EQ(CallbackRelay::callbackURL(QString::fromLatin1(text), scheme).has_value(), accepted) << text;
}

TEST_F(CallbackRelayTest, TheArgumentAndTheSocketKeepOneLengthRule)
{
    ASSERT_TRUE(relay.listen());
    // The head's size counts QString units. For its ASCII text that equals the encoded byte count,
    // so the first two cases land exactly on the bound and one past it.
    const QString head = QStringLiteral("quillmoor://oauth/callback?code=");
    // The bound holds for the encoded form that goes over the socket: "é" takes 6 bytes there.
    const std::pair<QString, bool> texts[] = {
        { head + QString(CallbackRelay::maxURLLength - head.size(), u'a'), true },
        { head + QString(CallbackRelay::maxURLLength - head.size() + 1, u'a'), false },
        { head + QString(20, u'\u00e9'), true },
        { head + QString(700, u'\u00e9'), false }, // 1,432 bytes of UTF-8, 4,232 encoded
    };
    // Each text goes through both callbackURL and handOver, so the argument check and the socket
    // check must agree on every case.
    for (const auto& [text, fits] : texts) {
        const std::optional<QUrl> url = CallbackRelay::callbackURL(text, scheme);
        EXPECT_EQ(url.has_value(), fits) << text.size();
        const bool taken
            = whileServing<bool>([&] { return CallbackRelay::handOver(QUrl(text), scheme, name).taken(); });
        EXPECT_EQ(taken, fits) << text.size();
    }
}

TEST_F(CallbackRelayTest, APatientHandOverWaitsOutIdleConnectionsAndStopsAtARefusal)
{
    ASSERT_TRUE(relay.listen());
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    // Every allowed connection is filled with a socket that never sends anything, so the relay has
    // no room for another client.
    for (int i = 0; i < CallbackRelay::maxConnections; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(name);
        ASSERT_TRUE(idle.back()->waitForConnected(2000));
    }
    // Lets the relay accept the idle sockets before the handover tries to connect.
    QCoreApplication::processEvents();

    using Outcome = CallbackRelay::HandOverResult::Outcome;
    const auto once
        = whileServing<CallbackRelay::HandOverResult>([&] { return CallbackRelay::handOver(redirect, scheme, name); });
    // A single attempt gives up as unreachable and gives a reason.
    EXPECT_EQ(once.outcome, Outcome::unreachable) << "the relay is busy";
    EXPECT_FALSE(once.failure.isEmpty());
    const auto patient = whileServing<CallbackRelay::HandOverResult>(
        [&] { return CallbackRelay::handOverPatiently(redirect, scheme, 3s, name, 1s); });
    EXPECT_TRUE(patient.taken()) << patient.failure.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(received, QList<QUrl> { redirect });

    // A refusal is final: no waiting for it to change.
    QElapsedTimer clock;
    clock.start();
    const auto refusal = whileServing<CallbackRelay::HandOverResult>([&] {
        return CallbackRelay::handOverPatiently(QUrl(QStringLiteral("https://q.test/")), scheme, 3s, name, 1s);
    });
    EXPECT_EQ(refusal.outcome, Outcome::refused);
    // Well under both durations passed in, so a refusal ends the call without any waiting or
    // retrying.
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST_F(CallbackRelayTest, WithoutARunningInstanceNothingIsHandedOver)
{
    // No relay is listening, so nobody serves the socket, and the call must fail within its 200
    // ms.
    EXPECT_FALSE(CallbackRelay::handOver(redirect, scheme, name, 200ms).taken());
}

TEST_F(CallbackRelayTest, ASecondInstanceDoesNotTakeTheSocketOver)
{
    ASSERT_TRUE(relay.listen());
    CallbackRelay second(scheme, name);
    // The second relay's listen fails while the first is alive, and the first one still serves
    // afterwards.
    EXPECT_FALSE(second.listen());
    EXPECT_TRUE(whileServing<bool>([&] { return CallbackRelay::handOver(redirect, scheme, name).taken(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 1);
}

TEST_F(CallbackRelayTest, ASocketLeftBehindIsReplaced)
{
    // A socket file whose process is gone: bound, never listened on, never removed.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(descriptor, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    // sun_path must also hold the terminating zero. The address was zero-initialised, so the copy
    // leaves that zero in place.
    ASSERT_LT(std::size_t(path.size()), sizeof address.sun_path);
    std::copy(path.cbegin(), path.cend(), address.sun_path);
    // bind creates the socket file. Closing the descriptor without listen or unlink leaves a file
    // that refuses connections, and listen() must clear it away.
    ASSERT_EQ(::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(descriptor);
    ASSERT_TRUE(QFileInfo::exists(name));

    ASSERT_TRUE(relay.listen()) << relay.errorString().toStdString();
    EXPECT_TRUE(whileServing<bool>([&] { return CallbackRelay::handOver(redirect, scheme, name).taken(); }));
}

} // namespace
} // namespace quillmoor
