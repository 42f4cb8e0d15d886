#include "Net/NetworkTransport.h"

#include "Net/APIError.h"
#include "Net/TransportError.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <climits>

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

bool isHttp(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

QNetworkRequest networkRequest(const HTTPRequest& request, std::chrono::milliseconds timeout)
{
    QNetworkRequest out(request.url);
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(name, value);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Zero would switch the time-out off.
    const qint64 milliseconds = std::clamp<qint64>(std::min(timeout, request.timeout).count(), 1, INT_MAX);
    out.setTransferTimeout(static_cast<int>(milliseconds));
    // A method whose request carries content says so even when there is none: without a length,
    // a server may wait for a body until it gives up.
    if (!request.body && (request.method == "POST" || request.method == "PUT" || request.method == "PATCH"))
        out.setRawHeader("Content-Length", "0");
    return out;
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

NetworkTransport::NetworkTransport(std::chrono::milliseconds timeout)
    : m_manager(std::make_unique<QNetworkAccessManager>())
    , m_timeout(timeout)
{
    m_manager->setCookieJar(new RefusingCookieJar(m_manager.get()));
    m_manager->setCache(nullptr);
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_manager->setStrictTransportSecurityEnabled(false);
}

NetworkTransport::~NetworkTransport() = default;

QCoro::Task<HTTPResponse> NetworkTransport::send(HTTPRequest request)
{
    // Only HTTP answers anything here: another scheme (a file, a data URL) is never read.
    if (!isHttp(request.url))
        throw APIError::noAnswer();

    const QNetworkRequest outgoing = networkRequest(request, m_timeout);
    const QPointer<QNetworkReply> reply = request.body
        ? m_manager->sendCustomRequest(outgoing, request.method, *request.body)
        : m_manager->sendCustomRequest(outgoing, request.method);
    // Released once this coroutine is done with it, however it ends; the guard sees a reply that
    // its manager already deleted.
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });

    co_await reply.data();

    // With a status the server answered, even when Qt flags 4xx and 5xx as errors.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        HTTPResponse response = responseOf(*reply, status.toLongLong());
        response.data = reply->readAll();
        co_return response;
    }
    if (reply->error() != QNetworkReply::NoError)
        throw TransportError(reply->error(), reply->errorString());
    throw APIError::noAnswer();
}

} // namespace quillmoor
