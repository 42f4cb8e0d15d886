/*
 * Checks how a Presence slot shows and hides the view it holds. While its window is off screen, or
 * in snapshot mode, a change lands at once; once the window is shown, the change is animated. Each
 * test builds a Column and drives it with setPresent or refit, then reads the slot's height, the
 * view's top inside the slot and the view's opacity. waitUntil runs the event loop until an
 * animation ends. Checks made before it see the transition under way, and checks made after it see
 * the resting layout.
 */
#include "ThemeFixture.h"

#include "UI/Kit/Presence.h"
#include "UI/Theme/Environment.h"
#include "support/WaitUntil.h"

#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmoor;

namespace {

using PresenceTest = test::ThemeTest;

// A view of a set height.
class Block : public QWidget {
public:
    explicit Block(int height)
        : m_height(height)
    {
    }
    // updateGeometry tells the enclosing layout that sizeHint now reports the new height; the
    // growth test calls refit after this.
    void setHeight(int height)
    {
        m_height = height;
        updateGeometry();
    }
    // Only the height matters to the tests: the column's layout stretches the width to the
    // window's 200.
    QSize sizeHint() const override { return { 100, m_height }; }

private:
    int m_height;
};

// A column holding a fixed first row and the slot under it.
struct Column {
    // Margins and spacing are zero, so the slot's height is exactly its gap plus its view. The
    // trailing stretch takes the window's spare height, so the slot is not stretched.
    explicit Column(Presence::Transition transition = Presence::Transition::MoveFromTop)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(new Block(40));
        block = new Block(24);
        // The 8 is the gap above the view. Once present, the slot is 8 + 24 = 32 high and the
        // view's top sits at 8.
        slot = new Presence(block, transition, 8);
        layout->addWidget(slot);
        layout->addStretch(1);
        window.resize(200, 200);
    }

    QWidget window;
    // Not owning: both widgets belong to the window through its layout and are deleted with it.
    Block* block;
    Presence* slot;
};

} // namespace

// The window is never shown, so each setPresent goes straight to its end state with no animation.
TEST_F(PresenceTest, BeforeItIsOnScreenItOpensAndClosesAtOnce)
{
    Column column;
    column.slot->setPresent(true);
    EXPECT_FALSE(column.slot->isAnimating());
    EXPECT_EQ(column.slot->shownHeight(), 8 + 24);
    EXPECT_EQ(column.slot->contentOpacity(), 1);
    column.slot->setPresent(false);
    EXPECT_EQ(column.slot->shownHeight(), 0);
    // Closing off screen hides the view immediately.
    EXPECT_TRUE(column.block->isHidden());
}

TEST_F(PresenceTest, OnScreenItOpensWithTheViewComingDownAndClosesHidingIt)
{
    Column column;
    column.window.show();
    // An absent slot takes no room in the column.
    EXPECT_EQ(column.slot->height(), 0);
    column.slot->setPresent(true);
    ASSERT_TRUE(column.slot->isAnimating());
    EXPECT_FALSE(column.block->isHidden());
    // Early on the view is still mostly above the slot's top and see-through.
    EXPECT_LT(column.slot->contentTop(), 8);
    EXPECT_LT(column.slot->contentOpacity(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !column.slot->isAnimating(); }));
    EXPECT_EQ(column.slot->height(), 32);
    EXPECT_EQ(column.slot->contentTop(), 8);
    // The view spans the window's 200 width and sits at the gap's 8.
    EXPECT_EQ(column.block->geometry(), QRect(0, 8, 200, 24));

    // The spy must exist before setPresent(false) so that the closed emission is counted.
    QSignalSpy closed(column.slot, &Presence::closed);
    column.slot->setPresent(false);
    // The view stays visible through the closing animation and is hidden only once closed has
    // fired.
    EXPECT_FALSE(column.block->isHidden());
    ASSERT_TRUE(test::waitUntil([&] { return closed.count() == 1; }));
    EXPECT_TRUE(column.block->isHidden());
    EXPECT_EQ(column.slot->height(), 0);
}

TEST_F(PresenceTest, AViewThatGrowsStaysAtTheTopWhileTheSlotFollows)
{
    Column column;
    column.window.show();
    column.slot->setPresent(true);
    ASSERT_TRUE(test::waitUntil([&] { return !column.slot->isAnimating(); }));
    column.block->setHeight(54);
    // refit starts the slot's move toward 8 + 54 = 62, while the view keeps its top at the gap.
    column.slot->refit();
    ASSERT_TRUE(column.slot->isAnimating());
    EXPECT_EQ(column.slot->contentTop(), 8);
    ASSERT_TRUE(test::waitUntil([&] { return !column.slot->isAnimating(); }));
    EXPECT_EQ(column.slot->height(), 8 + 54);
}

TEST_F(PresenceTest, InSnapshotModeChangesHappenAtOnce)
{
    Column column;
    // Set before show, so that even the first opening is immediate.
    Environment::setSnapshotMode(&column.window, true);
    column.window.show();
    column.slot->setPresent(true);
    EXPECT_FALSE(column.slot->isAnimating());
    EXPECT_EQ(column.slot->shownHeight(), 32);
}

TEST_F(PresenceTest, AFadingSlotKeepsTheViewInPlace)
{
    // Fade shows the view in its final place and animates only its opacity.
    Column column(Presence::Transition::Fade);
    column.window.show();
    column.slot->setPresent(true);
    ASSERT_TRUE(column.slot->isAnimating());
    EXPECT_EQ(column.slot->contentTop(), 8);
    EXPECT_LT(column.slot->contentOpacity(), 1);
}

TEST_F(PresenceTest, ItFollowsAViewWhoseLayoutChangesByItself)
{
    // A column of rows that takes in one more, shown from the event loop: nobody calls refit().
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new Block(28));
    QWidget window;
    auto* slot = new Presence(rows, Presence::Transition::Fade, 8, &window);
    // Snapshot mode makes each change land at once, so shownHeight can be asserted with no wait.
    Environment::setSnapshotMode(&window, true);
    window.show();
    slot->setPresent(true);
    ASSERT_EQ(slot->shownHeight(), 8 + 28);

    layout->addWidget(new Block(28));
    // 8 gap + 28 + 4 layout spacing + 28 = 68. waitUntil lets the event loop deliver the layout
    // change that the slot reacts to.
    EXPECT_TRUE(test::waitUntil([&] { return slot->shownHeight() == 8 + 28 + 4 + 28; }));
}
