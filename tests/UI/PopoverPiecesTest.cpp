/*
 * Tests the small pieces of the popover: the footer's status text and buttons, the web app link
 * root, the start-timer button and the banner view. The pure functions FooterView::status and
 * WebAppLink::root are checked by tables without a model. The widget tests build a model from the
 * ViewTest fixture, sometimes after saving a queue or storing credentials. They then click buttons
 * or read labels, colours and rendered pixels.
 */
#include "ViewFixture.h"

#include "Core/AppLanguage.h"
#include "UI/Kit/SymbolButton.h"
#include "UI/Kit/TextButton.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Screens/BannerView.h"
#include "UI/Screens/FooterView.h"
#include "UI/Screens/StartTimerButton.h"
#include "UI/Screens/WebAppLink.h"
#include "support/NamedChild.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;

namespace {

class PopoverPieces : public ViewTest {
protected:
    // A left click in the middle of the button, sized as it asks.
    static void click(QAbstractButton* button)
    {
        // A widget that was never laid out can have an empty size, and a click at the centre of an
        // empty rectangle would miss it. Sizing it to its hint first gives the click a target.
        if (button->size().isEmpty())
            button->resize(button->sizeHint());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
};

} // namespace

TEST(FooterStatus, ReadOnlyFirstThenSyncingThenOfflineSignedOutAndWaiting)
{
    struct Case {
        bool canWrite;
        SyncStatus sync;
        qint64 waiting;
        std::optional<QString> expected;
    };
    // The table fixes the order of precedence. Read-only wins over everything, then Syncing, then
    // Offline (with the waiting count added when it is non-zero), then Signed out, then a bare
    // waiting count. When there is nothing to say, the status is absent.
    const QList<Case> cases {
        { false, SyncStatus::Syncing, 3, QStringLiteral("Read-only") },
        { false, SyncStatus::Idle, 0, QStringLiteral("Read-only") },
        { true, SyncStatus::Syncing, 3, QStringLiteral("Syncing…") },
        { true, SyncStatus::Offline, 3, QStringLiteral("Offline · 3 waiting") },
        { true, SyncStatus::Offline, 0, QStringLiteral("Offline") },
        { true, SyncStatus::SignedOut, 2, QStringLiteral("Signed out") },
        { true, SyncStatus::Idle, 3, QStringLiteral("3 waiting") },
        { true, SyncStatus::Idle, 0, std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FooterView::status(c.canWrite, c.sync, c.waiting), c.expected)
            << c.canWrite << int(c.sync) << c.waiting;

    // The language is switched back before the check, so a failing expectation cannot leave later
    // tests in German.
    AppLanguage::setCode(QStringLiteral("de"));
    const std::optional<QString> german = FooterView::status(true, SyncStatus::Offline, 3);
    AppLanguage::setCode(QStringLiteral("en"));
    EXPECT_EQ(german, QStringLiteral("Offline · 3 ausstehend"));
}

TEST(WebAppLinkRoot, AppendsOneSlashToThePath)
{
    // root adds a trailing slash only when the path lacks one. An empty path becomes "/", "/web"
    // becomes "/web/", and "/web/" stays as it is.
    EXPECT_EQ(WebAppLink::root(QUrl(QStringLiteral("https://app.quillmoor.app"))),
        QUrl(QStringLiteral("https://app.quillmoor.app/")));
    EXPECT_EQ(WebAppLink::root(QUrl(QStringLiteral("http://127.0.0.1:8765/web"))),
        QUrl(QStringLiteral("http://127.0.0.1:8765/web/")));
    EXPECT_EQ(WebAppLink::root(QUrl(QStringLiteral("https://example.test/web/"))),
        QUrl(QStringLiteral("https://example.test/web/")));
}

TEST_F(PopoverPieces, TheFooterOpensTheWebAppAndFlipsTheSettings)
{
    AppModel& model = makeModel(false);
    FooterView footer(&model);
    // A fixed width of 288 with the hinted height gives the buttons a laid-out place to be
    // clicked.
    footer.resize(288, footer.sizeHint().height());
    click(child<TextButton>(footer, "openButton"));
    // The fixture's services record each URL they are asked to open, so exactly one recorded URL
    // proves exactly one request.
    ASSERT_EQ(m_services.opened->size(), 1);
    EXPECT_EQ(m_services.opened->constFirst(), QUrl(QStringLiteral("https://app.quillmoor.app/")));

    EXPECT_EQ(child<SymbolButton>(footer, "settingsButton")->accessibleName(), QStringLiteral("Settings"));
    EXPECT_EQ(child<SymbolButton>(footer, "settingsButton")->toolTip(), QStringLiteral("Settings"));
    // The settings button toggles: one click shows the settings, the next click hides them.
    click(child<SymbolButton>(footer, "settingsButton"));
    EXPECT_TRUE(model.showSettings());
    click(child<SymbolButton>(footer, "settingsButton"));
    EXPECT_FALSE(model.showSettings());
}

TEST_F(PopoverPieces, TheFooterStatusFollowsTheModelAndIsSealColouredOnlyOffline)
{
    PersistedState state;
    for (int i = 0; i < 3; ++i)
        state.queue.append(Op::make(100 + i, OpAction::remove(), now()));
    // Three queued remove operations are saved before the model is made, so that start loads them.
    saveState(state);
    AppModel& model = makeModel(false);
    FooterView footer(&model);
    footer.show();
    // Before start, no queue is loaded and there is no status to show, so the label stays hidden.
    EXPECT_FALSE(child<ThemedText>(footer, "statusLabel")->isVisibleTo(&footer));

    model.start(); // loads the queue of three
    finishTurn();
    EXPECT_TRUE(child<ThemedText>(footer, "statusLabel")->isVisibleTo(&footer));
    EXPECT_EQ(child<ThemedText>(footer, "statusLabel")->text(), QStringLiteral("3 waiting"));
    // A waiting count while online is muted; only the offline case below turns seal-coloured.
    EXPECT_EQ(child<ThemedText>(footer, "statusLabel")->color(), &Palette::muted);
}

TEST_F(PopoverPieces, OfflineWithChangesWaitingShowsTheCountInSeal)
{
    PersistedState state;
    for (int i = 0; i < 3; ++i)
        state.queue.append(Op::make(100 + i, OpAction::remove(), now()));
    saveState(state);
    // Credentials are stored so that launch goes past sign-in, and a lost connection can then make
    // the status Offline.
    storeCredentials(m_services.credentials());
    AppModel& model = makeModel(true);
    FooterView footer(&model);
    footer.show();
    launch();
    // Reporting the network as unreachable moves the status to Offline. The wait allows for that
    // change to arrive asynchronously.
    m_services.reachability->report(false);
    ASSERT_TRUE(waitUntil([&] { return model.syncStatus() == SyncStatus::Offline; }));
    finishTurn();
    EXPECT_EQ(child<ThemedText>(footer, "statusLabel")->text(), QStringLiteral("Offline · 3 waiting"));
    EXPECT_EQ(child<ThemedText>(footer, "statusLabel")->color(), &Palette::seal);
}

TEST_F(PopoverPieces, AReadOnlyConnectionSaysSoWhateverTheQueue)
{
    PersistedState state;
    state.queue.append(Op::make(-1, OpAction::remove(), now()));
    saveState(state);
    // Credentials with only the read scope leave the model unable to write, whatever the queue
    // holds.
    storeCredentials(m_services.credentials({ QStringLiteral("quillmoor:read") }));
    AppModel& model = makeModel(false);
    FooterView footer(&model);
    footer.show();
    launch();
    finishTurn();
    EXPECT_FALSE(model.canWrite());
    EXPECT_EQ(child<ThemedText>(footer, "statusLabel")->text(), QStringLiteral("Read-only"));
}

TEST_F(PopoverPieces, TheStartButtonOpensThePicker)
{
    AppModel& model = makeModel(false);
    StartTimerButton button(&model);
    EXPECT_EQ(button.toolTip(), QStringLiteral("Search a project and task, then start"));
    EXPECT_EQ(button.text(), QStringLiteral("Start a timer"));
    EXPECT_GE(button.sizeHint().height(), StartTimerButton::leastHeight);
    click(&button);
    // A click on the start button sets the model's picker flag rather than starting a timer.
    EXPECT_TRUE(model.showPicker());
}

TEST_F(PopoverPieces, TheStartButtonsOutlineIsDashedInInk)
{
    AppModel& model = makeModel(false);
    StartTimerButton button(&model);
    button.resize(288, 34);
    const QImage image = render(button);
    // Along the top edge, away from the corners: ink dashes with gaps between them.
    int ink = 0;
    int clear = 0;
    // Scans the top row from x = 20 to 267, skipping the rounded corners. Over these 248 pixels,
    // more than 100 close to the ink colour and more than 80 fully clear show a dashed line, not a
    // solid or missing one.
    for (int x = 20; x < 268; ++x) {
        const QColor pixel = image.pixelColor(x, 0);
        ink += near(pixel, Palette::light().ink, 40) ? 1 : 0;
        clear += pixel.alpha() == 0 ? 1 : 0;
    }
    EXPECT_GT(ink, 100);
    EXPECT_GT(clear, 80);
}

TEST_F(PopoverPieces, ABannerShowsItsTextAndOffersUndoOnlyWithAnEntryToUndo)
{
    AppModel& model = makeModel(false);
    BannerView plain(&model, Banner { QUuid::createUuid(), QStringLiteral("Timer stopped."), false, std::nullopt });
    EXPECT_EQ(child<ThemedText>(plain, "textLabel")->text(), QStringLiteral("Timer stopped."));
    EXPECT_EQ(child<ThemedText>(plain, "textLabel")->color(), &Palette::text);
    // Without an entry key, the banner builds no Undo button at all.
    EXPECT_EQ(plain.undoButton(), nullptr);

    BannerView error(
        &model, Banner { QUuid::createUuid(), QStringLiteral("No timer is running."), true, std::nullopt });
    EXPECT_EQ(child<ThemedText>(error, "textLabel")->color(), &Palette::seal);
    // Sized with heightForWidth so the render has the banner's real height.
    error.resize(288, error.heightForWidth(288));
    const QImage image = render(error);
    // The point (144, 2) is the horizontal middle of the 288-wide banner, just below its top,
    // where the error tint fills the background.
    EXPECT_TRUE(near(image.pixelColor(144, 2), Palette::light().alertTint));

    BannerView undoable(
        &model, Banner { QUuid::createUuid(), QStringLiteral("Saved 2 h on Logo."), false, QStringLiteral("key-1") });
    ASSERT_NE(undoable.undoButton(), nullptr);
    EXPECT_EQ(undoable.undoButton()->text(), QStringLiteral("Undo"));
    // The button carries the standard Undo key sequence, which is how Control-Z reaches it from
    // the quick-add panel.
    EXPECT_EQ(undoable.undoButton()->shortcut(), QKeySequence(QKeySequence::Undo));

    // Shown in place, a banner without an entry drops the button.
    undoable.setBanner(Banner { QUuid::createUuid(), QStringLiteral("Timer stopped."), false, std::nullopt });
    // setBanner reuses the same view and removes the button when the new banner has no key.
    EXPECT_EQ(undoable.undoButton(), nullptr);
}

TEST_F(PopoverPieces, ALongBannerWrapsOntoMoreLines)
{
    AppModel& model = makeModel(false);
    BannerView one(&model, Banner { QUuid::createUuid(), QStringLiteral("Saved."), false, std::nullopt });
    BannerView many(&model,
        Banner { QUuid::createUuid(),
            QStringLiteral(
                "The server refused this change because the project was archived by an administrator a moment ago."),
            true, std::nullopt });
    // At the same width of 288, the long text needs more than 10 extra height, so it wraps onto
    // more lines.
    EXPECT_GT(many.heightForWidth(288), one.heightForWidth(288) + 10);
}

TEST_F(PopoverPieces, UndoDiscardsTheSavedEntryAndClearsTheBanner)
{
    const LocalEntry saved = entry(QStringLiteral("saved"), 4, today, 20, 200, ago(60));
    AppModel& model = ready({ saved });
    model.showBanner(QStringLiteral("Saved 30 min on Project 20."), false, saved.key);
    // The view is given the model's current banner, whose key is the saved entry's key.
    BannerView banner(&model, *model.banner());
    banner.resize(288, banner.heightForWidth(288));
    banner.show();
    ASSERT_NE(banner.undoButton(), nullptr);
    // Clicking Undo both removes the saved entry from the model and clears the model's banner.
    click(banner.undoButton());
    EXPECT_FALSE(model.banner());
    EXPECT_TRUE(model.entries().isEmpty());
}
