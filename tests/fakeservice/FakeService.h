#pragma once

#include "fakeservice/FakeState.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace quillmoor::test {

using FakeHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as the service received it, and what it answered.
struct FakeRequest {
    QByteArray method;
    QString path; // decoded, without the query
    QByteArray target; // as sent, with the query
    QList<QPair<QString, QString>> query; // decoded, in the order sent
    FakeHeaders headers; // names lower-cased
    QByteArray body;
    QString route; // the matched route ("GET /v2/time_entries/{id}"), empty when none
    int status = 0; // the status answered

    std::optional<QByteArray> header(QByteArrayView name) const;
    std::optional<QString> queryValue(const QString& key) const;
};

// How an answer travels: faults of the connection rather than of the service.
struct FakeDelivery {
    enum class Cut {
        None,
        BeforeAnswer, // the request is read and handled, then the connection closes without a status
        MidBody, // the status, the headers with the body's whole length and half the body, then a close
        StallMidBody, // the same half, then nothing more until the service stops
        RequestLost, // the request is read, then the connection closes before the service handles it
    };
    Cut cut = Cut::None;
    // When set, the service handles the request, and a gateway in front of it answers with this
    // status (502, 504) in place of the service's answer, which never reached it.
    int gatewayStatus = 0;
    // When set, the body goes out with neither a length nor chunks: the close of the connection
    // ends it, after half of it with a cut.
    bool closeDelimited = false;
    // When set, the body goes out one byte at a time, this far apart.
    std::chrono::milliseconds bytePace { 0 };
    // When set, the body is this many spaces made while sending, with no length and in chunks, so
    // that an answer far larger than memory can be sent.
    qint64 fillerBytes = 0;
    // When set, the body goes out gzip-compressed under "Content-Encoding: gzip", whatever the
    // request accepts, with the compressed length; a cut halves the compressed bytes.
    bool gzip = false;
};

// What a route answers.
struct FakeAnswer {
    int status = 200;
    FakeHeaders headers;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    FakeDelivery delivery {};

    static FakeAnswer json(int status, const QJsonObject& object);
    static FakeAnswer empty(int status);
};

// One call of a route: the request and the {id} parts of its path, in order.
struct FakeCall {
    const FakeRequest& request;
    QList<qint64> ids;
};

// Answers the next requests of one route in its place: after `delay`, with `status`, `headers` and
// `body`; a status of 0 answers normally after the delay.
struct FakeFault {
    int status = 0;
    FakeHeaders headers;
    QByteArray body;
    std::chrono::milliseconds delay { 0 };
    QByteArray contentType = "application/json; charset=utf-8"; // sent only with a body
    FakeDelivery delivery {}; // applies to the normal answer too when `status` is 0
};

// An in-process stand-in for the Quillmoor service over real HTTP on 127.0.0.1. It keeps state,
// checks requests the way the real service does, logs every request and can be told to misbehave.
// Route modules add its routes (installRestRoutes); the OAuth server's routes come the same way,
// with their own part of FakeState and the same access tokens.
// httplib serves on its own threads, so everything here is guarded by one lock.
class FakeService {
public:
    using Handler = std::function<FakeAnswer(const FakeCall&, FakeState&)>;

    explicit FakeService(FakeState state = {}, QString basePath = {});
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // Binds 127.0.0.1 (port 0: any free port), then serves on a thread. Throws on failure.
    void start(int port = 0);
    void stop();
    int port() const { return m_port; }
    // "http://127.0.0.1:<port><basePath>/": the root the app's paths are appended to.
    QUrl baseUrl() const;

    // Adds a route: `pattern` is "METHOD /path" relative to the base path, where "{id}" stands
    // for a decimal id. Routes are added before start().
    void route(const QString& pattern, Handler handler);

    // Runs `change` on the state under the lock and hands back its result.
    template <typename Change> auto withState(Change change)
    {
        const std::lock_guard lock(m_mutex);
        return change(m_state);
    }

    // Accepts `token` as a bearer token with these scopes.
    void grantToken(const QString& token, const QStringList& scopes);

    // The next `times` requests of `route` ("GET /v2/users/me") get `fault`. Throws for an
    // unknown route.
    void failNext(const QString& route, FakeFault fault, int times = 1);

    // Answers `request` as if it had come over HTTP, without a socket: matched, faulted and logged
    // like any other. For tests that decide themselves when each answer arrives.
    FakeAnswer handle(FakeRequest request);

    QList<FakeRequest> requests() const;
    // Bytes of filler bodies sent so far (FakeDelivery::fillerBytes).
    qint64 fillerSent() const { return m_fillerSent; }
    QList<FakeRequest> requests(const QString& route) const;
    void clearRequests();

private:
    struct Route {
        QString name; // the pattern as given
        QByteArray method;
        QStringList segments;
        Handler handler;
    };
    struct PendingFault {
        QString route;
        FakeFault fault;
        int remaining = 0;
    };

    FakeAnswer dispatch(FakeRequest& request);
    // Writes `answer` into `out` the way its delivery says.
    void deliver(const FakeAnswer& answer, const httplib::Request& in, httplib::Response& out);
    const Route* match(const FakeRequest& request, QList<qint64>& ids) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // wakes delayed answers when the service stops
    bool m_stopping = false;
    FakeState m_state;
    QString m_basePath;
    QList<Route> m_routes;
    QList<PendingFault> m_faults;
    QList<FakeRequest> m_log;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<qint64> m_fillerSent { 0 };
};

// The REST API of the service: user, company, project assignments, time entries and clients.
void installRestRoutes(FakeService& service);
// The OAuth server: registration, the authorization page, and the token path (code exchange,
// refresh, revocation).
void installOAuthRoutes(FakeService& service);

} // namespace quillmoor::test
