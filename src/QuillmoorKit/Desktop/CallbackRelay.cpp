#include "Desktop/CallbackRelay.h"

#include "Desktop/Logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace quillmoor {

namespace {

const QByteArray accepted = "ok\n";
const QByteArray refused = "no\n";

// The user the process at the other end of a connected local socket runs as.
bool peerIsThisUser(qintptr descriptor)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    if (descriptor < 0 || getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == geteuid();
}

} // namespace

CallbackRelay::CallbackRelay(QString scheme, QString name, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , m_scheme(scheme.toLower())
    , m_name(std::move(name))
    , m_timeout(timeout)
    , m_lock(m_name + QStringLiteral(".lock"))
{
    // The socket file itself is made readable and writable by this user only.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(maxConnections);
    connect(&m_server, &QLocalServer::newConnection, this, &CallbackRelay::accept);
}

CallbackRelay::~CallbackRelay() = default;

QString CallbackRelay::defaultName()
{
    const QString file = QStringLiteral("quillmoor-callback-%1").arg(geteuid());
    // Qt makes sure the runtime folder belongs to this user and nobody else may enter it.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return (folder.isEmpty() ? QDir::tempPath() : folder) + u'/' + file;
}

bool CallbackRelay::claim()
{
    // Qt moves a new socket into place over an old one, so the lock, not the socket, decides which
    // instance serves; a lock whose process has ended is taken over.
    return m_lock.isLocked() || m_lock.tryLock(0);
}

bool CallbackRelay::listen()
{
    if (m_server.isListening())
        return true;
    if (!claim())
        return false;
    QLocalServer::removeServer(m_name); // left behind by an instance that ended
    return m_server.listen(m_name);
}

QString CallbackRelay::errorString() const
{
    if (!m_lock.isLocked())
        return QStringLiteral("another instance holds %1").arg(m_lock.fileName());
    return m_server.errorString();
}

std::optional<QUrl> CallbackRelay::callbackURL(const QString& text, const QString& scheme)
{
    // A cheap bound first: no text longer than this has a short enough encoded form.
    if (text.size() > maxURLLength)
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != scheme.toLower())
        return std::nullopt;
    if (url.toString(QUrl::FullyEncoded).size() > maxURLLength)
        return std::nullopt;
    return url;
}

void CallbackRelay::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (m_open >= maxConnections || !peerIsThisUser(socket->socketDescriptor())) {
            qCWarning(lcDesktop) << "The relay dropped a connection:"
                                 << (m_open >= maxConnections ? "too many are open" : "it comes from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        QTimer::singleShot(m_timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });

        struct Reading {
            QByteArray buffer;
            bool answered = false;
        };
        const auto reading = std::make_shared<Reading>();
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, reading] {
            if (reading->answered) {
                socket->readAll();
                return;
            }
            reading->buffer += socket->readAll();
            const qsizetype newline = reading->buffer.indexOf('\n');
            if (newline < 0 && reading->buffer.size() <= maxURLLength)
                return; // more to come
            reading->answered = true;
            std::optional<QUrl> url;
            // One URL and its newline, nothing after it.
            if (newline == reading->buffer.size() - 1)
                url = callbackURL(QString::fromUtf8(reading->buffer.first(newline)), m_scheme);
            socket->write(url ? accepted : refused);
            socket->disconnectFromServer();
            if (url)
                emit received(*url);
        });
    }
}

CallbackRelay::HandOverResult CallbackRelay::handOver(
    const QUrl& url, const QString& scheme, const QString& name, std::chrono::milliseconds timeout)
{
    using Outcome = HandOverResult::Outcome;
    const std::optional<QUrl> checked = callbackURL(url.toString(QUrl::FullyEncoded), scheme);
    if (!checked)
        return { Outcome::refused,
            QStringLiteral("the address is not a %1: link of at most %2 characters").arg(scheme).arg(maxURLLength) };
    const int wait = int(timeout.count());
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(wait))
        return { Outcome::unreachable, socket.errorString() };
    if (!peerIsThisUser(socket.socketDescriptor()))
        return { Outcome::refused, QStringLiteral("%1 belongs to another user").arg(name) };
    socket.write(checked->toString(QUrl::FullyEncoded).toUtf8() + '\n');
    if (!socket.waitForBytesWritten(wait))
        return { Outcome::unreachable, socket.errorString() };
    QByteArray answer;
    while (answer.size() < accepted.size() && socket.waitForReadyRead(wait))
        answer += socket.readAll();
    if (answer == accepted)
        return { Outcome::taken, QString() };
    if (answer == refused)
        return { Outcome::refused, QStringLiteral("the running instance refused the address") };
    // Closed without an answer: the instance is busy with other connections, or gave no answer in time.
    return { Outcome::unreachable, QStringLiteral("the running instance gave no answer") };
}

CallbackRelay::HandOverResult CallbackRelay::handOverPatiently(const QUrl& url, const QString& scheme,
    std::chrono::milliseconds patience, const QString& name, std::chrono::milliseconds timeout)
{
    constexpr std::chrono::milliseconds pause { 200 };
    const QDeadlineTimer deadline(patience);
    while (true) {
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        HandOverResult result = handOver(url, scheme, name, std::min(timeout, std::max(left, pause)));
        if (result.outcome != HandOverResult::Outcome::unreachable || deadline.hasExpired())
            return result;
        qCDebug(lcDesktop) << "The running instance could not be reached, trying again:" << result.failure;
        std::this_thread::sleep_for(std::min(pause, std::chrono::milliseconds(deadline.remainingTime())));
    }
}

} // namespace quillmoor
