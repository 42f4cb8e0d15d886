/*
 * Checks FieldFrame::border. When highlighted it returns ink two wide, whatever the third
 * argument. Otherwise it returns lineControl one wide, and a third argument of 0.7 becomes the
 * colour's alpha.
 */
#include "ThemeFixture.h"

#include "UI/Kit/FieldFrame.h"

#include <gtest/gtest.h>

using namespace quillmoor;

TEST(FieldFrameTest, HighlightedTheBorderIsInkTwoWideElseAFainterHairline)
{
    for (const Palette* palette : { &Palette::light(), &Palette::dark() }) {
        EXPECT_EQ(FieldFrame::border(*palette, true), (FieldFrame::Border { palette->ink, 2 }));
        EXPECT_EQ(FieldFrame::border(*palette, true, 0.7), (FieldFrame::Border { palette->ink, 2 }));
        EXPECT_EQ(FieldFrame::border(*palette, false), (FieldFrame::Border { palette->lineControl, 1 }));
        const FieldFrame::Border resting = FieldFrame::border(*palette, false, 0.7);
        EXPECT_EQ(resting.width, 1);
        EXPECT_EQ(test::withAlpha(resting.color, 255), palette->lineControl);
        EXPECT_NEAR(resting.color.alphaF(), 0.7, 0.01);
    }
}
