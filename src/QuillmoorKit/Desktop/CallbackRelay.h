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
// callback scheme, at most `maxURLLength` bytes in its fully encoded form and a newline, within
// `connectionTimeout`; the answer is "ok" or "no" and the connection closes. Anything else is
// refused. Both ends check that the other runs as this user.
//
// The relay is also what keeps the app to one instance: the instance that holds its lock is the
// app; every later start only hands over.
class CallbackRelay : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype maxURLLength = 4096;
    static constexpr std::chrono::milliseconds connectionTimeout { 5000 };
    static constexpr int maxConnections = 8;
    // How long a later start keeps trying to reach a running instance that is busy or not answering.
    static constexpr std::chrono::milliseconds handOverPatience { 2 * connectionTimeout };

    // What became of a hand-over; `failure` says why the running instance did not take the URL.
    struct HandOverResult {
        enum class Outcome { taken, refused, unreachable };
        Outcome outcome = Outcome::unreachable;
        QString failure;

        bool taken() const { return outcome == Outcome::taken; }
    };

    // Accepts URLs whose scheme, in lower case, is `scheme`. `name` is the socket's path; a
    // connection that has not sent its URL within `timeout` is dropped.
    explicit CallbackRelay(QString scheme, QString name = defaultName(),
        std::chrono::milliseconds timeout = connectionTimeout, QObject* parent = nullptr);
    ~CallbackRelay() override;

    // The per-user socket: "quillmoor-callback-<uid>" in the user's runtime folder (the temporary
    // folder when there is none; the peer checks still keep other users out).
    static QString defaultName();

    // Takes "<name>.lock", held until this relay ends: true when this process is now the one
    // instance (also when it held the lock already), false while another instance runs.
    bool claim();
    // Claims and starts listening; a socket left behind by an instance that ended is replaced.
    // False when another instance holds the lock or the socket cannot be made (see errorString).
    bool listen();
    bool isListening() const { return m_server.isListening(); }
    QString errorString() const;
    const QString& name() const { return m_name; }

    // `text` as a URL of `scheme` whose fully encoded form, the one that goes over the socket, is
    // within the length bound; otherwise nothing. Both ends apply this one rule.
    static std::optional<QUrl> callbackURL(const QString& text, const QString& scheme);

    // The second process's side: sends `url` to the running instance and waits for its answer.
    // Blocks for at most about `timeout` per step; needs no event loop.
    static HandOverResult handOver(const QUrl& url, const QString& scheme, const QString& name = defaultName(),
        std::chrono::milliseconds timeout = connectionTimeout);
    // Hands over again and again, a moment apart, while the running instance cannot be reached
    // (busy with other connections, or still starting), for at most `patience`. Stops at once when
    // the URL is taken or refused.
    static HandOverResult handOverPatiently(const QUrl& url, const QString& scheme,
        std::chrono::milliseconds patience = handOverPatience, const QString& name = defaultName(),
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
