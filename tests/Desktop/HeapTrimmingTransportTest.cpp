/*
 * Tests for HeapTrimmingTransport, which wraps another transport, passes each request and each
 * answer or failure through, and asks its HeapTrimmer to trim once a burst of sends has ended.
 * FakeTransport serves queued answers and failures in order. The trimmer gets a counting callback
 * instead of a real trim, so the tests see how many trims ran and when.
 */
#include "Desktop/HeapTrimmingTransport.h"

#include "Net/TransportError.h"
#include "support/AwaitTask.h"
#include "support/FakeTransport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace {

// A plain GET; its details do not matter, because the fake answers from its queue.
HTTPRequest get()
{
    HTTPRequest request;
    request.method = "GET";
    request.url = QUrl(QStringLiteral("https://api.example/v2/time_entries"));
    return request;
}

} // namespace

TEST(HeapTrimmingTransport, AnswersPassThroughAndABurstIsTrimmedOnceAtItsEnd)
{
    auto inner = std::make_shared<FakeTransport>();
    // Three results queued in order (a success, a 503 and a transport failure), one for each send
    // below.
    inner->enqueue(FakeTransport::json(200, R"({"time_entries":[]})"));
    inner->enqueue(FakeTransport::json(503, "{}"));
    inner->enqueueFailure(std::make_exception_ptr(TransportError(QNetworkReply::TimeoutError, QStringLiteral("slow"))));
    std::atomic<int> trims = 0;
    // With a 100 ms trim delay, the three back-to-back sends form one burst, and the trim may only
    // come after the last.
    HeapTrimmingTransport transport(inner, std::make_unique<HeapTrimmer>(100ms, [&trims] { ++trims; }));

    const Outcome<HTTPResponse> first = await(transport.send(get()));
    ASSERT_TRUE(first.succeeded());
    EXPECT_EQ(first.value->status, 200);
    EXPECT_EQ(first.value->data, R"({"time_entries":[]})");
    EXPECT_EQ(await(transport.send(get())).value->status, 503);
    // A failure from the inner transport comes back as the same TransportError, not as an answer.
    EXPECT_TRUE(await(transport.send(get())).errorAs<TransportError>().has_value());
    EXPECT_EQ(inner->requests().size(), 3);
    EXPECT_EQ(trims, 0) << "trimmed before the burst was over";

    // Only after the burst's end and the delay does the single trim run.
    EXPECT_TRUE(waitUntil([&] { return trims == 1; }));
    EXPECT_TRUE(waitUntil([&] { return trims == 1; }));
}

TEST(HeapTrimmingTransport, AFailedSendEndsABurstToo)
{
    auto inner = std::make_shared<FakeTransport>();
    inner->enqueueFailure(std::make_exception_ptr(TransportError(QNetworkReply::TimeoutError, QStringLiteral("slow"))));
    std::atomic<int> trims = 0;
    HeapTrimmingTransport transport(inner, std::make_unique<HeapTrimmer>(20ms, [&trims] { ++trims; }));

    // The only queued item is a failure, so the send fails; its end still closes the burst, and
    // one trim follows after 20 ms.
    EXPECT_FALSE(await(transport.send(get())).succeeded());
    EXPECT_TRUE(waitUntil([&] { return trims == 1; }));
}
