/*
 * Exercises PortalGlobalShortcut, a GlobalHotKey that registers the quick-add key through the
 * desktop portal's global shortcuts interface, against a fake portal on the session bus.
 * Registration is asynchronous: registerKey returns false at once, the portal answers its
 * CreateSession and BindShortcuts requests later with Response signals, and the outcome arrives as
 * registrationChanged. The tests cover which activations fire pressed, cleanup after a failure or
 * an unregister, recovery when the portal leaves the bus and comes back, and the rejection of
 * signals the portal did not send. The fixture records every verdict in reports, so the whole
 * sequence can be checked and not just the last value.
 */
#include "Desktop/PortalGlobalShortcut.h"
#include "Core/Shortcuts.h"
#include "FakeGlobalShortcutsPortal.h"
#include "support/LogCapture.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

// The id the shortcut is registered under, which the portal must echo back in each Activated
// signal.
const QString quickAddId = QString::fromLatin1(PortalGlobalShortcut::shortcutId);

class PortalGlobalShortcutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "needs a D-Bus session bus (scripts/test starts one)";
        ASSERT_TRUE(portal.isRegistered());
        QObject::connect(&shortcut, &GlobalHotKey::pressed, [this] { ++presses; });
        QObject::connect(
            &shortcut, &GlobalHotKey::registrationChanged, [this](bool registered) { reports.push_back(registered); });
    }

    // Registers the quick-add shortcut and waits for the portal's verdict.
    std::optional<bool> registerAndWait()
    {
        EXPECT_FALSE(shortcut.registerKey(Shortcuts::quickAdd)) << "the portal answers later";
        // Yields nullopt when no verdict arrives within waitUntil's limit, so a caller's ASSERT_EQ
        // against true fails instead of waiting forever.
        if (!test::waitUntil([&] { return !reports.empty(); }))
            return std::nullopt;
        return reports.back();
    }

    test::FakeGlobalShortcutsPortal portal;
    int presses = 0;
    // Declared after portal, so the fake is on the bus before the shortcut is built with its
    // service name.
    PortalGlobalShortcut shortcut { QDBusConnection::sessionBus(), portal.serviceName() };
    std::vector<bool> reports;
};

} // namespace

TEST_F(PortalGlobalShortcutTest, BindsTheShortcutPassedAlsoWhenTheSessionIsMade)
{
    ASSERT_EQ(registerAndWait(), true);
    EXPECT_TRUE(shortcut.isRegistered());
    EXPECT_EQ(reports, std::vector<bool> { true });
    // Both the CreateSession and BindShortcuts calls must carry the shortcut, with its trigger in
    // the portal's notation and a non-empty description.
    for (const PortalShortcutList& asked : { portal.createShortcuts, portal.bindShortcuts }) {
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].id, quickAddId);
        EXPECT_EQ(asked[0].properties.value(QStringLiteral("preferred_trigger")).toString(),
            QStringLiteral("CTRL+ALT+space"));
        EXPECT_FALSE(asked[0].properties.value(QStringLiteral("description")).toString().isEmpty());
    }
}

TEST_F(PortalGlobalShortcutTest, BindsAlsoWhenThePortalAnswersBeforeItsReply)
{
    // The fake sends the Response signal before its method reply, so a client that only starts
    // listening once the reply arrives would miss the answer.
    portal.answersBeforeReplying = true;
    ASSERT_EQ(registerAndWait(), true);
    portal.activate(quickAddId);
    EXPECT_TRUE(test::waitUntil([&] { return presses == 1; }));
}

TEST_F(PortalGlobalShortcutTest, OnlyThePortalsActivationOfOurShortcutInOurSessionRunsTheAction)
{
    ASSERT_EQ(registerAndWait(), true);
    portal.activate(quickAddId);
    ASSERT_TRUE(test::waitUntil([&] { return presses == 1; }));

    // Three activations that must be ignored: an unknown id, a different session path, and a
    // correctly shaped signal from a client other than the portal. The genuine activation after
    // them bounds the wait.
    portal.activate(QStringLiteral("something-else"));
    portal.activate(quickAddId, QStringLiteral("/org/freedesktop/portal/desktop/session/other/s1"));
    portal.sendForgedSignal(test::FakeGlobalShortcutsPortal::interfaceName, QStringLiteral("Activated"),
        { QVariant::fromValue(QDBusObjectPath(portal.sessionPath)), quickAddId, qulonglong(2), QVariantMap() });
    portal.activate(quickAddId);
    // The test waits for at least 2 presses, then pumps, so any late extra press from the ignored
    // signals would still be counted.
    ASSERT_TRUE(test::waitUntil([&] { return presses >= 2; }));
    test::pump(50ms);
    EXPECT_EQ(presses, 2) << "another id, another session or another sender is not our shortcut";
}

TEST_F(PortalGlobalShortcutTest, AFailedStepLeavesNothingRegisteredAndClosesTheSession)
{
    // Each case fails one step. refuseCreateSession makes the CreateSession call itself return an
    // error, while the two codes are portal Response values: 0 success, 1 cancelled by the user, 2
    // other failure.
    struct Case {
        const char* name;
        bool refuseCreateSession;
        uint createResponse;
        uint bindResponse;
    };
    for (const Case& c :
        { Case { "portal listed without a working backend", true, 0, 0 }, Case { "session refused", false, 2, 0 },
            Case { "binding declined", false, 0, 1 }, Case { "binding failed", false, 0, 2 } }) {
        SCOPED_TRACE(c.name);
        test::FakeGlobalShortcutsPortal failing;
        failing.refuseCreateSession = c.refuseCreateSession;
        failing.createResponse = c.createResponse;
        failing.bindResponse = c.bindResponse;
        int failedPresses = 0;
        PortalGlobalShortcut other(QDBusConnection::sessionBus(), failing.serviceName());
        QObject::connect(&other, &GlobalHotKey::pressed, [&] { ++failedPresses; });
        std::vector<bool> verdicts;
        QObject::connect(
            &other, &GlobalHotKey::registrationChanged, [&](bool registered) { verdicts.push_back(registered); });

        EXPECT_FALSE(other.registerKey(Shortcuts::quickAdd));
        ASSERT_TRUE(test::waitUntil([&] { return !verdicts.empty(); }));
        EXPECT_EQ(verdicts, std::vector<bool> { false });
        EXPECT_FALSE(other.isRegistered());
        // A session exists only when CreateSession succeeded, and only then must the client close
        // it. For "binding failed", refuse is false and createResponse is 0, so sessionMade is
        // true and a Close is expected.
        const bool sessionMade = !c.refuseCreateSession && c.createResponse == 0;
        if (sessionMade) {
            EXPECT_TRUE(test::waitUntil([&] { return failing.sessionClosedByClient(); }));
        }
        // An activation sent after the failure must not fire pressed.
        failing.activate(quickAddId);
        test::pump(50ms);
        EXPECT_EQ(failedPresses, 0);
    }
}

TEST_F(PortalGlobalShortcutTest, UnregisteringClosesTheSessionAndEndsTheActivations)
{
    ASSERT_EQ(registerAndWait(), true);
    shortcut.unregister();
    EXPECT_FALSE(shortcut.isRegistered());
    EXPECT_TRUE(test::waitUntil([&] { return portal.sessionClosedByClient(); }));
    portal.activate(quickAddId);
    test::pump(50ms);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(reports, std::vector<bool> { true }) << "the owner's own unregister is not reported back";
    // Calls unregister a second time on a shortcut that is already unregistered.
    shortcut.unregister();
}

TEST_F(PortalGlobalShortcutTest, AnUnregisterBeforeThePortalAnswersLeavesNoShortcutBound)
{
    EXPECT_FALSE(shortcut.registerKey(Shortcuts::quickAdd));
    // Unregisters while CreateSession is still pending; the late session answer must neither bind
    // the shortcut nor produce a verdict.
    shortcut.unregister();
    test::pump(200ms);
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(shortcut.isRegistered());
    EXPECT_TRUE(portal.bindShortcuts.isEmpty()) << "the late session answer is not followed up";
}

TEST_F(PortalGlobalShortcutTest, ASessionThePortalClosesIsReportedLost)
{
    ASSERT_EQ(registerAndWait(), true);
    // The portal closing the session itself makes the shortcut report false and ignore later
    // activations.
    portal.closeSession();
    ASSERT_TRUE(test::waitUntil([&] { return reports.size() == 2; }));
    EXPECT_FALSE(reports.back());
    EXPECT_FALSE(shortcut.isRegistered());
    portal.activate(quickAddId);
    test::pump(50ms);
    EXPECT_EQ(presses, 0);
}

TEST_F(PortalGlobalShortcutTest, APortalThatEndsTakesTheShortcutAlongAndItsReturnBindsItAgain)
{
    ASSERT_EQ(registerAndWait(), true);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        test::LogCapture log;
        portal.quit();
        // Each round adds one false on quit and one true on restart, so reports grows to 2n and
        // then 2n+1 entries; round 1 goes from 1 to 2 to 3.
        ASSERT_TRUE(test::waitUntil([&] { return reports.size() == size_t(2 * round); }));
        EXPECT_FALSE(reports.back());
        EXPECT_FALSE(shortcut.isRegistered());
        EXPECT_TRUE(log.contains("quillmoor.desktop", QStringLiteral("portal left the bus")));

        // Started again (by the session, or by the bus for another client): a new process, which
        // knows nothing of the earlier session.
        portal.restart();
        ASSERT_TRUE(test::waitUntil([&] { return reports.size() == size_t(2 * round + 1); }));
        EXPECT_TRUE(reports.back());
        // creates counts CreateSession calls: one for the first registration plus one per restart,
        // so round 2 expects 3.
        EXPECT_EQ(portal.creates, round + 1);
        portal.activate(quickAddId);
        // Each round adds exactly one activation, so presses equals the round number.
        ASSERT_TRUE(test::waitUntil([&] { return presses == round; }));
    }
}

TEST_F(PortalGlobalShortcutTest, APortalThatEndsWhileBindingIsAskedAgainOnItsReturn)
{
    // holdsResponses keeps the fake from answering, so the quit happens while a request is still
    // outstanding.
    portal.holdsResponses = true;
    EXPECT_FALSE(shortcut.registerKey(Shortcuts::quickAdd));
    ASSERT_TRUE(test::waitUntil([&] { return !portal.heldRequest.isEmpty(); }));
    portal.quit();
    ASSERT_TRUE(test::waitUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<bool> { false }) << "the answer will never come";

    portal.holdsResponses = false;
    portal.restart();
    ASSERT_TRUE(test::waitUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports, (std::vector<bool> { false, true }));
}

TEST_F(PortalGlobalShortcutTest, AShortcutItsOwnerUnregisteredIsNotBoundAgainWhenThePortalReturns)
{
    ASSERT_EQ(registerAndWait(), true);
    shortcut.unregister();
    portal.restart();
    test::pump(200ms);
    // creates stays at 1: the restart triggers no new session once the owner has unregistered.
    EXPECT_EQ(portal.creates, 1);
    EXPECT_EQ(reports, std::vector<bool> { true });
}

TEST_F(PortalGlobalShortcutTest, OnlyThePortalCanAnswerItsRequestsOrEndItsSession)
{
    const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
    // Holding the responses lets a forged Response reach each request path before the real answer
    // is released.
    portal.holdsResponses = true;
    EXPECT_FALSE(shortcut.registerKey(Shortcuts::quickAdd));
    // Another client answers each request first, with the portal's failure code.
    for (const char* step : { "CreateSession", "BindShortcuts" }) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(test::waitUntil([&] { return !portal.heldRequest.isEmpty(); }));
        // Code 2 would end the registration if it were accepted; the empty reports list shows the
        // sender was checked.
        portal.sendForgedSignalAt(
            portal.heldRequest, requestInterface, QStringLiteral("Response"), { uint(2), QVariantMap() });
        test::pump(50ms);
        EXPECT_TRUE(reports.empty()) << "a forged answer ended the registration";
        portal.releaseResponse();
    }
    ASSERT_TRUE(test::waitUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<bool> { true });

    // A forged Closed on the real session path must leave the shortcut registered and still
    // working.
    portal.sendForgedSignalAt(portal.sessionPath, QStringLiteral("org.freedesktop.portal.Session"),
        QStringLiteral("Closed"), { QVariantMap() });
    test::pump(50ms);
    EXPECT_TRUE(shortcut.isRegistered()) << "a forged end of the session was taken";
    portal.activate(quickAddId);
    EXPECT_TRUE(test::waitUntil([&] { return presses == 1; }));
}

TEST(PortalGlobalShortcut, WithoutAPortalTheRegistrationFails)
{
    // Nobody owns this name on the bus, so the portal calls fail, and the failure still arrives as
    // a false verdict rather than as a return value.
    PortalGlobalShortcut shortcut(QDBusConnection::sessionBus(), QStringLiteral("org.quillmoor.test.NoPortalHere"));
    std::vector<bool> reports;
    QObject::connect(
        &shortcut, &GlobalHotKey::registrationChanged, [&](bool registered) { reports.push_back(registered); });
    EXPECT_FALSE(shortcut.registerKey(Shortcuts::quickAdd));
    ASSERT_TRUE(test::waitUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, std::vector<bool> { false });
}

TEST(PortalShortcut, TriggersAreWrittenInThePortalsNotation)
{
    // Modifiers are written CTRL, SHIFT, ALT and LOGO (for Meta) and joined by plus signs. Letter
    // keys are lowercase, space is spelled out, and function keys keep their names.
    const std::pair<QKeyCombination, const char*> cases[] = {
        { Shortcuts::quickAdd, "CTRL+ALT+space" },
        { QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K), "CTRL+SHIFT+k" },
        { QKeyCombination(Qt::MetaModifier, Qt::Key_F1), "LOGO+F1" },
    };
    for (const auto& [keys, expected] : cases)
        EXPECT_EQ(PortalShortcut::trigger(keys), QString::fromLatin1(expected));
}
