/*
 * Lays out the two floating panels, quick add and away time, over a model from the ViewTest
 * fixture. It checks their sizes, the card inside its clear margin, the hint row, banners,
 * keyboard handling and the fallback without a compositor. Each test builds a model, constructs
 * the view, forces layout with layOut and reads geometry or children found by object name. After a
 * model change, finishTurn and a flush of posted layout requests run before geometry is read, so
 * the view has already reacted.
 */
#include "ViewFixture.h"

#include "App/IdleMonitor.h"
#include "Core/KitBundleToken.h"
#include "UI/Kit/InputField.h"
#include "UI/Kit/PanelCard.h"
#include "UI/Kit/PressableButton.h"
#include "UI/Kit/SectionSlot.h"
#include "UI/Kit/ThemedText.h"
#include "UI/Screens/BannerView.h"
#include "UI/Screens/IdlePanelView.h"
#include "UI/Screens/IdlePromptCard.h"
#include "UI/Screens/QuickAddPanelView.h"
#include "UI/Screens/QuickAddView.h"
#include "UI/Theme/Compositing.h"
#include "UI/Theme/Environment.h"
#include "support/NamedChild.h"

#include <QGraphicsEffect>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmoor;
using namespace quillmoor::test;

namespace {

// A rectangle as a failure message shows it.
std::string describe(const QRect& r)
{
    // Printed next to a failed containment check so the message shows where the rectangle landed.
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class PanelViewsTest : public ViewTest {
protected:
    // Showing posts layout requests. Handling them at once gives the children their final geometry
    // without running an event loop.
    static void layOut(QWidget& view)
    {
        view.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
};

} // namespace

TEST_F(PanelViewsTest, TheQuickAddCardIs520WideAtTheTopOfItsMargin)
{
    AppModel& model = ready();
    QuickAddPanelView view(&model, [] {});
    layOut(view);
    // 568 × 260 is the 520-wide card plus a 24 margin on each side. The card starts at the margin,
    // and its bottom stays above the bottom margin.
    EXPECT_EQ(view.size(), QSize(568, 260));
    EXPECT_EQ(view.card()->geometry().topLeft(), QPoint(24, 24));
    EXPECT_EQ(view.card()->width(), 520);
    EXPECT_LT(view.card()->geometry().bottom(), 260 - 24);
}

TEST_F(PanelViewsTest, WithoutATimerTheHintRowHoldsOnlyTheKeysOnTheRight)
{
    AppModel& model = ready();
    QuickAddPanelView view(&model, [] {});
    layOut(view);
    EXPECT_FALSE(child<QWidget>(view, "runningDot")->isVisibleTo(&view));
    EXPECT_FALSE(child<ThemedText>(view, "runningLabel")->isVisibleTo(&view));
    EXPECT_EQ(child<ThemedText>(view, "hint")->text(), QStringLiteral("Enter to save · Esc to close"));
    EXPECT_EQ(child<ThemedText>(view, "hint")->color(), &Palette::muted);
    // Flush with the card's inner right edge.
    const QRect hint(
        child<ThemedText>(view, "hint")->mapTo(view.card(), QPoint(0, 0)), child<ThemedText>(view, "hint")->size());
    // QRect::right() is x + width − 1, so a hint that ends exactly at the inner edge has a right()
    // one less than width − inset.
    EXPECT_EQ(hint.right(), view.card()->width() - QuickAddPanelView::inset - 1);
}

TEST_F(PanelViewsTest, WhileATimerRunsTheRowNamesItsProject)
{
    // The model takes this entry as running, as the visible dot and the label naming Project 10
    // show.
    AppModel& model = ready({ entry(QStringLiteral("run"), 3, today, 10, 100, ago(600), 0, ago(600)) });
    QuickAddPanelView view(&model, [] {});
    layOut(view);
    EXPECT_TRUE(child<QWidget>(view, "runningDot")->isVisibleTo(&view));
    EXPECT_EQ(child<ThemedText>(view, "runningLabel")->text(), QStringLiteral("Running: Project 10"));
    EXPECT_EQ(child<ThemedText>(view, "runningLabel")->maxLines(), 1);
    // runningText is also checked on its own, as a plain string builder with no view.
    EXPECT_EQ(QuickAddPanelView::runningText(QStringLiteral("Logo")), QStringLiteral("Running: Logo"));
}

TEST_F(PanelViewsTest, ABannerShowsBetweenTheFieldAndTheHints)
{
    AppModel& model = ready();
    QuickAddPanelView view(&model, [] {});
    layOut(view);
    EXPECT_EQ(child<SectionSlot>(view, "bannerSlot")->view(), nullptr);
    // The key names the entry the banner's Undo would remove. Because a key is given, the banner
    // carries an Undo button.
    model.showBanner(QStringLiteral("Saved 2 h on Logo."), false, QStringLiteral("key-1"));
    finishTurn();
    // The slot's new content is laid out only after the model's turn and a layout flush. Reading y
    // any earlier would see the old geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* banner = qobject_cast<BannerView*>(child<SectionSlot>(view, "bannerSlot")->view());
    ASSERT_NE(banner, nullptr);
    EXPECT_NE(banner->undoButton(), nullptr);
    // The banner slot sits below the quick-add field and above the hint row; the hint is measured
    // in card coordinates.
    EXPECT_GT(child<SectionSlot>(view, "bannerSlot")->y(), view.quickAdd()->y());
    EXPECT_LT(child<SectionSlot>(view, "bannerSlot")->y(),
        child<ThemedText>(view, "hint")->mapTo(view.card(), QPoint(0, 0)).y());
}

TEST_F(PanelViewsTest, ControlZInTheFieldUndoesTheSavedEntryOnceTheFieldHasNothingOfItsOwnToUndo)
{
    const LocalEntry saved = entry(QStringLiteral("saved"), 4, today, 20, 200, ago(60));
    AppModel& model = ready({ saved });
    QuickAddPanelView view(&model, [] {});
    showActive(view, 568);
    model.showBanner(QStringLiteral("Saved 30 min on Project 20."), false, saved.key);
    QLineEdit* field = view.quickAdd()->field()->lineEdit();
    field->setFocus();
    // Key events reach the line edit only once it really holds focus, so the test waits for that
    // before typing.
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));

    // Typing since the save: the first Control-Z takes the typing back, and the entry stays.
    QTest::keyClicks(field, QStringLiteral("ab"));
    // This single Control-Z takes back both typed characters, while the model's entry and banner
    // stay.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    // Pumping gives any delayed reaction to the shortcut time to happen, so the checks below would
    // catch a wrongly fired Undo.
    pump(std::chrono::milliseconds(300));
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(model.entries().size(), 1);
    ASSERT_TRUE(model.banner());

    // Nothing typed left to take back: Control-Z is the banner's Undo.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return model.entries().isEmpty(); })); // the button shows its press first
    // The banner's Undo also clears the banner itself.
    EXPECT_FALSE(model.banner());
}

TEST_F(PanelViewsTest, EscapeOnAnEmptyFieldClosesThePanel)
{
    AppModel& model = ready();
    int closes = 0;
    QuickAddPanelView view(&model, [&] { ++closes; });
    layOut(view);
    // Escape with nothing typed calls the close callback given to the constructor exactly once.
    QTest::keyClick(view.quickAdd()->field()->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

TEST_F(PanelViewsTest, TheAwayPanelIsEmptyWithoutAQuestion)
{
    AppModel& model = ready();
    IdlePanelView view(&model);
    layOut(view);
    EXPECT_EQ(view.size(), QSize(360, 200));
    // With no pending away question, the panel keeps its size but builds no card at all.
    EXPECT_EQ(view.card(), nullptr);
    EXPECT_EQ(view.promptCard(), nullptr);
}

TEST_F(PanelViewsTest, TheAwayPanelShowsTheQuestionAndEmptiesWhenItIsAnsweredElsewhere)
{
    AppModel& model = ready({ entry(QStringLiteral("run"), 3, today, 10, 100, ago(1800), 0, ago(1800)) });
    // Because a timer is running, emitting away directly makes the model raise a pending question.
    Q_EMIT model.idleMonitor().away(AwayPeriod { ago(1200), now() });
    ASSERT_TRUE(model.pendingIdle());
    IdlePanelView view(&model);
    layOut(view);
    ASSERT_NE(view.card(), nullptr);
    ASSERT_NE(view.promptCard(), nullptr);
    EXPECT_EQ(view.promptCard()->prompt(), *model.pendingIdle());
    EXPECT_EQ(view.card()->geometry().topLeft(), QPoint(IdlePanelView::margin, IdlePanelView::margin));
    // The card fills the panel width less one margin on each side.
    EXPECT_EQ(view.card()->width(), 360 - 2 * IdlePanelView::margin);

    // A guarded pointer is used because the view drops the card when the question goes away.
    QPointer<PanelCard> card = view.card();
    model.resolveIdle(false); // answered in the popover
    EXPECT_EQ(view.card(), nullptr);
    // The view lets go of the card at once, but the card is deleted later. Flushing deferred
    // deletes proves it is really destroyed, at which point the QPointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.isNull());
}

TEST_F(PanelViewsTest, EveryCandidateKeepsItsFullHeightBesideABanner)
{
    // Builds three projects, each with one task named Design, so the text "1h design" matches all
    // three and the field offers each one as a candidate.
    const auto project = [](qint64 id, const QString& name, const QString& client) {
        return CatalogProject { id, name, std::nullopt, id, client,
            { CatalogTask { id * 10, QStringLiteral("Design"), true } } };
    };
    Catalog catalog;
    catalog.projects = { project(1, QStringLiteral("Logo"), QStringLiteral("Acme")),
        project(2, QStringLiteral("Website"), QStringLiteral("Globex")),
        project(3, QStringLiteral("Brochure"), QStringLiteral("Initech")) };
    AppModel& model = modelWith({}, catalog);
    QuickAddPanelView view(&model, [] {});
    // Snapshot mode applies changes at once instead of animating them, so the geometry is final
    // after the flushes.
    Environment::setSnapshotMode(&view, true);
    layOut(view);
    model.setQuickAddText(QStringLiteral("1h design"));
    // An error banner is shown, so the panel has to hold both the candidate row and a banner and
    // must grow.
    model.showBanner(KitBundleToken::text("Pick one of the projects in the chips."), true);
    finishTurn();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // A second flush handles layout requests posted while the first batch was being handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    const QList<PressableButton*> candidates = view.quickAdd()->candidateButtons();
    ASSERT_EQ(candidates.size(), 3);
    const QRect card = view.card()->rect();
    for (PressableButton* candidate : candidates) {
        const QRect inCard(candidate->mapTo(view.card(), QPoint()), candidate->size());
        // Each candidate keeps its full height of 28 instead of being squeezed, and lies wholly
        // inside the card.
        EXPECT_EQ(candidate->height(), 28) << candidate->text().toStdString();
        EXPECT_TRUE(card.contains(inCard)) << describe(inCard);
    }
    // The panel grew to hold them, the card still inside its margin.
    EXPECT_GT(view.height(), QuickAddPanelView::standardHeight);
    // The card's bottom ends one pixel short of the bottom margin, since QRect::bottom() is y +
    // height − 1.
    EXPECT_EQ(view.card()->geometry().bottom(), view.height() - QuickAddPanelView::margin - 1);
    const QRect hint(
        child<ThemedText>(view, "hint")->mapTo(view.card(), QPoint()), child<ThemedText>(view, "hint")->size());
    EXPECT_TRUE(card.contains(hint)) << describe(hint);
}

TEST_F(PanelViewsTest, WithoutACompositorThePanelsDrawNoClearMargin)
{
    // Forces the path without a compositor for every panel built below. It is reset to nullopt
    // afterwards so later tests see the real value.
    Compositing::setOverride(false);
    AppModel& model = ready({ entry(QStringLiteral("run"), 3, today, 10, 100, ago(1800), 0, ago(1800)) });
    QuickAddPanelView quickAdd(&model, [] {});
    layOut(quickAdd);
    EXPECT_EQ(quickAdd.clearMargin(), 0);
    EXPECT_EQ(quickAdd.card()->geometry(), quickAdd.rect());
    // With no clear margin the panel is exactly the card, so its width is the card width.
    EXPECT_EQ(quickAdd.width(), QuickAddPanelView::cardWidth);
    EXPECT_EQ(quickAdd.card()->graphicsEffect(), nullptr);

    Q_EMIT model.idleMonitor().away(AwayPeriod { ago(1200), now() });
    ASSERT_TRUE(model.pendingIdle());
    IdlePanelView idle(&model);
    layOut(idle);
    ASSERT_NE(idle.card(), nullptr);
    EXPECT_EQ(idle.clearMargin(), 0);
    EXPECT_EQ(idle.card()->geometry(), idle.rect());
    EXPECT_EQ(idle.card()->graphicsEffect(), nullptr);
    // Every pixel of both is opaque.
    for (QWidget* panel : { static_cast<QWidget*>(&quickAdd), static_cast<QWidget*>(&idle) }) {
        // Both panels are grabbed and checked at the top-left and bottom-right corners, where a
        // clear margin would otherwise show through.
        const QImage image = panel->grab().toImage();
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 255);
        EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1).alpha(), 255);
    }
    Compositing::setOverride(std::nullopt);

    // With one, the margin and the shadow are back.
    Compositing::setOverride(true);
    QuickAddPanelView composited(&model, [] {});
    // The margin and the shadow are read without laying the view out, so they are already set when
    // the view is built.
    EXPECT_EQ(composited.clearMargin(), QuickAddPanelView::margin);
    EXPECT_NE(composited.card()->graphicsEffect(), nullptr);
    Compositing::setOverride(std::nullopt);
}
