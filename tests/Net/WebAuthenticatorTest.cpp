/*
 * Tests WebAuthenticator, which opens an authorization page through an injected opener and waits
 * for a redirect on the app's URL scheme. It reports either that URL or an AuthError to a
 * completion. The fixture's opener records each URL and returns `opens`, and completions append to
 * `results`. settle() runs the Qt event loop, since redirects and cancels are reported from there.
 * Tests cover scheme matching, cancel, pages that cannot open, a new start replacing the old, the
 * time limit and destruction before a report.
 */
#include "Net/WebAuthenticator.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace quillmoor {
namespace {

using namespace std::chrono_literals;
using Result = WebAuthenticator::Result;

const QUrl page(QStringLiteral("https://q.test/oauth/authorize?client_id=c&state=s"));
const QUrl redirect(QStringLiteral("quillmoor://oauth/callback?code=abc&state=s"));
const AuthError couldNotOpen = AuthError::failed(QStringLiteral("The sign-in window couldn't open."));

class WebAuthenticatorTest : public ::testing::Test {
protected:
    QList<QUrl> opened;
    bool opens = true;
    QList<Result> results;
    // Ten minutes keeps the time limit from firing in every test except the one that sets its own.
    std::unique_ptr<WebAuthenticator> authenticator = make(10min);

    std::unique_ptr<WebAuthenticator> make(std::chrono::milliseconds limit)
    {
        return std::make_unique<WebAuthenticator>(
            [this](const QUrl& url) {
                opened.append(url);
                return opens;
            },
            limit);
    }

    WebAuthenticator::Completion recorder()
    {
        return [this](Result result) { results.append(std::move(result)); };
    }

    // Runs the event loop until a result arrives or `limit` passes.
    void settle(std::chrono::milliseconds limit = 2s)
    {
        QElapsedTimer timer;
        timer.start();
        const qsizetype before = results.size();
        // Each pass waits up to 10 ms for events and stops once a new result arrives or the limit
        // passes.
        while (results.size() == before && timer.elapsed() < limit.count())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
};

TEST_F(WebAuthenticatorTest, OpensThePageAndReportsTheRedirectOnItsScheme)
{
    authenticator->start(page, QStringLiteral("quillmoor"), recorder());
    EXPECT_EQ(opened, QList<QUrl> { page });
    EXPECT_TRUE(authenticator->hasSession());

    // Another scheme, and one that merely starts with the app's, are refused and leave the sign-in
    // waiting.
    EXPECT_FALSE(authenticator->deliver(QUrl(QStringLiteral("https://q.test/oauth/callback?code=abc"))));
    EXPECT_FALSE(authenticator->deliver(QUrl(QStringLiteral("quillmoorx://oauth/callback"))));
    EXPECT_TRUE(authenticator->hasSession());

    // The scheme is matched without regard to case, and the reported URL keeps the capitals as
    // delivered.
    const QUrl capitals(QStringLiteral("QUILLMOOR://oauth/callback?code=abc&state=s"));
    EXPECT_TRUE(authenticator->deliver(capitals));
    EXPECT_TRUE(results.isEmpty()) << "reported from the event loop, not inside deliver";
    EXPECT_FALSE(authenticator->hasSession());
    settle();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(std::get<QUrl>(results[0]), capitals);

    // One answer per sign-in.
    EXPECT_FALSE(authenticator->deliver(redirect));
    authenticator->cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(results.size(), 1);
}

TEST_F(WebAuthenticatorTest, CancelReportsCancelled)
{
    authenticator->start(page, QStringLiteral("quillmoor"), recorder());
    authenticator->cancel();
    EXPECT_FALSE(authenticator->hasSession());
    settle();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(std::get<AuthError>(results[0]), AuthError::cancelled());
}

TEST_F(WebAuthenticatorTest, APageThatCannotOpenFailsBeforeStartReturns)
{
    opens = false;
    authenticator->start(page, QStringLiteral("quillmoor"), recorder());
    // A page that cannot open is reported at once, inside start, with no event loop needed.
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(std::get<AuthError>(results[0]), couldNotOpen);
    EXPECT_FALSE(authenticator->hasSession());

    // Only web pages are handed to the desktop.
    opens = true;
    opened.clear();
    // A file URL, the app's own scheme, a javascript URL and an empty URL each fail with the same
    // error and never reach the opener.
    for (const char* url : { "file:///etc/passwd", "quillmoor://oauth/authorize", "javascript:alert(1)", "" }) {
        authenticator->start(QUrl(QString::fromLatin1(url)), QStringLiteral("quillmoor"), recorder());
        EXPECT_EQ(std::get<AuthError>(results.last()), couldNotOpen) << url;
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WebAuthenticatorTest, ANewStartDropsTheEarlierSignInSilently)
{
    QList<Result> earlier;
    // The earlier completion is never called, not even with a cancel.
    authenticator->start(page, QStringLiteral("quillmoor"), [&](Result result) { earlier.append(result); });
    authenticator->start(page, QStringLiteral("quillmoor"), recorder());
    EXPECT_TRUE(authenticator->deliver(redirect));
    settle();
    EXPECT_TRUE(earlier.isEmpty());
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(std::get<QUrl>(results[0]), redirect);
}

TEST_F(WebAuthenticatorTest, ASignInWithoutAnswerEndsAfterTheTimeLimit)
{
    // A 50 ms limit ends well inside settle's two seconds.
    authenticator = make(50ms);
    authenticator->start(page, QStringLiteral("quillmoor"), recorder());
    settle();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(std::get<AuthError>(results[0]), AuthError::failed(QStringLiteral("Sign-in didn't finish.")));
    EXPECT_FALSE(authenticator->hasSession());
    // Without a limit given, a sign-in may wait 30 minutes.
    EXPECT_EQ(WebAuthenticator::defaultTimeLimit, 1800s);
}

TEST_F(WebAuthenticatorTest, NothingIsReportedOnceTheAuthenticatorIsGone)
{
    authenticator->start(page, QStringLiteral("quillmoor"), recorder());
    // The redirect is accepted and its report queued; deleting the authenticator before the event
    // loop runs drops it.
    authenticator->deliver(redirect);
    authenticator.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(results.isEmpty());
}

} // namespace
} // namespace quillmoor
