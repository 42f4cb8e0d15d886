#include "Net/APIClient.h"

#include "Core/KitBundleToken.h"
#include "Net/APIError.h"
#include "Net/AuthError.h"
#include "Net/JSON.h"
#include "Net/Logging.h"
#include "Net/NewClientBody.h"
#include "Net/OAuthConfig.h"
#include "Net/ProjectAssignmentsPage.h"
#include "Net/TimeEntriesPage.h"
#include "Net/TransportError.h"
#include "Net/URLPath.h"

#include <QFuture>
#include <QMap>
#include <QPromise>
#include <QSet>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <exception>
#include <memory>
#include <type_traits>

namespace quillmoor {

namespace {

// Sorted by key, as the query is sent.
using Query = QMap<QString, QString>;

constexpr qint64 smallAnswer = HTTPRequest::defaultMaxAnswerBytes;
constexpr qint64 bulkAnswer = APIClient::maxBulkAnswerBytes;

using Connection = APIClient::Connection;

APIError signInEnded()
{
    return APIError(APIError::Kind::Auth, 401,
        KitBundleToken::text("Your Quillmoor sign-in ended. Sign in again.",
            "A request was refused because the sign-in is no longer valid."));
}

APIError undecodable(qint64 status)
{
    return APIError(APIError::Kind::Decoding, status,
        KitBundleToken::text("Quillmoor sent an answer this app doesn't understand. Update Quillmoor.",
            "An answer of the server could not be read; a newer version of the app may read it."));
}

APIError endlessPages(qint64 status)
{
    return APIError(APIError::Kind::Server, status,
        KitBundleToken::text("Quillmoor kept sending more pages. Try again later.",
            "A list from the server never ended, so it was not read."));
}

QString queryText(const Query& query)
{
    QStringList items;
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        items.append(
            QString::fromLatin1(QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value())));
    return items.join(u'&');
}

// The session's token; its failures become the client's: no network is being offline, anything
// else is a sign-in that ended.
QCoro::Task<QString> accessToken(Connection connection, std::optional<QString> rejected)
{
    if (!connection.auth)
        throw signInEnded();
    std::exception_ptr failure;
    try {
        co_return co_await connection.auth->accessToken(std::move(rejected));
    } catch (const AuthError& error) {
        qCWarning(lcNet) << "No access token to send:" << error.what();
        if (error.kind() == AuthError::Kind::Network)
            failure = std::make_exception_ptr(APIError::offline());
    } catch (const std::exception& error) {
        qCWarning(lcNet) << "No access token to send:" << error.what();
    }
    if (failure)
        std::rethrow_exception(failure);
    throw signInEnded();
}

QCoro::Task<HTTPResponse> attempt(Connection connection, QByteArray method, QString path, Query query,
    std::optional<QByteArray> body, qint64 maxAnswer, QString token)
{
    HTTPRequest request;
    request.url = URLPath::appending(connection.baseURL, path);
    if (!query.isEmpty())
        request.url.setQuery(queryText(query));
    request.method = method;
    request.timeout = TimeEntriesAPI::requestDeadline;
    request.maxAnswerBytes = maxAnswer;
    request.headers = {
        { "Authorization", "Bearer " + token.toUtf8() },
        { "Accept", "application/json" },
        { "User-Agent", QByteArray(OAuthConfig::registeredClientName) + "/1.0" },
    };
    if (body) {
        request.headers.emplaceBack("Content-Type", "application/json");
        request.body = std::move(body);
    }

    std::exception_ptr failure;
    try {
        HTTPResponse response = co_await connection.transport->send(std::move(request));
        connection.serviceClock->note(response);
        co_return response;
    } catch (const APIError&) {
        failure = std::current_exception();
    } catch (const TransportError& error) {
        // The transport has said why. A write that may have arrived may have been carried out.
        failure = std::make_exception_ptr(error.mayHaveArrived() ? APIError::answerLost() : APIError::offline());
    } catch (...) {
        failure = std::make_exception_ptr(APIError::offline());
    }
    std::rethrow_exception(failure);
}

// One request with the refused-token rule: a 401 is answered by one resend with a newer token; a
// second 401 ends the sign-in. Returns only 2xx answers.
QCoro::Task<HTTPResponse> perform(Connection connection, QByteArray method, QString path, Query query,
    std::optional<QByteArray> body, qint64 maxAnswer = smallAnswer)
{
    // A request belongs to the sign-in it began under: a token of a later sign-in may be another
    // user's. Not sent then, as when no answer came.
    const quint64 signIn = connection.auth ? connection.auth->signInGeneration() : 0;
    const auto sameSignIn = [&] {
        if (connection.auth && connection.auth->signInGeneration() == signIn)
            return;
        qCWarning(lcNet).noquote() << method << path << "not sent: the sign-in it was made under has ended";
        throw APIError::offline();
    };
    QString token = co_await accessToken(connection, std::nullopt);
    sameSignIn();
    HTTPResponse response = co_await attempt(connection, method, path, query, body, maxAnswer, token);
    if (response.status == 401) {
        qCDebug(lcNet).noquote() << method << path << "refused the token: sending once more with a newer one";
        token = co_await accessToken(connection, token);
        sameSignIn();
        response = co_await attempt(connection, method, path, query, body, maxAnswer, token);
        if (response.status == 401) {
            qCWarning(lcNet).noquote() << method << path << "refused a newer token too: the sign-in has ended";
            if (connection.auth)
                co_await connection.auth->end(token);
            throw signInEnded();
        }
    }
    if (response.status < 200 || response.status > 299) {
        // The server's own message may quote what was sent; the status says enough here.
        qCWarning(lcNet).noquote() << method << path << "refused with" << response.status;
        throw method == "GET" ? APIError::from(response) : APIError::fromWrite(response);
    }
    co_return response;
}

// A body dropped for its size cannot be read either. One that only the connection's close ended
// and does not decode was most likely cut short on the way (a proxy that dropped the connection):
// no answer came, rather than one of a newer version.
template <typename Record> Record decode(const HTTPResponse& response, const QString& path)
{
    QByteArray cause = "its body was too large";
    if (!response.bodyTooLarge) {
        try {
            return JSON::decode<Record>(response.data);
        } catch (const std::exception& error) {
            cause = error.what();
        } catch (...) {
            cause = "unknown";
        }
        if (response.endedByClose) {
            qCWarning(lcNet).noquote() << path << "answered" << response.status
                                       << "with a body that the connection's close ended and that cannot be read:"
                                       << cause;
            throw APIError::answerLost();
        }
    }
    qCWarning(lcNet).noquote() << path << "answered" << response.status << "with what cannot be read:" << cause;
    throw undecodable(response.status);
}

// A list this long (a few hundred entries) takes the GUI thread tens of milliseconds to read: it is
// read on a worker thread, so that keys and clicks meanwhile do not wait for it.
constexpr qsizetype readApartBytes = 64 * 1024;

template <typename Record> QFuture<Record> decodeApart(HTTPResponse response, QString path)
{
    auto promise = std::make_shared<QPromise<Record>>();
    QFuture<Record> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, response = std::move(response), path = std::move(path)] {
        try {
            promise->addResult(decode<Record>(response, path));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// A record's instants, which the service wrote in its own time, in ours; other records have none.
template <typename Record> void toOurTime(Record& record, const ServiceClock& clock)
{
    if constexpr (std::is_same_v<Record, TimeEntryDTO>) {
        if (record.timerStartedAt)
            record.timerStartedAt = clock.toOurs(*record.timerStartedAt);
        if (record.createdAt)
            record.createdAt = clock.toOurs(*record.createdAt);
    }
}

template <typename Record>
QCoro::Task<Record> fetch(Connection connection, QByteArray method, QString path, std::optional<QByteArray> body,
    qint64 maxAnswer = smallAnswer)
{
    const std::shared_ptr<ServiceClock> clock = connection.serviceClock;
    const HTTPResponse response
        = co_await perform(std::move(connection), std::move(method), path, Query(), std::move(body), maxAnswer);
    Record record = decode<Record>(response, path);
    toOurTime(record, *clock);
    co_return record;
}

// Every page of a list, in order: the page the server names next, until it names none. An item
// already read is not taken again: a change made while the pages are read shifts them, and the item
// at the end of one page then opens the next one too.
template <typename Page, typename Item>
QCoro::Task<QList<Item>> allPages(Connection connection, QString path, Query query, QList<Item> Page::*items)
{
    QList<Item> out;
    QSet<qint64> ids;
    QSet<qint64> asked;
    qint64 page = 1;
    while (true) {
        asked.insert(page);
        Query pageQuery = query;
        pageQuery.insert(QStringLiteral("page"), QString::number(page));
        pageQuery.insert(QStringLiteral("per_page"), QString::number(APIClient::pageSize));
        const HTTPResponse response = co_await perform(connection, "GET", path, pageQuery, std::nullopt, bulkAnswer);
        Page decoded;
        if (response.data.size() < readApartBytes) {
            decoded = decode<Page>(response, path);
        } else {
            QFuture<Page> reading = decodeApart<Page>(response, path);
            decoded = co_await reading;
        }
        for (Item& item : decoded.*items) {
            if (!ids.contains(item.id)) {
                ids.insert(item.id);
                toOurTime(item, *connection.serviceClock);
                out.append(std::move(item));
            }
        }
        if (!decoded.nextPage)
            co_return out;
        // A page asked for before would start the same list again.
        if (asked.size() >= APIClient::maxPages || asked.contains(*decoded.nextPage)) {
            qCWarning(lcNet).noquote() << path << "kept naming further pages; stopped after" << asked.size();
            throw endlessPages(response.status);
        }
        page = *decoded.nextPage;
    }
}

QString entryPath(qint64 id, const char* action = nullptr)
{
    QString path = QStringLiteral("v2/time_entries/") + QString::number(id);
    if (action)
        path += u'/' + QString::fromLatin1(action);
    return path;
}

QCoro::Task<TimeEntryDTO> createEntry(Connection connection, NewTimeEntryBody body)
{
    QByteArray json = body.toJson(); // before a token is asked for
    co_return co_await fetch<TimeEntryDTO>(
        std::move(connection), "POST", QStringLiteral("v2/time_entries"), std::move(json), bulkAnswer);
}

QCoro::Task<TimeEntryDTO> updateEntry(Connection connection, qint64 id, TimeEntryPatchBody patch)
{
    QByteArray json = patch.toJson();
    co_return co_await fetch<TimeEntryDTO>(std::move(connection), "PATCH", entryPath(id), std::move(json), bulkAnswer);
}

QCoro::Task<ClientDTO> createClientNamed(Connection connection, QString name)
{
    NewClientBody body;
    body.name = std::move(name);
    QByteArray json = body.toJson();
    co_return co_await fetch<ClientDTO>(std::move(connection), "POST", QStringLiteral("v2/clients"), std::move(json));
}

QCoro::Task<void> deleteEntry(Connection connection, qint64 id)
{
    co_await perform(std::move(connection), "DELETE", entryPath(id), Query(), std::nullopt);
}

QCoro::Task<QList<TimeEntryDTO>> entries(Connection connection, Query query)
{
    return allPages<TimeEntriesPage>(
        std::move(connection), QStringLiteral("v2/time_entries"), std::move(query), &TimeEntriesPage::timeEntries);
}

} // namespace

APIClient::APIClient(QUrl baseURL, AuthSession* auth, std::shared_ptr<HTTPTransport> transport, Clock now)
    : m_connection { std::move(baseURL), auth, std::move(transport), std::make_shared<ServiceClock>(std::move(now)) }
{
}

QCoro::Task<UserDTO> APIClient::me()
{
    return fetch<UserDTO>(m_connection, "GET", QStringLiteral("v2/users/me"), std::nullopt);
}

QCoro::Task<CompanyDTO> APIClient::company()
{
    return fetch<CompanyDTO>(m_connection, "GET", QStringLiteral("v2/company"), std::nullopt);
}

QCoro::Task<QList<ProjectAssignmentDTO>> APIClient::projectAssignments()
{
    return allPages<ProjectAssignmentsPage>(m_connection, QStringLiteral("v2/users/me/project_assignments"), Query(),
        &ProjectAssignmentsPage::projectAssignments);
}

QCoro::Task<QList<TimeEntryDTO>> APIClient::timeEntries(qint64 userId, QString from, QString to)
{
    Query query;
    query.insert(QStringLiteral("user_id"), QString::number(userId));
    query.insert(QStringLiteral("from"), from);
    query.insert(QStringLiteral("to"), to);
    return entries(m_connection, std::move(query));
}

QCoro::Task<QList<TimeEntryDTO>> APIClient::runningEntries(qint64 userId)
{
    Query query;
    query.insert(QStringLiteral("user_id"), QString::number(userId));
    query.insert(QStringLiteral("is_running"), QStringLiteral("true"));
    return entries(m_connection, std::move(query));
}

QCoro::Task<TimeEntryDTO> APIClient::timeEntry(qint64 id)
{
    return fetch<TimeEntryDTO>(m_connection, "GET", entryPath(id), std::nullopt, bulkAnswer);
}

QCoro::Task<TimeEntryDTO> APIClient::createTimeEntry(NewTimeEntryBody body)
{
    return createEntry(m_connection, std::move(body));
}

QCoro::Task<TimeEntryDTO> APIClient::updateTimeEntry(qint64 id, TimeEntryPatchBody patch)
{
    return updateEntry(m_connection, id, std::move(patch));
}

QCoro::Task<void> APIClient::deleteTimeEntry(qint64 id)
{
    return deleteEntry(m_connection, id);
}

QCoro::Task<TimeEntryDTO> APIClient::restartTimeEntry(qint64 id)
{
    return fetch<TimeEntryDTO>(m_connection, "PATCH", entryPath(id, "restart"), std::nullopt, bulkAnswer);
}

QCoro::Task<TimeEntryDTO> APIClient::stopTimeEntry(qint64 id)
{
    return fetch<TimeEntryDTO>(m_connection, "PATCH", entryPath(id, "stop"), std::nullopt, bulkAnswer);
}

QCoro::Task<ClientDTO> APIClient::createClient(QString name)
{
    return createClientNamed(m_connection, std::move(name));
}

} // namespace quillmoor
