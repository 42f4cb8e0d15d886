/*
 * Tests WaylandIdleTimeSource, which reads idle time from a Wayland compositor's idle
 * notifications over ext-idle-notify-v1 or org_kde_kwin_idle, and IdleTimeSourceChain, which picks
 * one of several ProbingIdleTimeSource objects. Each source starts out probing, then settles on
 * offered or refused and emits decided. The Wayland source arms a notification with a timeout
 * (10000 ms by default here). It reads the idle time as that timeout plus the time since the idled
 * event, and resumed input resets the count. The chain follows its own order and takes the first
 * source that offers, reading zero until it has chosen, and logs when every source refuses.
 */
#include "Desktop/WaylandIdleTimeSource.h"
#include "Desktop/DBusIdleTimeSource.h"
#include "Desktop/FakeIdleNotifyCompositor.h"
#include "Desktop/FakeIdleTimeServices.h"
#include "Desktop/IdleTimeSourceChain.h"
#include "support/LogCapture.h"
#include "support/WaitUntil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <wayland-client.h>

using namespace quillmoor;
using namespace quillmoor::test;
using namespace std::chrono_literals;

namespace quillmoor {

// Names the protocol in the tests' names and failures.
void PrintTo(WaylandIdleTimeSource::Protocol protocol, std::ostream* out)
{
    *out << (protocol == WaylandIdleTimeSource::Protocol::extIdleNotify ? "ext-idle-notify-v1" : "org_kde_kwin_idle");
}

} // namespace quillmoor

namespace {

using Availability = ProbingIdleTimeSource::Availability;
using Protocol = WaylandIdleTimeSource::Protocol;

// The compositor offers one of the protocols: ext-idle-notify-v1 (KWin 5.27, wlroots 0.17 and
// later) or org_kde_kwin_idle (wlroots 0.15: Debian 12's sway 1.7). Both read the same.
class WaylandIdleTimeSourceTest : public ::testing::TestWithParam<Protocol> {
protected:
    // Builds a source on a new client connection to the fake compositor, with an adjustable arming
    // time.
    std::unique_ptr<WaylandIdleTimeSource> connect(
        std::chrono::milliseconds armedAfter = WaylandIdleTimeSource::defaultArmedAfter)
    {
        return std::make_unique<WaylandIdleTimeSource>(
            wl_display_connect_to_fd(m_compositor->connectClient()), armedAfter);
    }

    // Static so the member initialiser below can call it; GetParam is a static member of the
    // parameterised test base.
    static unsigned offered()
    {
        return GetParam() == Protocol::extIdleNotify ? FakeIdleNotifyCompositor::extIdleNotify
                                                     : FakeIdleNotifyCompositor::kdeIdle;
    }

    // A fresh fake compositor for each test, offering only the protocol of the current parameter.
    std::unique_ptr<FakeIdleNotifyCompositor> m_compositor = std::make_unique<FakeIdleNotifyCompositor>(offered());
};

} // namespace

// Names the instances after the protocol, so a failure shows which one ran.
INSTANTIATE_TEST_SUITE_P(EitherProtocol, WaylandIdleTimeSourceTest,
    ::testing::Values(Protocol::extIdleNotify, Protocol::kdeIdle), [](const ::testing::TestParamInfo<Protocol>& info) {
        return info.param == Protocol::extIdleNotify ? "ExtIdleNotify" : "KdeKwinIdle";
    });

TEST_P(WaylandIdleTimeSourceTest, CountsFromTheIdledEventPlusTheArmingTimeAndRestartsAtInput)
{
    const auto source = connect();
    QSignalSpy decided(source.get(), &ProbingIdleTimeSource::decided);
    ASSERT_TRUE(waitUntil([&] { return source->availability() != Availability::probing; }));
    EXPECT_EQ(source->availability(), Availability::offered);
    EXPECT_EQ(source->protocol(), GetParam());
    EXPECT_EQ(decided.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !m_compositor->notificationTimeouts().empty(); }));
    // Exactly one notification is armed, at the default 10000 ms.
    EXPECT_EQ(m_compositor->notificationTimeouts(), std::vector<uint32_t> { 10'000 });
    EXPECT_LT(source->idleSeconds(), 1.0) << "just armed: input came at most this long ago";

    // Ten seconds without input: the compositor says so, and the count goes on from ten.
    m_compositor->idle();
    // The idled event makes the reading jump to the 10 s arming time and grow from there. After
    // 400 ms more it lies between 10.4 and 12, and the upper bound leaves room for slow runs.
    ASSERT_TRUE(waitUntil([&] { return source->idleSeconds() >= 10.0; }));
    pump(400ms);
    const double idle = source->idleSeconds();
    EXPECT_GE(idle, 10.4);
    EXPECT_LT(idle, 12.0);

    // Input again: the count starts over from the input the compositor reported.
    m_compositor->resume();
    // After resumed, the count starts again near zero.
    ASSERT_TRUE(waitUntil([&] { return source->idleSeconds() < 10.0; }));
    EXPECT_LT(source->idleSeconds(), 1.0);
    pump(300ms);
    EXPECT_GE(source->idleSeconds(), 0.3);
    // decided fired only once: idle and resume events do not decide availability again.
    EXPECT_EQ(decided.size(), 1);
}

TEST_P(WaylandIdleTimeSourceTest, PastTheArmingTimeWithoutIdledInputCameUnreportedAndReadsZero)
{
    // The arming time is 300 ms and 400 ms pass without an idled event, which means input came
    // meanwhile, so the reading is 0. Once idled arrives, it reads at least 0.3.
    const auto source = connect(300ms);
    ASSERT_TRUE(waitUntil([&] { return source->availability() == Availability::offered; }));
    pump(400ms);
    EXPECT_EQ(source->idleSeconds(), 0.0);
    m_compositor->idle();
    EXPECT_TRUE(waitUntil([&] { return source->idleSeconds() >= 0.3; }));
}

TEST_P(WaylandIdleTimeSourceTest, AfterTheCompositorWentAwayReadsZeroAndSaysWhy)
{
    const auto source = connect();
    ASSERT_TRUE(waitUntil([&] { return source->availability() == Availability::offered; }));
    m_compositor->idle();
    ASSERT_TRUE(waitUntil([&] { return source->idleSeconds() >= 10.0; }));

    LogCapture log;
    // Closing every client connection must make the source read zero and log the loss.
    m_compositor->dropClients();
    EXPECT_TRUE(waitUntil([&] { return source->idleSeconds() == 0.0; }));
    EXPECT_TRUE(log.contains("quillmoor.desktop", QStringLiteral("Lost the Wayland connection")));
}

TEST(WaylandIdleTimeSource, WhereTheCompositorOffersBothTakesExtIdleNotifyAlone)
{
    // The stand-in announces org_kde_kwin_idle first: the first one heard of is not simply taken.
    FakeIdleNotifyCompositor kwin(FakeIdleNotifyCompositor::extIdleNotify | FakeIdleNotifyCompositor::kdeIdle);
    WaylandIdleTimeSource source(wl_display_connect_to_fd(kwin.connectClient()));
    ASSERT_TRUE(waitUntil([&] { return !kwin.notificationTimeouts().empty(); }));
    pump(20ms);
    // Only the ext-idle-notify-v1 object gets a notification; the other protocol is never armed.
    EXPECT_EQ(source.protocol(), Protocol::extIdleNotify);
    EXPECT_EQ(kwin.notificationTimeouts(FakeIdleNotifyCompositor::extIdleNotify), std::vector<uint32_t> { 10'000 });
    EXPECT_TRUE(kwin.notificationTimeouts(FakeIdleNotifyCompositor::kdeIdle).empty());
    EXPECT_EQ(source.description(), QStringLiteral("the Wayland compositor's idle notifications (ext-idle-notify-v1)"));
}

TEST(WaylandIdleTimeSource, IsRefusedWithoutEitherProtocolOrAConnectionAndReadsZero)
{
    // An offer mask of 0 means neither protocol, so the probe ends refused once the globals have
    // been listed.
    FakeIdleNotifyCompositor compositor(0);
    const auto source = std::make_unique<WaylandIdleTimeSource>(wl_display_connect_to_fd(compositor.connectClient()));
    QSignalSpy decided(source.get(), &ProbingIdleTimeSource::decided);
    ASSERT_TRUE(waitUntil([&] { return source->availability() != Availability::probing; }));
    EXPECT_EQ(source->availability(), Availability::refused);
    EXPECT_EQ(decided.size(), 1);
    EXPECT_EQ(source->idleSeconds(), 0.0);

    // A null display, as returned for a failed connection, is refused at once without probing.
    const WaylandIdleTimeSource none(nullptr);
    EXPECT_EQ(none.availability(), Availability::refused);
}

namespace {

// A source whose answer the test gives.
class ScriptedSource final : public ProbingIdleTimeSource {
public:
    // Starts out probing; idle is the constant that idleSeconds returns.
    explicit ScriptedSource(QString name, double idle = 0)
        : m_name(std::move(name))
        , m_idle(idle)
    {
    }

    // Sets the answer and emits decided, as a real probe does once it settles.
    void decide(Availability availability)
    {
        m_availability = availability;
        Q_EMIT decided();
    }

    double idleSeconds() override { return m_idle; }
    Availability availability() const override { return m_availability; }
    QString description() const override { return m_name; }

private:
    QString m_name;
    double m_idle;
    Availability m_availability = Availability::probing;
};

} // namespace

TEST(IdleTimeSourceChain, TakesTheFirstOfferedInItsOrderWhicheverAnswersFirst)
{
    struct Case {
        const char* name;
        // The answers of the three sources, in the order they come: (index, offered).
        std::vector<std::pair<int, bool>> answers;
        const char* chosen; // none when every source refused
    };
    // Tracing case two: second offers while first is still probing, so nothing is chosen yet. Then
    // first refuses, and second, the earliest source still offering, is taken.
    const Case cases[] = {
        { "the first offers", { { 0, true } }, "first" },
        { "a later one answers first, then the first refuses", { { 1, true }, { 0, false } }, "second" },
        { "a later one answers first, then the first offers", { { 1, true }, { 0, true } }, "first" },
        { "the first two refuse", { { 0, false }, { 2, true }, { 1, false } }, "third" },
        { "all refuse", { { 2, false }, { 0, false }, { 1, false } }, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        std::vector<ScriptedSource*> sources;
        std::vector<std::unique_ptr<ProbingIdleTimeSource>> owned;
        // Each source has a different idle value, which shows whose reading the chain returns.
        for (const auto& [name, idle] : { std::pair { "first", 1.0 }, { "second", 2.0 }, { "third", 3.0 } }) {
            owned.push_back(std::make_unique<ScriptedSource>(QString::fromLatin1(name), idle));
            // The raw pointers stay valid after the move, because the chain then owns the same
            // objects.
            sources.push_back(static_cast<ScriptedSource*>(owned.back().get()));
        }
        IdleTimeSourceChain chain(std::move(owned));
        for (const auto& [index, offered] : c.answers) {
            // Checked before each answer: nothing is chosen yet, and the undecided chain reads
            // zero.
            EXPECT_EQ(chain.chosen(), nullptr);
            EXPECT_EQ(chain.idleSeconds(), 0.0) << "nothing is read before the choice";
            sources[index]->decide(offered ? Availability::offered : Availability::refused);
        }
        if (c.chosen) {
            ASSERT_NE(chain.chosen(), nullptr);
            EXPECT_EQ(chain.chosen()->description(), QString::fromLatin1(c.chosen));
            EXPECT_EQ(chain.idleSeconds(), chain.chosen()->idleSeconds());
            EXPECT_TRUE(log.contains("quillmoor.desktop", QStringLiteral("Idle time comes from %1").arg(c.chosen)));
        } else {
            EXPECT_EQ(chain.chosen(), nullptr);
            EXPECT_TRUE(chain.hasGivenUp());
            EXPECT_EQ(chain.idleSeconds(), 0.0);
            EXPECT_TRUE(log.contains("quillmoor.desktop", QStringLiteral("only sleep counts")));
        }
        pump(10ms); // the dropped sources go
    }
}

TEST(IdleTimeSourceChain, OfTheDesktopsSourcesTakesMutterThenEitherCompositorProtocolThenTheScreenSaver)
{
    using Service = DBusIdleTimeSource::Service;
    // Copies a service description under another bus name, so a service can point at a fake or at
    // a name nobody owns.
    const auto at = [](Service service, const QString& name) {
        service.name = name;
        return service;
    };
    FakeMutterIdleMonitor mutter;
    FakeScreenSaver screenSaver;
    // The mutterIdleMonitor service moved to a name with no owner, so that source refuses.
    const Service absent = at(Service::mutterIdleMonitor(), QStringLiteral("org.quillmoor.test.NoIdleMonitorHere"));
    struct Case {
        const char* name;
        bool mutterOnBus;
        unsigned compositorOffers;
        QString chosen;
    };
    const QString compositor = QStringLiteral("the Wayland compositor's idle notifications (%1)");
    constexpr unsigned both = FakeIdleNotifyCompositor::extIdleNotify | FakeIdleNotifyCompositor::kdeIdle;
    // Each case sets which of the three sources can offer. The chain must take the first offering
    // one, in the order idle monitor, compositor, screen saver.
    const Case cases[] = {
        { "GNOME", true, 0, mutter.serviceName() },
        { "KDE Plasma 5.27", false, both, compositor.arg(u"ext-idle-notify-v1") },
        { "sway 1.7 (wlroots 0.15)", false, FakeIdleNotifyCompositor::kdeIdle, compositor.arg(u"org_kde_kwin_idle") },
        { "another compositor", false, 0, screenSaver.serviceName() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop, so each case gets a compositor with its own offers.
        FakeIdleNotifyCompositor wayland(c.compositorOffers);
        std::vector<std::unique_ptr<ProbingIdleTimeSource>> sources;
        sources.push_back(std::make_unique<DBusIdleTimeSource>(QDBusConnection::sessionBus(),
            QList { c.mutterOnBus ? at(Service::mutterIdleMonitor(), mutter.serviceName()) : absent }));
        sources.push_back(std::make_unique<WaylandIdleTimeSource>(wl_display_connect_to_fd(wayland.connectClient())));
        sources.push_back(std::make_unique<DBusIdleTimeSource>(
            QDBusConnection::sessionBus(), QList { at(Service::screenSaver(), screenSaver.serviceName()) }));
        IdleTimeSourceChain chain(std::move(sources));
        // Waits until the chain has settled either way; in every case here at least the screen
        // saver offers.
        ASSERT_TRUE(waitUntil([&] { return chain.chosen() || chain.hasGivenUp(); }));
        ASSERT_NE(chain.chosen(), nullptr);
        EXPECT_EQ(chain.chosen()->description(), c.chosen);
        pump(10ms); // the dropped sources go before their compositor
    }
}
