#include "App/ModelOverHttp.h"
#include "Net/WebAuthenticator.h"

#include <chrono>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;
using Phase = AppModel::Phase;

namespace {

const QString refusal = QStringLiteral("Time entries of a closed week can't be changed.");

// The fake service over loopback, with a timer running on an entry whose every change it refuses
// with 422 and a message.
class EntryRefusalTest : public ModelOverHttpTest {
protected:
    EntryRefusalTest()
    {
        FakeState state = FakeState::demo();
        const FakeRef acme { 101, QStringLiteral("Acme") };
        const FakeRef design { 301, QStringLiteral("Design") };
        const FakeRef website { 401, QStringLiteral("Website relaunch") };
        const QDateTime t0 = now();
        state.entries = {
            { 1002, 1, QStringLiteral("2025-11-19"), acme, website, design, 0.5, std::nullopt, false, t0.addSecs(-600),
                t0.addSecs(-3600), t0.addSecs(-600) },
        };
        state.refusedChanges.insert(1002, refusal);
        serve(std::move(state));
    }
};

} // namespace

TEST_F(EntryRefusalTest, TheServiceRefusesTheChosenEntrysChangeAndTheAppTakesItsCopyBack)
{
    AppModel& model = makeModelOverHttp();
    launch();
    model.signIn();
    ASSERT_TRUE(waitUntil([&] { return !m_services.opened->isEmpty(); }));
    ASSERT_TRUE(model.webAuth().deliver(browse(m_services.opened->first())));
    ASSERT_TRUE(waitUntil([&] { return model.phase() == Phase::Ready && model.running(); }));

    model.stopTimer();
    ASSERT_FALSE(model.running());
    const QString stop = QStringLiteral("PATCH /v2/time_entries/{id}/stop");
    ASSERT_TRUE(waitUntil([&] { return !service->requests(stop).isEmpty() && model.outbox().isEmpty(); }, 10s));
    const FakeRequest refused = service->requests(stop).first();
    EXPECT_EQ(refused.status, 422);
    // The app takes the service's copy of the entry back and has nothing left to send.
    EXPECT_TRUE(waitUntil([&] { return service->requests(QStringLiteral("GET /v2/time_entries/{id}")).size() == 1; }));
    EXPECT_TRUE(model.outbox().isEmpty());
}
