/*
 * Checks how the app recovers when the loopback fake service refuses a change with status 422 and
 * a message. `signedIn` builds the model over the production HTTP transport, launches it, passes
 * the page the service opened through `browse` to the web authenticator, and waits for a
 * test-specific readiness condition. The first test stops a timer whose entry the service refuses
 * to change. The second undoes a fresh quick-add whose delete the service refuses. Both expect the
 * entry back with the refusal text shown in an error banner.
 */
#include "App/ModelOverHttp.h"
#include "Net/WebAuthenticator.h"

#include <chrono>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;
using Phase = AppModel::Phase;

namespace {

// The service sends this text back, and the assertions look for it in the banner and in the
// entry's error.
const QString refusal = QStringLiteral("Time entries of a closed week can't be changed.");

// The fake service over loopback, refusing some changes with 422 and a message.
class RefusingServiceTest : public ModelOverHttpTest {
protected:
    // The model signed in through the service's authorization page, as a browser does it, once
    // `loaded` holds for it.
    AppModel& signedIn(const std::function<bool(const AppModel&)>& loaded)
    {
        AppModel& model = makeModelOverHttp();
        launch();
        model.signIn();
        // `signIn` opens the authorization page asynchronously, and `opened` records each page as
        // it is opened.
        EXPECT_TRUE(waitUntil([&] { return !m_services.opened->isEmpty(); }));
        EXPECT_TRUE(model.webAuth().deliver(browse(m_services.opened->value(0))));
        // Waiting on `loaded` as well as `Ready` means each test body starts with its data already
        // fetched.
        EXPECT_TRUE(waitUntil([&] { return model.phase() == Phase::Ready && loaded(model); }));
        return model;
    }
};

// A timer running on an entry whose every change the service refuses.
class EntryRefusalTest : public RefusingServiceTest {
protected:
    EntryRefusalTest()
    {
        FakeState state = FakeState::demo();
        const FakeRef acme { 101, QStringLiteral("Acme") };
        const FakeRef design { 301, QStringLiteral("Design") };
        const FakeRef website { 401, QStringLiteral("Website relaunch") };
        // Timestamps are taken relative to `now()`, so the entry's times do not depend on the wall
        // clock.
        const QDateTime t0 = now();
        state.entries = {
            { 1002, 1, QStringLiteral("2025-11-19"), acme, website, design, 0.5, std::nullopt, false, t0.addSecs(-600),
                t0.addSecs(-3600), t0.addSecs(-600) },
        };
        // The key matches the entry id 1002 above, so only that entry's changes are refused.
        state.refusedChanges.insert(1002, refusal);
        serve(std::move(state));
    }
};

} // namespace

TEST_F(EntryRefusalTest, TheServiceRefusesTheChosenEntrysChangeAndTheAppTakesItsCopyBack)
{
    AppModel& model = signedIn([](const AppModel& m) { return m.running().has_value(); });
    ASSERT_TRUE(model.running());

    model.stopTimer();
    // `stopTimer` clears the running timer locally at once, before the service answers.
    ASSERT_FALSE(model.running());
    const QString stop = QStringLiteral("PATCH /v2/time_entries/{id}/stop");
    // The outbox drains once the 422 is handled, which shows that a refusal leaves nothing queued
    // for retry.
    ASSERT_TRUE(waitUntil([&] { return !service->requests(stop).isEmpty() && model.outbox().isEmpty(); }, 10s));
    const FakeRequest refused = service->requests(stop).first();
    EXPECT_EQ(refused.status, 422);
    // The app takes the service's copy of the entry back, still running, says why, and has nothing
    // left to send.
    EXPECT_TRUE(waitUntil([&] { return service->requests(QStringLiteral("GET /v2/time_entries/{id}")).size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return model.running().has_value(); }));
    EXPECT_TRUE(model.outbox().isEmpty());
    ASSERT_TRUE(model.banner());
    EXPECT_TRUE(model.banner()->isError);
    EXPECT_TRUE(model.banner()->text.contains(refusal));
}

namespace {

// Every delete refused, as --refuse delete=... makes the service do.
class RefusedUndoTest : public RefusingServiceTest {
protected:
    RefusedUndoTest()
    {
        FakeState state = FakeState::demo();
        // With no other entries, the quick-added entry is the only one. After the undo the list is
        // empty and today's total is 0.
        state.entries.clear();
        // The refusal is keyed by action rather than by entry id, because the id is assigned only
        // when the entry is created.
        state.refusedActions.insert(QStringLiteral("delete"), refusal);
        serve(std::move(state));
    }
};

} // namespace

TEST_F(RefusedUndoTest, AnUndoTheServiceRefusesBringsTheEntryBackWithItsReason)
{
    AppModel& model = signedIn([](const AppModel& m) { return !m.catalog().projects.isEmpty(); });
    ASSERT_FALSE(model.catalog().projects.isEmpty());

    model.setQuickAddText(QStringLiteral("1h website relaunch design"));
    model.submitQuickAdd();
    // `value(0)` is used instead of `first()` because the list may still be empty while this
    // waits. An id above 0 means the service has saved the entry.
    ASSERT_TRUE(waitUntil([&] { return model.outbox().isEmpty() && model.entries().value(0).id > 0; }, 10s));
    const qint64 saved = model.entries().first().id;
    ASSERT_TRUE(model.banner() && model.banner()->undoEntryKey);
    model.undo(*model.banner());
    // Undo removes the entry locally at once, before the `DELETE` reaches the service.
    ASSERT_TRUE(model.entries().isEmpty());
    EXPECT_EQ(model.todayTotal(now()), 0);

    const QString remove = QStringLiteral("DELETE /v2/time_entries/{id}");
    ASSERT_TRUE(waitUntil([&] { return !service->requests(remove).isEmpty() && model.outbox().isEmpty(); }, 10s));
    EXPECT_EQ(service->requests(remove).first().status, 422);
    ASSERT_TRUE(waitUntil([&] { return !model.entries().isEmpty(); }));
    EXPECT_EQ(model.entries().first().id, saved);
    EXPECT_EQ(model.entries().first().error, refusal);
    // 3600 seconds is the "1h" typed above, back in today's total once the entry returns.
    EXPECT_EQ(model.todayTotal(now()), 3600);
    ASSERT_TRUE(model.banner());
    EXPECT_TRUE(model.banner()->text.contains(refusal));
}
