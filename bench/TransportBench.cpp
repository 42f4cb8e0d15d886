// A list of about 1 MB read over loopback from the fake service in its own process, which
// compresses its answers for requests that accept gzip (as a web server in front of the service
// does): the transport as shipped, which asks for bodies unencoded, beside Qt's default request,
// which accepts gzip and lets Qt decode it, and beside a plain request that asks for no encoding.
// Each reads the page and decodes it as the REST client does.
#include "Net/JSON.h"
#include "Net/NetworkTransport.h"
#include "Net/TimeEntriesPage.h"
#include "support/AwaitTask.h"

#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace quillmoor;

namespace {

const QByteArray token = "bench-token";

// About 1 MB of entries as the service lists them, on one page.
QByteArray seed(int entries)
{
    QJsonArray list;
    const QDate today = QDate::currentDate();
    for (int i = 0; i < entries; ++i) {
        list.append(QJsonObject {
            { QStringLiteral("id"), 10'000 + i },
            { QStringLiteral("spent_date"), today.addDays(-(i % 14)).toString(Qt::ISODate) },
            { QStringLiteral("client"),
                QJsonObject { { QStringLiteral("id"), 101 }, { QStringLiteral("name"), QStringLiteral("Acme") } } },
            { QStringLiteral("project"),
                QJsonObject {
                    { QStringLiteral("id"), 401 }, { QStringLiteral("name"), QStringLiteral("Website relaunch") } } },
            { QStringLiteral("task"),
                QJsonObject { { QStringLiteral("id"), 301 }, { QStringLiteral("name"), QStringLiteral("Design") } } },
            { QStringLiteral("hours"), 0.25 + (i % 16) * 0.25 },
            { QStringLiteral("notes"), QStringLiteral("Worked on the thing that needed doing, part %1").arg(i) },
        });
    }
    const QJsonObject state { { QStringLiteral("time_entries"), list },
        { QStringLiteral("access_tokens"),
            QJsonArray { QJsonObject { { QStringLiteral("token"), QString::fromLatin1(token) },
                { QStringLiteral("scopes"), QJsonArray { QStringLiteral("quillmoor:read") } } } } } };
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

// The fake service binary, started once for the whole program with the seed above.
class Service {
public:
    Service()
    {
        QFile file(m_dir.filePath(QStringLiteral("seed.json")));
        if (!file.open(QIODevice::WriteOnly) || file.write(seed(1900)) < 0)
            qFatal("cannot write the seed");
        file.close();
        m_process.setProgram(QStringLiteral(QUILLMOOR_FAKE_SERVICE_PATH));
        m_process.setArguments({ QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--gzip"),
            QStringLiteral("--seed"), file.fileName() });
        m_process.start();
        if (!m_process.waitForReadyRead(10'000))
            qFatal("the fake service did not start");
        const QByteArray line = m_process.readLine().trimmed();
        m_base = QUrl(QString::fromLatin1(line.mid(line.indexOf("http://"))));
    }
    ~Service()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    QUrl listUrl() const { return QUrl(m_base.toString() + QStringLiteral("v2/time_entries?page=1&per_page=2000")); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QUrl m_base;
};

Service& service()
{
    static Service running;
    return running;
}

qsizetype decodedEntries(const QByteArray& body)
{
    return JSON::decode<TimeEntriesPage>(body).timeEntries.size();
}

// Qt's own request: it accepts gzip and decodes the body itself unless `encoding` is named.
QByteArray readWithQt(QNetworkAccessManager& manager, const QByteArray& encoding, qint64& wireBytes)
{
    QNetworkRequest request(service().listUrl());
    request.setRawHeader("Authorization", "Bearer " + token);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", "Quillmoor for Mac/1.0");
    if (!encoding.isEmpty())
        request.setRawHeader("Accept-Encoding", encoding);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    wireBytes = reply->rawHeader("Content-Length").toLongLong();
    reply->deleteLater();
    return body;
}

void report(benchmark::State& bench, qsizetype entries, qint64 bodyBytes, qint64 wireBytes)
{
    bench.counters["entries"] = double(entries);
    bench.counters["body_bytes"] = double(bodyBytes);
    // The length announced on the wire (0: none, which Qt drops once it has decoded the body).
    bench.counters["wire_bytes"] = double(wireBytes);
    bench.SetBytesProcessed(bench.iterations() * bodyBytes);
}

void BM_ListWithTransport(benchmark::State& bench)
{
    NetworkTransport transport;
    HTTPRequest request;
    request.url = service().listUrl();
    request.headers = { { "Authorization", "Bearer " + token }, { "Accept", "application/json" },
        { "User-Agent", "Quillmoor for Mac/1.0" } };
    request.maxAnswerBytes = 32LL << 20;
    qsizetype entries = 0;
    qint64 bytes = 0;
    for (auto _ : bench) {
        const test::Outcome<HTTPResponse> answer = test::await(transport.send(request));
        if (!answer.succeeded()) {
            bench.SkipWithError("no answer");
            return;
        }
        bytes = answer.value->data.size();
        entries = decodedEntries(answer.value->data);
    }
    report(bench, entries, bytes, bytes);
}

void BM_ListWithQt(benchmark::State& bench, const QByteArray& encoding)
{
    QNetworkAccessManager manager;
    qsizetype entries = 0;
    qint64 bytes = 0;
    qint64 wire = 0;
    for (auto _ : bench) {
        const QByteArray body = readWithQt(manager, encoding, wire);
        bytes = body.size();
        entries = decodedEntries(body);
    }
    report(bench, entries, bytes, wire);
}

} // namespace

BENCHMARK(BM_ListWithTransport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ListWithQt, gzip_decoded_by_qt, QByteArray())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ListWithQt, identity, QByteArray("identity"))->Unit(benchmark::kMillisecond)->UseRealTime();
