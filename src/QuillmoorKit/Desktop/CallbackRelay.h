#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace quillmoor {

// Hands a sign-in redirect from a second `quillmoor <url>` process (started by the desktop for
// the callback scheme) to the running app, over a local socket that only this user can reach.
//
// The running app listens and passes every URL it receives to the web authenticator (or, when no
// sign-in waits there, to the model's URL handling). Each connection carries one URL of the
// callback scheme, at most `maxURLLength` bytes and a newline, within `connectionTimeout`; the
// answer is "ok" or "no" and the connection closes. Anything else is refused. Both ends check that
// the other runs as this user.
class CallbackRelay : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxURLLength = 4096;
    static constexpr std::chrono::milliseconds connectionTimeout{5000};
    static constexpr int maxConnections = 8;

    // Accepts URLs whose scheme, in lower case, is `scheme`. `name` is the socket's path; a
    // connection that has not sent its URL within `timeout` is dropped.
    explicit CallbackRelay(QString scheme, QString name = defaultName(),
        std::chrono::milliseconds timeout = connectionTimeout, QObject* parent = nullptr);
    ~CallbackRelay() override;

    // The per-user socket: "quillmoor-callback-<uid>" in the user's runtime folder (the temporary
    // folder when there is none; the peer checks still keep other users out).
    static QString defaultName();

    // Starts listening; a socket left behind by an instance that ended is replaced. False when
    // another instance is listening or the socket cannot be made (see errorString). The instance
    // that listens holds "<name>.lock" until it ends.
    bool listen();
    bool isListening() const { return m_server.isListening(); }
    QString errorString() const;
    const QString& name() const { return m_name; }

    // `text` as a URL of `scheme` within the length bound, or nothing.
    static std::optional<QUrl> callbackURL(const QString& text, const QString& scheme);

    // The second process's side: sends `url` to the running instance and waits for its answer.
    // True when it took the URL. Blocks for at most about `timeout` per step; needs no event loop.
    static bool handOver(const QUrl& url, const QString& scheme, const QString& name = defaultName(),
        std::chrono::milliseconds timeout = connectionTimeout);

signals:
    void received(const QUrl& url);

private:
    void accept();

    QString m_scheme;
    QString m_name;
    std::chrono::milliseconds m_timeout;
    QLockFile m_lock;
    QLocalServer m_server;
    int m_open = 0;
};

} // namespace quillmoor
