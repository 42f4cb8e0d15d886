/*
 * Checks FakeTransport, the scripted HTTPTransport that the network tests send through. Outcomes
 * come first from a queue of responses and failures, then from a responder, and every request is
 * recorded as it is sent. In holding mode, sends wait for releaseNext or releaseAll, and each
 * outcome is taken from the queue at release. Sends still waiting when the transport is destroyed,
 * or when HeldCalls::endEverywhere runs, end with a TransportError. The coroutine helpers stand in
 * for app callers, awaited or left running, and note how each send finished.
 */
#include "support/FakeTransport.h"
#include "Net/APIError.h"
#include "Net/TransportError.h"
#include "support/AwaitTask.h"
#include "support/HeldCalls.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;

namespace {

// Appends the status only once the send completes, so the list shows which held sends have
// finished and in what order.
QCoro::Task<qint64> statusOf(HTTPTransport& transport, HTTPRequest request, QList<qint64>* finished)
{
    const HTTPResponse response = co_await transport.send(std::move(request));
    finished->append(response.status);
    co_return response.status;
}

// A caller nobody awaits, as the app starts them: it notes how its send ended.
QCoro::Task<> noteEnd(HTTPTransport& transport, HTTPRequest request, QStringList* ends)
{
    // Records either the status or a transport error, so a test can count how often each caller
    // ended.
    try {
        const HTTPResponse response = co_await transport.send(std::move(request));
        ends->append(QString::number(response.status));
    } catch (const TransportError&) {
        ends->append(QStringLiteral("transport error"));
    }
}

// A caller that owns the transport it waits on, as the app's calls own their connection.
QCoro::Task<> noteEndOwning(std::shared_ptr<HTTPTransport> transport, HTTPRequest request, QStringList* ends)
{
    // The shared_ptr lives in the coroutine frame, keeping the transport alive while the send
    // waits.
    co_await noteEnd(*transport, std::move(request), ends);
}

HTTPRequest get(const char* url)
{
    HTTPRequest request;
    request.url = QUrl(QString::fromLatin1(url));
    return request;
}

} // namespace

TEST(FakeTransport, AnswersInOrderThenFromTheResponderAndRecordsRequests)
{
    FakeTransport transport;
    // The queue holds a 200 and then an offline failure. After that the responder answers 404 for
    // /missing and 204 for anything else.
    transport.enqueue(FakeTransport::json(200, "{}"));
    transport.enqueueFailure(std::make_exception_ptr(APIError::offline()));
    transport.setResponder([](const HTTPRequest& request) -> FakeTransport::Outcome {
        return HTTPResponse { request.url.path() == u"/missing" ? 404 : 204, {}, {} };
    });
    QList<qint64> finished;
    EXPECT_EQ(await(statusOf(transport, get("https://a.test/one"), &finished)).value, 200);
    EXPECT_EQ(
        await(statusOf(transport, get("https://a.test/two"), &finished)).errorAs<APIError>(), APIError::offline());
    EXPECT_EQ(await(statusOf(transport, get("https://a.test/missing"), &finished)).value, 404);
    // All three requests are recorded, including the one that failed.
    ASSERT_EQ(transport.requests().size(), 3);
    EXPECT_EQ(transport.requests()[1].url, QUrl("https://a.test/two"));
}

TEST(FakeTransport, HeldSendsWaitUntilReleasedOldestFirst)
{
    FakeTransport transport;
    transport.setHolding(true);
    QList<qint64> finished;
    auto first = statusOf(transport, get("https://a.test/1"), &finished);
    auto second = statusOf(transport, get("https://a.test/2"), &finished);
    // Lets both coroutines reach their send; with holding on, neither finishes.
    QCoreApplication::processEvents();
    EXPECT_EQ(transport.requests().size(), 2) << "recorded at once";
    EXPECT_EQ(transport.heldCount(), 2);
    EXPECT_TRUE(finished.isEmpty());

    // The outcome is taken at release, so a test can script it after seeing the request.
    transport.enqueue(FakeTransport::json(201, "{}"));
    transport.enqueue(FakeTransport::json(202, "{}"));
    // Releases the oldest held send, which takes 201, the first queued response.
    transport.releaseNext();
    EXPECT_EQ(await(std::move(first)).value, 201);
    EXPECT_EQ(finished, (QList<qint64> { 201 }));
    // The remaining send takes 202.
    transport.releaseAll();
    EXPECT_EQ(await(std::move(second)).value, 202);
}

TEST(FakeTransport, ASendStillHeldWhenTheTransportGoesFailsAsATransportError)
{
    auto transport = std::make_unique<FakeTransport>();
    transport->setHolding(true);
    QList<qint64> finished;
    auto pending = statusOf(*transport, get("https://a.test/1"), &finished);
    // Destroying the transport ends the held send with a TransportError.
    transport.reset();
    EXPECT_TRUE(await(std::move(pending)).errorAs<TransportError>());
}

TEST(FakeTransport, SendsNotGoneOnWhenTheTransportGoesEndAtOnceSoNoCallerOutlivesTheTest)
{
    auto transport = std::make_unique<FakeTransport>();
    transport->setHolding(true);
    transport->enqueue(FakeTransport::json(200, "{}"));
    QStringList ends;
    noteEnd(*transport, get("https://a.test/released"), &ends);
    noteEnd(*transport, get("https://a.test/held"), &ends);
    transport->releaseNext(); // goes on only once the event loop runs

    // Destruction ends both callers at once, including the released one, whose continuation had
    // not yet run.
    transport.reset();
    EXPECT_EQ(ends, (QStringList { QStringLiteral("transport error"), QStringLiteral("transport error") }))
        << "ended without the event loop";
    QCoreApplication::processEvents();
    // Running the event loop afterwards must not resume the released send a second time.
    EXPECT_EQ(ends.size(), 2) << "each caller ends once";
}

TEST(FakeTransport, ASendThatKeepsItsTransportAliveEndsWhenTheTestEnds)
{
    QStringList ends;
    {
        // The local shared_ptr goes out of scope here, but the waiting coroutine's copy keeps the
        // transport alive.
        auto transport = std::make_shared<FakeTransport>();
        transport->setHolding(true);
        noteEndOwning(transport, get("https://a.test/held"), &ends);
    }
    EXPECT_TRUE(ends.isEmpty()) << "the waiting send still has its transport";

    // Only endEverywhere ends that send, and it ends as a transport error.
    HeldCalls::endEverywhere();
    EXPECT_EQ(ends, QStringList { QStringLiteral("transport error") });
}
