#include "Net/NetworkTransport.h"

#include "Net/APIError.h"
#include "Net/Logging.h"
#include "Net/TransportError.h"

#include <QCoro/QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstring>

namespace quillmoor {

namespace {

// Refuses every cookie and offers none: the service authenticates with bearer tokens only, and a
// stored cookie would outlive a sign-out.
class RefusingCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// A request body that can be read once only. When a connection closes before the answer, Qt's HTTP
// layer sends the request again by itself, whatever its method, and rewinds the body to do so; this
// body refuses to rewind, so the reply fails with ContentReSendError instead of a second sending.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray data)
        : m_data(std::move(data))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 size() const override { return m_data.size(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 count = std::min(max, m_data.size() - pos());
        if (count <= 0)
            return 0;
        std::memcpy(out, m_data.constData() + pos(), static_cast<size_t>(count));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
};

// Reads one reply's body as it arrives and enforces the two limits that Qt does not: the request's
// whole deadline and the size of the body. Either ends the reply at once, so a trickling or endless
// body is neither waited for nor kept.
class AnswerReader : public QObject {
public:
    enum class Stop { None, Deadline, TooLarge };

    AnswerReader(QNetworkReply* reply, std::chrono::milliseconds deadline, qint64 maxBody)
        : QObject(reply)
        , m_reply(reply)
        , m_maxBody(maxBody)
    {
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] { stop(Stop::Deadline); });
        m_deadline.start(deadline);
        // Without a bound Qt reads on as fast as the network delivers, however slowly it is taken.
        reply->setReadBufferSize(readAhead);
        connect(reply, &QNetworkReply::readyRead, this, &AnswerReader::take);
    }

    Stop stopped() const { return m_stop; }

    // The whole body, once the reply has finished.
    QByteArray body()
    {
        take();
        return std::exchange(m_body, {});
    }

private:
    static constexpr qint64 readAhead = 256 * 1024;

    void take()
    {
        if (m_stop != Stop::None)
            return;
        // read(n) allocates n bytes before it reads: asking for the whole limit each time made
        // every answer cost its limit (megabytes for a list) and left the freed heap resident.
        const qint64 room = m_maxBody + 1 - m_body.size();
        m_body += m_reply->read(std::min(room, m_reply->bytesAvailable()));
        if (m_body.size() > m_maxBody)
            stop(Stop::TooLarge);
    }

    void stop(Stop why)
    {
        if (m_stop != Stop::None)
            return;
        m_stop = why;
        m_body.clear();
        m_deadline.stop();
        m_reply->abort();
    }

    QNetworkReply* m_reply;
    qint64 m_maxBody;
    QByteArray m_body;
    QTimer m_deadline;
    Stop m_stop = Stop::None;
};

bool isHttp(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

// Reads may be sent again below us; they change nothing.
bool isRead(const QByteArray& method)
{
    return method == "GET" || method == "HEAD";
}

// Qt names a status of 400 and up by an error of its own, from the content, protocol or server
// groups (200 and up). The connection and proxy groups (below 200), a failed resend and a broken
// answer are network failures, even after a status.
bool isNetworkFailure(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError
        && (error < QNetworkReply::ContentAccessDenied || error == QNetworkReply::ContentReSendError
            || error == QNetworkReply::ProtocolFailure);
}

QNetworkRequest networkRequest(const HTTPRequest& request, std::chrono::milliseconds stallTimeout)
{
    QNetworkRequest out(request.url);
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(name, value);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // HTTP/2 retries requests in its own way, past the one-shot body: keep to the HTTP/1.1 path,
    // whose resends this transport prevents.
    out.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Zero would switch the time-out off. Qt ends a reply that has not moved for this long.
    out.setTransferTimeout(static_cast<int>(std::clamp<qint64>(stallTimeout.count(), 1, INT_MAX)));
    // Bodies as they are sent: Qt decodes a compressed body itself and then hides its length, so a
    // body cut short would pass for a whole one. Asking for no encoding keeps every body checkable
    // against its length; Qt decodes nothing it did not ask for.
    out.setRawHeader("Accept-Encoding", "identity");
    return out;
}

// The body length the answer announced. Qt ends a reply whose connection closes while it reads the
// body as if the close had marked the end, in some orders of events, even under a Content-Length,
// so this check is what tells a cut-off body from a whole one then.
std::optional<qint64> declaredLength(const QNetworkReply& reply)
{
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid())
        return std::nullopt;
    return length.toLongLong();
}

// Whether the answer came in chunks, whose last one marks the end of its body.
bool isChunked(const QNetworkReply& reply)
{
    return reply.rawHeader("Transfer-Encoding").toLower().contains("chunked");
}

HTTPResponse responseOf(const QNetworkReply& reply, qint64 status)
{
    HTTPResponse response;
    response.status = status;
    // A name repeated in another case replaces the earlier value.
    for (const auto& [name, value] : reply.rawHeaderPairs())
        response.headers.insert(QString::fromLatin1(name).toLower(), QString::fromLatin1(value));
    return response;
}

} // namespace

NetworkTransport::NetworkTransport(std::chrono::milliseconds stallTimeout)
    : m_manager(std::make_unique<QNetworkAccessManager>())
    , m_stallTimeout(stallTimeout)
{
    m_manager->setCookieJar(new RefusingCookieJar(m_manager.get()));
    m_manager->setCache(nullptr);
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_manager->setStrictTransportSecurityEnabled(false);
}

NetworkTransport::~NetworkTransport() = default;

QCoro::Task<HTTPResponse> NetworkTransport::send(HTTPRequest request)
{
    // Only the path: a query or a body may carry what a log must not.
    const QString what = QString::fromLatin1(request.method) + u' ' + request.url.path();
    // Only HTTP answers anything here: another scheme (a file, a data URL) is never read.
    if (!isHttp(request.url)) {
        qCWarning(lcNet).noquote() << what << "not sent: not an HTTP address";
        throw APIError::noAnswer();
    }

    const QNetworkRequest outgoing = networkRequest(request, m_stallTimeout);
    OneShotBody* body = isRead(request.method) ? nullptr : new OneShotBody(request.body.value_or(QByteArray()));
    const QPointer<QNetworkReply> reply = m_manager->sendCustomRequest(outgoing, request.method, body);
    if (body)
        body->setParent(reply.data());
    const QPointer<AnswerReader> reader = new AnswerReader(reply.data(), request.timeout, request.maxAnswerBytes);
    // Released once this coroutine is done with it, however it ends; the guard sees a reply that
    // its manager already deleted.
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    QElapsedTimer elapsed;
    elapsed.start();

    co_await reply.data();

    const AnswerReader::Stop stopped = reader ? reader->stopped() : AnswerReader::Stop::None;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (stopped == AnswerReader::Stop::TooLarge && status.isValid()) {
        qCWarning(lcNet).noquote() << what << "answered" << status.toLongLong() << "with a body over"
                                   << request.maxAnswerBytes << "bytes: dropped unread";
        HTTPResponse response = responseOf(*reply, status.toLongLong());
        response.bodyTooLarge = true;
        co_return response;
    }
    if (stopped == AnswerReader::Stop::Deadline) {
        qCWarning(lcNet).noquote() << what << "failed: no whole answer within" << request.timeout.count() << "ms";
        throw TransportError(QNetworkReply::TimeoutError, QStringLiteral("No whole answer before the deadline"));
    }
    // With a status and no failure of the network the server answered, even when Qt flags 4xx and
    // 5xx as errors; a status followed by a broken connection is no answer.
    if (status.isValid() && !isNetworkFailure(reply->error())) {
        HTTPResponse response = responseOf(*reply, status.toLongLong());
        if (reader)
            response.data = reader->body();
        if (const std::optional<qint64> declared = declaredLength(*reply);
            declared && *declared != response.data.size()) {
            qCWarning(lcNet).noquote() << what << "failed: the answer broke off after" << response.data.size() << "of"
                                       << *declared << "bytes";
            throw TransportError(QNetworkReply::RemoteHostClosedError, QStringLiteral("The answer broke off"));
        } else if (!declared && !isChunked(*reply)) {
            response.endedByClose = true;
        }
        qCDebug(lcNet).noquote() << what << "answered" << response.status << "in" << elapsed.elapsed() << "ms";
        co_return response;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcNet).noquote() << what << "failed" << (status.isValid() ? "after its status:" : ":")
                                   << reply->error() << reply->errorString();
        throw TransportError(reply->error(), reply->errorString());
    }
    qCWarning(lcNet).noquote() << what << "failed: the answer is not HTTP";
    throw APIError::noAnswer();
}

} // namespace quillmoor
