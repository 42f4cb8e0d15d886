/*
 * Tests SettingsPanel, which shows who is signed in, the write permission, the quick-add shortcut
 * or a notice about it, and the sign-out and quit buttons. SettingsPanel::content, clickArms and
 * hotKeyNotice are checked as pure functions of small inputs. The other tests launch a signed-in
 * model through showPanel, show a real panel and read its labels, colours and geometry. They
 * change the model or click buttons, then call finishTurn or waitUntil so the panel and the
 * sign-out can follow.
 */
#include "AccountFixture.h"

#include "App/SyncEngine.h"
#include "App/SyncHost.h"
#include "UI/Kit/KeyCap.h"
#include "UI/Kit/SecondaryButton.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Screens/SettingsPanel.h"
#include "UI/Theme/Environment.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;
using Phase = AppModel::Phase;

namespace {

// The expected texts; the shortcut notices name Ctrl+Alt+Space and the --quick-add command line.
const QString canWriteText = QStringLiteral("This computer can log time and run timers.");
const QString readOnlyText = QStringLiteral("Read-only: « Allow changes » was unticked.");
const QString takenText = QStringLiteral("Another app already uses Ctrl+Alt+Space. Quick add stays in this window.");
const QString noShortcutsText
    = QStringLiteral("This desktop session doesn't give apps global shortcuts. To open quick add from anywhere, add a "
                     "shortcut for the command quillmoor --quick-add in your desktop's keyboard settings.");

// Both names can be overridden, which lets cases drop one or both names.
Profile jane(QString first = QStringLiteral("Jane"), QString last = QStringLiteral("Doe"))
{
    return Profile { 7, std::move(first), std::move(last), QStringLiteral("jane@example.com"), std::nullopt };
}

AccountInfo acme()
{
    return AccountInfo { QStringLiteral("Acme"), QStringLiteral("Monday"), false };
}

// Adds showPanel, which builds a signed-in model and a shown panel, and counts the quit action's
// calls.
class SettingsPanelTest : public AccountViewTest {
protected:
    // Signed in as Jane of Acme with `waiting` operations queued. The credentials hold no refresh
    // token, so signing out needs no answer from the server.
    SettingsPanel& showPanel(
        int waiting, QStringList scope = { QStringLiteral("quillmoor:read"), QStringLiteral("quillmoor:write") })
    {
        PersistedState state;
        state.profile = jane();
        state.account = acme();
        // Deletes of entries the server has, which wait for an answer that the test never gives.
        for (int i = 0; i < waiting; ++i)
            state.queue.append(Op::make(100 + i, OpAction::remove(), now()));
        // The scope decides the write permission: with quillmoor:write the panel reports that this
        // computer can write.
        AppModel& model = launchReady(state, std::move(scope), false);
        // Set on, so that a later sign-out can be seen turning it off.
        model.setShowSettings(true);
        m_panel = std::make_unique<SettingsPanel>(&model);
        // The quit action only counts its calls, so a click never ends the test run.
        m_panel->setQuitAction([this] { ++m_quits; });
        // 288 wide, the panel's width in the popover.
        m_panel->resize(288, 300);
        m_panel->show();
        return *m_panel;
    }

    std::unique_ptr<SettingsPanel> m_panel;
    int m_quits = 0;
};

} // namespace

TEST_F(SettingsPanelTest, TheLinesFollowTheProfileTheAccountAndThePermission)
{
    struct Case {
        const char* what;
        std::optional<Profile> profile;
        std::optional<AccountInfo> account;
        bool canWrite;
        std::optional<QString> name;
        QString accountLine;
        QString emailLine;
        QString permission;
    };
    const QString address = QStringLiteral("jane@example.com");
    // With no names the address stands in for the name. With no profile the name is nullopt and
    // both the account and email lines are empty.
    const Case cases[] = {
        { "named user of an account", jane(), acme(), true, QStringLiteral("Jane Doe"), QStringLiteral("Acme"), address,
            canWriteText },
        { "first name only", jane(QStringLiteral("Jane"), QString()), acme(), true, QStringLiteral("Jane"),
            QStringLiteral("Acme"), address, canWriteText },
        { "no names: the address twice", jane(QString(), QString()), acme(), true, address, QStringLiteral("Acme"),
            address, canWriteText },
        { "no account: the address alone", jane(), std::nullopt, true, QStringLiteral("Jane Doe"), QString(), address,
            canWriteText },
        { "an account without a name", jane(), AccountInfo {}, true, QStringLiteral("Jane Doe"), QString(), address,
            canWriteText },
        { "no profile yet", std::nullopt, acme(), true, std::nullopt, QString(), QString(), canWriteText },
        { "read-only", jane(), acme(), false, QStringLiteral("Jane Doe"), QStringLiteral("Acme"), address,
            readOnlyText },
    };
    for (const Case& c : cases) {
        SettingsPanel::Facts facts;
        facts.profile = c.profile;
        facts.account = c.account;
        facts.canWrite = c.canWrite;
        const SettingsPanel::Content content = SettingsPanel::content(facts);
        // Streaming the description into the failure message names the failing case.
        EXPECT_EQ(content.name, c.name) << c.what;
        EXPECT_EQ(content.account, c.accountLine) << c.what;
        EXPECT_EQ(content.email, c.emailLine) << c.what;
        EXPECT_EQ(content.writePermission, c.permission) << c.what;
    }
}

TEST_F(SettingsPanelTest, SigningOutAsksTwiceOnlyWhileChangesWait)
{
    struct Case {
        qsizetype waiting;
        bool confirmed;
        bool clickArms;
        std::optional<QString> warning;
        QString title;
    };
    const QString three = QStringLiteral("3 changes haven't reached Quillmoor yet. Signing out now discards them.");
    // A first click arms only while changes wait and the panel is not yet confirmed. Once armed,
    // the warning says how many changes are lost, in singular or plural.
    const Case cases[] = {
        { 0, false, false, std::nullopt, QStringLiteral("Sign out") },
        { 3, false, true, std::nullopt, QStringLiteral("Sign out") },
        { 3, true, false, three, QStringLiteral("Sign out anyway") },
        { 1, true, false, QStringLiteral("1 change hasn't reached Quillmoor yet. Signing out now discards it."),
            QStringLiteral("Sign out anyway") },
        // Armed, but everything was sent meanwhile: a plain sign-out again.
        { 0, true, false, std::nullopt, QStringLiteral("Sign out") },
    };
    for (const Case& c : cases) {
        SettingsPanel::Facts facts;
        facts.waiting = c.waiting;
        facts.confirmSignOut = c.confirmed;
        const SettingsPanel::Content content = SettingsPanel::content(facts);
        // Streaming both inputs into the failure message identifies the case.
        EXPECT_EQ(SettingsPanel::clickArms(c.waiting, c.confirmed), c.clickArms) << c.waiting << c.confirmed;
        EXPECT_EQ(content.signOutWarning, c.warning) << c.waiting << c.confirmed;
        EXPECT_EQ(content.signOutTitle, c.title) << c.waiting << c.confirmed;
    }
}

TEST_F(SettingsPanelTest, TheShortcutNoticeSaysWhyOnThisDesktop)
{
    // With the shortcut available there is no notice, whatever the platform.
    EXPECT_EQ(SettingsPanel::hotKeyNotice(true, QStringLiteral("xcb")), std::nullopt);
    EXPECT_EQ(SettingsPanel::hotKeyNotice(true, QStringLiteral("wayland")), std::nullopt);
    // On X11 a refused grab means another client holds the key.
    EXPECT_EQ(SettingsPanel::hotKeyNotice(false, QStringLiteral("xcb")), takenText);
    // Elsewhere no application gets a global shortcut at all.
    EXPECT_EQ(SettingsPanel::hotKeyNotice(false, QStringLiteral("wayland")), noShortcutsText);
    EXPECT_EQ(SettingsPanel::hotKeyNotice(false, QStringLiteral("offscreen")), noShortcutsText);
}

TEST_F(SettingsPanelTest, ShowsWhoIsSignedInThePermissionAndTheShortcut)
{
    SettingsPanel& panel = showPanel(0);
    EXPECT_EQ(panel.nameLabel()->text(), QStringLiteral("Jane Doe"));
    EXPECT_EQ(panel.accountLabel()->text(), QStringLiteral("Acme"));
    EXPECT_EQ(panel.emailLabel()->text(), QStringLiteral("jane@example.com"));
    // The account and email lines are drawn in the muted colour; the name is not checked here.
    EXPECT_EQ(colorOf(*panel.accountLabel()), Palette::light().muted);
    EXPECT_EQ(colorOf(*panel.emailLabel()), Palette::light().muted);
    EXPECT_EQ(panel.writePermissionLabel()->text(), canWriteText);
    EXPECT_EQ(panel.keyCap()->text(), QStringLiteral("Ctrl+Alt+Space"));
    EXPECT_TRUE(panel.hotKeyNoticeLabel()->isHidden());
    EXPECT_TRUE(panel.warningLabel()->isHidden());
    EXPECT_EQ(panel.signOutButton()->text(), QStringLiteral("Sign out"));
    EXPECT_EQ(panel.quitButton()->text(), QStringLiteral("Quit"));
    EXPECT_EQ(panel.quitButton()->accessibleName(), QStringLiteral("Quit Quillmoor"));
    // The two buttons share the row.
    EXPECT_EQ(panel.signOutButton()->y(), panel.quitButton()->y());
    // Within 1 pixel, since the row's width may not split evenly between the two buttons.
    EXPECT_NEAR(panel.signOutButton()->width(), panel.quitButton()->width(), 1);

    // The background is `surface`, drawn by the panel itself.
    const QImage image = render(panel);
    // y = 4 samples the panel's own background near its top.
    EXPECT_TRUE(near(image.pixelColor(panel.width() / 2, 4), Palette::light().surface));
    // Switching the scheme repaints both the background and the labels from the dark palette.
    Environment::setColorScheme(&panel, ColorScheme::Scheme::Dark);
    EXPECT_TRUE(near(render(panel).pixelColor(panel.width() / 2, 4), Palette::dark().surface));
    EXPECT_EQ(colorOf(*panel.emailLabel()), Palette::dark().muted);
}

TEST_F(SettingsPanelTest, TheShortcutsLabelWrapsBesideTheKeyCapRatherThanBeingCut)
{
    SettingsPanel& panel = showPanel(0);
    ThemedText* label = nullptr;
    // The label is found by its text, as the panel exposes no accessor for it.
    for (ThemedText* text : panel.findChildren<ThemedText*>()) {
        if (text->text() == u"Quick add from anywhere")
            label = text;
    }
    ASSERT_NE(label, nullptr);
    // Narrower than the label and the key cap on one line.
    panel.resize(200, panel.heightForWidth(200));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QStringList lines = label->lines(label->width());
    EXPECT_GT(lines.size(), 1);
    // Joining the lines with spaces gives the whole text back, so nothing was cut.
    EXPECT_EQ(lines.join(u' '), u"Quick add from anywhere");
    // The label has at least the height its wrapped lines need.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}

TEST_F(SettingsPanelTest, TheAddressStaysWholeBesideAnAccountOfAnyLength)
{
    PersistedState state;
    const QString address = QStringLiteral("maximiliane.oberhollenzer-wintersteiger@northwind-traders.example");
    state.profile
        = Profile { 7, QStringLiteral("Maximiliane"), QStringLiteral("Oberhollenzer"), address, std::nullopt };
    state.account = AccountInfo { QStringLiteral("Northwind Traders International Holding Europe GmbH & Co. KG"),
        QStringLiteral("Monday"), false };
    AppModel& model
        = launchReady(state, { QStringLiteral("quillmoor:read"), QStringLiteral("quillmoor:write") }, false);
    SettingsPanel panel(&model);
    // As wide as it is in the popover.
    panel.resize(288, panel.heightForWidth(288));
    panel.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    ThemedText* email = panel.emailLabel();
    // Joining with no separator gives the exact address back: it wraps but loses no character.
    EXPECT_EQ(email->lines(email->width()).join(QString()), address);
    EXPECT_GE(email->height(), email->heightForWidth(email->width()));
    // The account's name gives way instead, on a line of its own.
    EXPECT_TRUE(panel.accountLabel()->lines(panel.accountLabel()->width()).constFirst().endsWith(QChar(0x2026)));
}

TEST_F(SettingsPanelTest, AReadOnlyConnectionSaysSo)
{
    // A scope without quillmoor:write makes the panel read-only.
    SettingsPanel& panel = showPanel(0, { QStringLiteral("quillmoor:read") });
    EXPECT_EQ(panel.writePermissionLabel()->text(), readOnlyText);
}

TEST_F(SettingsPanelTest, AShortcutThatCouldNotBeHadShowsItsNoticeInSealInPlaceOfItsKey)
{
    SettingsPanel& panel = showPanel(0);
    ASSERT_FALSE(panel.keyCap()->isHidden());
    m_model->setHotKeyAvailable(false);
    finishTurn();
    ASSERT_FALSE(panel.hotKeyNoticeLabel()->isHidden());
    // The tests run on the offscreen platform, which has no global shortcuts.
    EXPECT_EQ(panel.hotKeyNoticeLabel()->text(), noShortcutsText);
    // The notice is drawn in the seal colour.
    EXPECT_EQ(colorOf(*panel.hotKeyNoticeLabel()), Palette::light().seal);
    // No key beside a notice that there is none.
    EXPECT_TRUE(panel.keyCap()->isHidden());
    // Processes pending events so that the layout places the notice before its position is read.
    QTest::qWait(0);
    // The notice sits between the permission line and the sign-out button.
    EXPECT_GT(panel.hotKeyNoticeLabel()->y(), panel.writePermissionLabel()->geometry().bottom());
    EXPECT_LT(panel.hotKeyNoticeLabel()->geometry().bottom(), panel.signOutButton()->y());
    m_model->setHotKeyAvailable(true);
    finishTurn();
    EXPECT_TRUE(panel.hotKeyNoticeLabel()->isHidden());
    EXPECT_FALSE(panel.keyCap()->isHidden());
}

TEST_F(SettingsPanelTest, WithChangesWaitingTheFirstClickOnlyWarnsAndTheSecondSignsOut)
{
    SettingsPanel& panel = showPanel(3);
    // With 3 changes waiting, the first click only arms the confirmation: still signed in, and the
    // outbox is untouched.
    QTest::mouseClick(panel.signOutButton(), Qt::LeftButton);
    EXPECT_TRUE(panel.confirmSignOut());
    EXPECT_EQ(m_model->phase(), Phase::Ready);
    EXPECT_EQ(m_model->outbox().size(), 3);
    ASSERT_FALSE(panel.warningLabel()->isHidden());
    EXPECT_EQ(panel.warningLabel()->text(),
        QStringLiteral("3 changes haven't reached Quillmoor yet. Signing out now discards them."));
    EXPECT_EQ(colorOf(*panel.warningLabel()), Palette::light().seal);
    EXPECT_EQ(panel.signOutButton()->text(), QStringLiteral("Sign out anyway"));

    QTest::mouseClick(panel.signOutButton(), Qt::LeftButton);
    // The second click signs out, drops the waiting operations and closes the settings.
    ASSERT_TRUE(waitUntil([&] { return m_model->phase() == Phase::SignedOut; }));
    EXPECT_TRUE(m_model->outbox().isEmpty());
    EXPECT_FALSE(m_model->showSettings());
}

TEST_F(SettingsPanelTest, WithNothingWaitingOneClickSignsOut)
{
    SettingsPanel& panel = showPanel(0);
    QTest::mouseClick(panel.signOutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return m_model->phase() == Phase::SignedOut; }));
    // After sign-out the model holds no profile.
    EXPECT_FALSE(m_model->profile());
}

TEST_F(SettingsPanelTest, WhenTheQueueEmptiesWhileArmedTheWarningGoesAndTheNextClickSignsOut)
{
    SettingsPanel& panel = showPanel(2);
    QTest::mouseClick(panel.signOutButton(), Qt::LeftButton);
    ASSERT_FALSE(panel.warningLabel()->isHidden());
    // Everything reached the server meanwhile.
    m_model->sync().host()->setQueue({});
    finishTurn();
    EXPECT_TRUE(panel.warningLabel()->isHidden());
    EXPECT_EQ(panel.signOutButton()->text(), QStringLiteral("Sign out"));
    QTest::mouseClick(panel.signOutButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return m_model->phase() == Phase::SignedOut; }));
}

TEST_F(SettingsPanelTest, QuitAsksTheApplicationToEnd)
{
    SettingsPanel& panel = showPanel(3);
    QTest::mouseClick(panel.quitButton(), Qt::LeftButton);
    // The click calls the quit action exactly once.
    EXPECT_EQ(m_quits, 1);
    // Quitting asks nothing, even with changes waiting, and signs nobody out.
    EXPECT_EQ(m_model->phase(), Phase::Ready);
}
