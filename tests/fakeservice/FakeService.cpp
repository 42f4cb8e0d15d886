#include "fakeservice/FakeService.h"

#include <httplib.h>

#include <QDir>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <zlib.h>

#include <stdexcept>
#include <string>

namespace quillmoor::test {

namespace {

const QString idSegment = QStringLiteral("{id}");

bool isDecimalId(const QString& segment)
{
    // At most 18 digits, so toLongLong cannot overflow a qint64, whose largest value has 19. The
    // \z anchor sits at the very end of the string, so a trailing newline does not match.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}\\z"));
    return digits.match(segment).hasMatch();
}

QStringList segmentsOf(const QString& path)
{
    // Empty parts are dropped, so "/v2//users/" and "v2/users" both give [v2, users], and a
    // trailing slash never changes a match.
    return path.split(u'/', Qt::SkipEmptyParts);
}

FakeRequest recorded(const httplib::Request& in)
{
    FakeRequest out;
    out.method = QByteArray::fromStdString(in.method);
    out.path = QString::fromStdString(in.path);
    out.target = QByteArray::fromStdString(in.target);
    // httplib keeps the parameters sorted by name; the target keeps the order they were sent in.
    const QByteArray target = out.target;
    // The query is parsed from the raw target. For example, "?b=2&a&c=%20" gives (b, "2"), (a, "")
    // and (c, " "), in that order.
    const qsizetype question = target.indexOf('?');
    if (question >= 0) {
        for (const QByteArray& pair : target.mid(question + 1).split('&')) {
            if (pair.isEmpty())
                continue;
            const qsizetype equals = pair.indexOf('=');
            const QByteArray key = equals < 0 ? pair : pair.left(equals);
            const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
            out.query.append({ QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value) });
        }
    }
    // Names are lower-cased so that routes can compare them without caring how the client spelled
    // them.
    for (const auto& [name, value] : in.headers)
        out.headers.append({ QByteArray::fromStdString(name).toLower(), QByteArray::fromStdString(value) });
    out.body = QByteArray::fromStdString(in.body);
    return out;
}

// The port of one end of a socket; 0 when it is no IPv4 socket.
int portOf(int fd, int (*end)(int, sockaddr*, socklen_t*))
{
    // getsockname gives this descriptor's local port and getpeername its remote one. A descriptor
    // that is not a connected IPv4 socket fails the call or the family check and yields 0.
    sockaddr_in address {};
    socklen_t length = sizeof(address);
    if (end(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET)
        return 0;
    return ntohs(address.sin_port);
}

// Closes the connection that carried `in` in both directions without answering. httplib hands a
// handler no socket, so the one whose two ends are this request's is looked up among our files.
// The gzip form of `data` (RFC 1952), as a server compresses an answer.
std::string gzipped(const QByteArray& data)
{
    z_stream stream {};
    // 15 bits of window, plus 16 for the gzip wrapper.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound bounds the whole output, so a single deflate call with Z_FINISH can reach
    // Z_STREAM_END. total_out then trims the unused space.
    std::string out(deflateBound(&stream, uLong(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}

// An instant as the `Date` header gives it ("Sun, 06 Nov 1994 08:49:37 GMT").
QByteArray httpDate(const QDateTime& at)
{
    // The C locale keeps day and month names in English whatever the system locale is.
    return QLocale::c().toString(at.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

void closeConnectionOf(const httplib::Request& in)
{
    // The entries of /proc/self/fd are links to sockets, pipes and files. QDir::System is added so
    // that links whose targets are not ordinary files are listed too.
    const QStringList files = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& name : files) {
        const int fd = name.toInt();
        // Both ports must match. The listening socket and every accepted connection share the
        // local port, so the peer's port singles out this one connection.
        if (portOf(fd, getsockname) == in.local_port && portOf(fd, getpeername) == in.remote_port) {
            // shutdown ends both directions but leaves the descriptor open, so httplib, which
            // still holds it, closes it as usual.
            shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

} // namespace

// Linear scan with the first match winning, so for a repeated header only the first value is
// returned. The comparison ignores case, so callers may pass any spelling.
std::optional<QByteArray> FakeRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Exact, case-sensitive match on the decoded name, first occurrence wins. A key sent without '='
// yields an empty string rather than nullopt.
std::optional<QString> FakeRequest::queryValue(const QString& key) const
{
    for (const auto& [name, value] : query) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

FakeAnswer FakeAnswer::json(int status, const QJsonObject& object)
{
    return { status, {}, QJsonDocument(object).toJson(QJsonDocument::Compact) };
}

FakeAnswer FakeAnswer::empty(int status)
{
    return { status, {}, {} };
}

FakeService::FakeService(FakeState state, QString basePath)
    : m_state(std::move(state))
    , m_basePath(std::move(basePath))
{
    // Trailing slashes are stripped, so "/api/" and "/api" behave alike in match, and baseUrl adds
    // exactly one slash.
    while (m_basePath.endsWith(u'/'))
        m_basePath.chop(1);
    // Routes are installed here, before any start, so the server threads only ever read m_routes.
    installRestRoutes(*this);
    installOAuthRoutes(*this);
}

FakeService::~FakeService()
{
    // The serving thread is joined before the members it uses are destroyed.
    stop();
}

void FakeService::start(int port)
{
    if (m_server)
        throw std::logic_error("FakeService: already started");
    m_server = std::make_unique<httplib::Server>();
    // Reset so that a service stopped and started again does not see the earlier stop.
    m_stopping = false;
    // One request per connection: a stop never waits for an idle keep-alive connection.
    m_server->set_keep_alive_max_count(1);
    // The library's default shares the port (SO_REUSEPORT): a second service started on a busy port
    // would then answer half of the requests with a state of its own. Reuse only a closing socket's.
    m_server->set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // The catch-all patterns send every request to this one handler. Routing is done by match, not
    // by httplib.
    const auto handler = [this](const httplib::Request& in, httplib::Response& out) {
        FakeRequest request = recorded(in);
        deliver(dispatch(request), in, out);
    };
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    m_server->Put(".*", handler);
    m_server->Patch(".*", handler);
    m_server->Delete(".*", handler);
    m_server->Options(".*", handler);
    // An exception thrown while handling becomes a JSON 500 in place of httplib's own error
    // answer.
    m_server->set_exception_handler([this](const httplib::Request& in, httplib::Response& out, std::exception_ptr) {
        deliver(FakeAnswer::json(500, { { QStringLiteral("message"), QStringLiteral("The fake service failed.") } }),
            in, out);
    });

    if (port == 0) {
        // bind_to_any_port returns the port it picked, or a negative value on failure.
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else {
        m_port = m_server->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (m_port <= 0) {
        m_server.reset();
        throw std::runtime_error("FakeService: cannot bind 127.0.0.1");
    }
    {
        // The issuer defaults to the service's own root, which is known only once the bind has
        // fixed the port.
        const std::lock_guard lock(m_mutex);
        if (m_state.oauth.issuer.isEmpty())
            m_state.oauth.issuer = baseUrl().toString();
    }
    // The socket listens from the bind on, so requests queue until the thread accepts them.
    m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
    // A stop before the accept loop runs would not end it.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void FakeService::stop()
{
    // A service that was never started, or is already stopped, returns at once, so the destructor
    // may follow an explicit stop.
    if (!m_server)
        return;
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock, so a waiter checking its predicate cannot miss the notify that
        // follows.
        m_stopping = true;
    }
    m_wake.notify_all();
    // Delayed and stalled answers are woken before this, so handler threads can finish and the
    // server's stop is not held up by them.
    m_server->stop();
    m_thread.join();
    // Freed so that start can be called again.
    m_server.reset();
}

QUrl FakeService::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2/").arg(m_port).arg(m_basePath));
}

void FakeService::route(const QString& pattern, Handler handler)
{
    // "GET /v2/users/me" gives method GET and segments [v2, users, me]. A pattern with no space,
    // or one that starts with a space, throws.
    const qsizetype space = pattern.indexOf(u' ');
    if (space <= 0)
        throw std::invalid_argument("FakeService: a route is \"METHOD /path\"");
    // The whole pattern is kept as the name that failNext and FakeRequest::route are compared
    // with.
    m_routes.append(
        { pattern, pattern.left(space).toLatin1(), segmentsOf(pattern.mid(space + 1)), std::move(handler) });
}

void FakeService::grantToken(const QString& token, const QStringList& scopes)
{
    const std::lock_guard lock(m_mutex);
    // A token granted again replaces its earlier scopes.
    m_state.accessTokens.insert(token, { scopes, std::nullopt });
}

void FakeService::failNext(const QString& route, FakeFault fault, int times)
{
    // m_routes is read without the lock, since routes are only added in the constructor.
    const bool known = std::any_of(m_routes.cbegin(), m_routes.cend(), [&](const Route& r) { return r.name == route; });
    if (!known)
        throw std::invalid_argument("FakeService: no route " + route.toStdString());
    const std::lock_guard lock(m_mutex);
    // Faults queue in order. The earliest fault for a route serves all of its `times` requests
    // before a later one for that route applies.
    m_faults.append({ route, std::move(fault), times });
}

FakeAnswer FakeService::handle(FakeRequest request)
{
    // Takes the same path as a request over a socket, except that the answer's delivery is handed
    // back instead of performed.
    return dispatch(request);
}

QList<FakeRequest> FakeService::requests() const
{
    const std::lock_guard lock(m_mutex);
    // A copy, so the caller can read it while server threads keep appending.
    return m_log;
}

QList<FakeRequest> FakeService::requests(const QString& route) const
{
    QList<FakeRequest> out;
    // Filters a copy taken under the lock. Unmatched requests have an empty route, so only an
    // empty name finds them.
    for (const FakeRequest& request : requests()) {
        if (request.route == route)
            out.append(request);
    }
    return out;
}

void FakeService::clearRequests()
{
    const std::lock_guard lock(m_mutex);
    m_log.clear();
}

const FakeService::Route* FakeService::match(const FakeRequest& request, QList<qint64>& ids) const
{
    // With base path "/api", "/api/v2/users/me" becomes "/v2/users/me", "/api" becomes empty, and
    // "/apix/v2" is rejected.
    QString path = request.path;
    if (!m_basePath.isEmpty()) {
        if (path != m_basePath && !path.startsWith(m_basePath + u'/'))
            return nullptr;
        path = path.mid(m_basePath.size());
    }
    const QStringList segments = segmentsOf(path);
    // HEAD is answered by the GET route, as a real server does.
    const QByteArray method = request.method == "HEAD" ? QByteArray("GET") : request.method;
    for (const Route& route : m_routes) {
        // Routes are tried in the order they were added. The first whose method, segment count and
        // every segment fit wins.
        if (route.method != method || route.segments.size() != segments.size())
            continue;
        QList<qint64> found;
        bool matches = true;
        for (qsizetype i = 0; i < segments.size() && matches; ++i) {
            // An {id} segment takes only 1 to 18 digits, so /v2/time_entries/42 gives ids [42].
            // Any other text is compared literally with "{id}" and fails.
            if (route.segments[i] == idSegment && isDecimalId(segments[i]))
                found.append(segments[i].toLongLong());
            else
                matches = route.segments[i] == segments[i];
        }
        if (matches) {
            // ids is written only on a match, holding the {id} values in path order.
            ids = found;
            return &route;
        }
    }
    return nullptr;
}

FakeAnswer FakeService::dispatch(FakeRequest& request)
{
    // The lock is held from matching through the handler call to logging, so handlers run one at a
    // time. It is released only while a delay waits.
    std::unique_lock lock(m_mutex);
    QList<qint64> ids;
    const Route* route = match(request, ids);
    request.route = route ? route->name : QString();

    std::optional<FakeFault> fault;
    // Only the first pending fault for the matched route applies. Its count drops by one and it
    // leaves the queue at zero, so times = 2 covers exactly two requests. Unmatched requests are
    // never faulted.
    for (qsizetype i = 0; route && i < m_faults.size(); ++i) {
        if (m_faults[i].route != route->name)
            continue;
        fault = m_faults[i].fault;
        if (--m_faults[i].remaining <= 0)
            m_faults.removeAt(i);
        break;
    }
    if (fault && fault->delay.count() > 0) {
        // wait_for releases the lock during the delay, so other requests proceed meanwhile. A stop
        // ends the wait early and answers 503 without calling the handler.
        m_wake.wait_for(lock, fault->delay, [this] { return m_stopping; });
        if (m_stopping)
            return FakeAnswer::empty(503);
    }

    FakeAnswer answer;
    // A fault with a status replaces the answer without calling the handler. RequestLost with
    // status 0 also skips the handler. Otherwise the route's handler runs on the shared state.
    if (fault && fault->status != 0)
        answer = { fault->status, fault->headers, fault->body, fault->contentType, fault->delivery };
    else if (fault && fault->delivery.cut == FakeDelivery::Cut::RequestLost)
        answer = FakeAnswer::empty(0);
    else if (route)
        answer = route->handler(FakeCall { request, ids }, m_state);
    else
        answer = FakeAnswer::json(404,
            { { QStringLiteral("error"), QStringLiteral("not_found") },
                { QStringLiteral("error_description"),
                    QStringLiteral("No route for %1 %2").arg(QString::fromLatin1(request.method), request.path) } });
    // A status-0 fault keeps the handler's answer but imposes its own delivery.
    if (fault && fault->status == 0)
        answer.delivery = fault->delivery;
    // The handler's answer, and any change it made to the state, is replaced by an HTML page. Only
    // the cut survives, so a 504 page can still break off mid-body.
    if (const int gateway = answer.delivery.gatewayStatus; gateway != 0) {
        const FakeDelivery delivery = answer.delivery;
        answer = FakeAnswer { gateway, {},
            QByteArray("<html><body><h1>") + QByteArray::number(gateway) + " Bad Gateway</h1></body></html>",
            "text/html", {} };
        answer.delivery.cut = delivery.cut;
    }
    // Date follows the state's clock, so a clock offset shows in every answer.
    answer.headers.append({ QByteArray("Date"), httpDate(m_state.now()) });
    // gzip applies only when enabled, the body is non-empty and the Accept-Encoding header
    // contains "gzip". It is decided after the fault's delivery is set.
    if (m_state.gzipWhenAccepted && !answer.body.isEmpty()
        && request.header("accept-encoding").value_or(QByteArray()).contains("gzip"))
        answer.delivery.gzip = true;

    // The logged status is the one decided here: 0 for a lost request, or the gateway's status.
    request.status = answer.status;
    m_log.append(request);
    return answer;
}

void FakeService::deliver(const FakeAnswer& answer, const httplib::Request& in, httplib::Response& out)
{
    using Cut = FakeDelivery::Cut;
    const FakeDelivery how = answer.delivery;
    // The connection is shut down from the handler thread before httplib writes anything, so the
    // client sees a close with no status line.
    if (how.cut == Cut::BeforeAnswer || how.cut == Cut::RequestLost) {
        closeConnectionOf(in);
        out.status = 500; // never arrives: writing to the closed connection fails
        return;
    }

    out.status = answer.status;
    for (const auto& [name, value] : answer.headers)
        out.set_header(name.toStdString(), value.toStdString());
    const std::string contentType = answer.contentType.toStdString();
    // Waits `duration`, or until the service stops; true when it stopped.
    const auto pause = [this](std::chrono::milliseconds duration) {
        std::unique_lock lock(m_mutex);
        return m_wake.wait_for(lock, duration, [this] { return m_stopping; });
    };

    // Filler takes precedence and ignores the body, cut and gzip. Each call writes up to 64 KiB of
    // spaces, so 100000 bytes go out as 65536 and then 34464, followed by done.
    if (how.fillerBytes > 0) {
        out.set_chunked_content_provider(
            contentType, [this, left = how.fillerBytes](size_t, httplib::DataSink& sink) mutable {
                static const std::string spaces(64 * 1024, ' ');
                if (left <= 0) {
                    sink.done();
                    return true;
                }
                const auto size = static_cast<size_t>(std::min<qint64>(left, qint64(spaces.size())));
                // A failed write, such as a client that has gone, returns false and ends the
                // provider.
                if (!sink.write(spaces.data(), size))
                    return false;
                left -= qint64(size);
                // Atomic, so a test thread can watch progress while a server thread sends.
                m_fillerSent += qint64(size);
                return true;
            });
        return;
    }
    if (how.closeDelimited) {
        const std::string body = answer.body.toStdString();
        // Any cut sends the first half, so an 11-byte body sends 5 bytes before the close.
        const size_t end = how.cut == Cut::None ? body.size() : body.size() / 2;
        out.set_content_provider(contentType, [body, end](size_t offset, httplib::DataSink& sink) {
            if (offset < end)
                return sink.write(body.data() + offset, end - offset);
            // A whole body ends with the close; a cut one ends it the same way, half sent.
            sink.done();
            return true;
        });
        return;
    }
    // The plain case: the whole body in one piece with its length. An empty body sets no content
    // at all.
    if (how.cut == Cut::None && how.bytePace.count() == 0 && !how.gzip) {
        if (!answer.body.isEmpty())
            out.set_content(answer.body.toStdString(), contentType);
        return;
    }

    // Sent piece by piece under the whole body's length, so that the answer can break off. A
    // compressed body goes this way too: the server library would otherwise compress it again.
    if (how.gzip)
        out.set_header("Content-Encoding", "gzip");
    // The announced length is that of the whole body, compressed when gzip is set, even when only
    // half of it goes out.
    const std::string body = how.gzip ? gzipped(answer.body) : answer.body.toStdString();
    // For a 100-byte body with MidBody, Content-Length says 100, but only bytes 0 to 49 are sent.
    const size_t end = how.cut == Cut::None ? body.size() : body.size() / 2;
    out.set_content_provider(
        body.size(), contentType, [this, body, end, how, pause](size_t offset, size_t, httplib::DataSink& sink) {
            // Reaching `end` short of the announced length: StallMidBody holds the connection
            // until stop, then both cuts return false and the body stays short.
            if (offset >= end) {
                if (how.cut == Cut::StallMidBody) {
                    std::unique_lock lock(m_mutex);
                    m_wake.wait(lock, [this] { return m_stopping; });
                }
                return false; // the connection closes with the body unfinished
            }
            if (how.bytePace.count() == 0)
                return sink.write(body.data() + offset, end - offset);
            // Paced mode waits and then writes one byte per call, and httplib calls again at the
            // next offset, so 10 bytes at 100 ms take about a second. A stop during a pause
            // abandons the body.
            if (pause(how.bytePace))
                return false;
            return sink.write(body.data() + offset, 1);
        });
}

} // namespace quillmoor::test
