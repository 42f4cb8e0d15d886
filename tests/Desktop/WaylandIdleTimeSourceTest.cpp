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

namespace {

using Availability = ProbingIdleTimeSource::Availability;

class WaylandIdleTimeSourceTest : public ::testing::Test {
protected:
    std::unique_ptr<WaylandIdleTimeSource> connect(
        std::chrono::milliseconds armedAfter = WaylandIdleTimeSource::defaultArmedAfter)
    {
        return std::make_unique<WaylandIdleTimeSource>(
            wl_display_connect_to_fd(m_compositor->connectClient()), armedAfter);
    }

    std::unique_ptr<FakeIdleNotifyCompositor> m_compositor = std::make_unique<FakeIdleNotifyCompositor>();
};

} // namespace

TEST_F(WaylandIdleTimeSourceTest, CountsFromTheIdledEventPlusTheArmingTimeAndRestartsAtInput)
{
    const auto source = connect();
    QSignalSpy decided(source.get(), &ProbingIdleTimeSource::decided);
    ASSERT_TRUE(waitUntil([&] { return source->availability() != Availability::probing; }));
    EXPECT_EQ(source->availability(), Availability::offered);
    EXPECT_EQ(decided.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !m_compositor->notificationTimeouts().empty(); }));
    EXPECT_EQ(m_compositor->notificationTimeouts(), std::vector<uint32_t> { 10'000 });
    EXPECT_LT(source->idleSeconds(), 1.0) << "just armed: input came at most this long ago";

    // Ten seconds without input: the compositor says so, and the count goes on from ten.
    m_compositor->idle();
    ASSERT_TRUE(waitUntil([&] { return source->idleSeconds() >= 10.0; }));
    pump(400ms);
    const double idle = source->idleSeconds();
    EXPECT_GE(idle, 10.4);
    EXPECT_LT(idle, 12.0);

    // Input again: the count starts over from the input the compositor reported.
    m_compositor->resume();
    ASSERT_TRUE(waitUntil([&] { return source->idleSeconds() < 10.0; }));
    EXPECT_LT(source->idleSeconds(), 1.0);
    pump(300ms);
    EXPECT_GE(source->idleSeconds(), 0.3);
    EXPECT_EQ(decided.size(), 1);
}

TEST_F(WaylandIdleTimeSourceTest, PastTheArmingTimeWithoutIdledInputCameUnreportedAndReadsZero)
{
    const auto source = connect(300ms);
    ASSERT_TRUE(waitUntil([&] { return source->availability() == Availability::offered; }));
    pump(400ms);
    EXPECT_EQ(source->idleSeconds(), 0.0);
    m_compositor->idle();
    EXPECT_TRUE(waitUntil([&] { return source->idleSeconds() >= 0.3; }));
}

TEST_F(WaylandIdleTimeSourceTest, IsRefusedWithoutTheProtocolOrAConnectionAndReadsZero)
{
    m_compositor = std::make_unique<FakeIdleNotifyCompositor>(false);
    const auto source = connect();
    QSignalSpy decided(source.get(), &ProbingIdleTimeSource::decided);
    ASSERT_TRUE(waitUntil([&] { return source->availability() != Availability::probing; }));
    EXPECT_EQ(source->availability(), Availability::refused);
    EXPECT_EQ(decided.size(), 1);
    EXPECT_EQ(source->idleSeconds(), 0.0);

    const WaylandIdleTimeSource none(nullptr);
    EXPECT_EQ(none.availability(), Availability::refused);
}

TEST_F(WaylandIdleTimeSourceTest, AfterTheCompositorWentAwayReadsZeroAndSaysWhy)
{
    const auto source = connect();
    ASSERT_TRUE(waitUntil([&] { return source->availability() == Availability::offered; }));
    m_compositor->idle();
    ASSERT_TRUE(waitUntil([&] { return source->idleSeconds() >= 10.0; }));

    LogCapture log;
    m_compositor->dropClients();
    EXPECT_TRUE(waitUntil([&] { return source->idleSeconds() == 0.0; }));
    EXPECT_TRUE(log.contains("quillmoor.desktop", QStringLiteral("Lost the Wayland connection")));
}

namespace {

// A source whose answer the test gives.
class ScriptedSource final : public ProbingIdleTimeSource {
public:
    explicit ScriptedSource(QString name, double idle = 0)
        : m_name(std::move(name))
        , m_idle(idle)
    {
    }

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
        for (const auto& [name, idle] : { std::pair { "first", 1.0 }, { "second", 2.0 }, { "third", 3.0 } }) {
            owned.push_back(std::make_unique<ScriptedSource>(QString::fromLatin1(name), idle));
            sources.push_back(static_cast<ScriptedSource*>(owned.back().get()));
        }
        IdleTimeSourceChain chain(std::move(owned));
        for (const auto& [index, offered] : c.answers) {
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

TEST(IdleTimeSourceChain, OfTheDesktopsSourcesTakesMutterThenTheCompositorThenTheScreenSaver)
{
    using Service = DBusIdleTimeSource::Service;
    const auto at = [](Service service, const QString& name) {
        service.name = name;
        return service;
    };
    FakeMutterIdleMonitor mutter;
    FakeScreenSaver screenSaver;
    const Service absent = at(Service::mutterIdleMonitor(), QStringLiteral("org.quillmoor.test.NoIdleMonitorHere"));
    struct Case {
        const char* name;
        bool mutterOnBus;
        bool compositorOffers;
        QString chosen;
    };
    const QString compositor = QStringLiteral("the Wayland compositor's idle notifications (ext-idle-notify-v1)");
    const Case cases[] = {
        { "GNOME", true, false, mutter.serviceName() },
        { "KDE Plasma", false, true, compositor },
        { "another compositor", false, false, screenSaver.serviceName() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeIdleNotifyCompositor wayland(c.compositorOffers);
        std::vector<std::unique_ptr<ProbingIdleTimeSource>> sources;
        sources.push_back(std::make_unique<DBusIdleTimeSource>(QDBusConnection::sessionBus(),
            QList { c.mutterOnBus ? at(Service::mutterIdleMonitor(), mutter.serviceName()) : absent }));
        sources.push_back(std::make_unique<WaylandIdleTimeSource>(wl_display_connect_to_fd(wayland.connectClient())));
        sources.push_back(std::make_unique<DBusIdleTimeSource>(
            QDBusConnection::sessionBus(), QList { at(Service::screenSaver(), screenSaver.serviceName()) }));
        IdleTimeSourceChain chain(std::move(sources));
        ASSERT_TRUE(waitUntil([&] { return chain.chosen() || chain.hasGivenUp(); }));
        ASSERT_NE(chain.chosen(), nullptr);
        EXPECT_EQ(chain.chosen()->description(), c.chosen);
        pump(10ms); // the dropped sources go before their compositor
    }
}
