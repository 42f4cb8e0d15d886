/*
 * Checks PopoverWindow::place, which turns an icon rectangle, the mouse point, the window size and
 * the screen's available area into a top-left point and a flag for opening downwards. Table cases
 * cover icons in top and bottom panels, icons near the screen ends, and missing icon geometry,
 * where the mouse point is used instead.
 */
#include "UI/Screens/PopoverWindow.h"

#include <gtest/gtest.h>

using namespace quillmoor;

TEST(PopoverPlacement, NextToTheIconOrTheMouseKeptOnTheScreen)
{
    // A 1440 × 900 screen with a 28-high panel along the top.
    const QRect available(0, 28, 1440, 872);
    const QSize size(320, 400);
    struct Case {
        const char* what;
        QRect anchor;
        QPoint cursor;
        QPoint topLeft;
        bool downwards;
    };
    // The expected points work out as follows. The window centres on the icon's centre, e.g. (700
    // + 723) / 2 − 160 = 551. It is clamped into the available width, e.g. 1440 − 320 = 1120. It
    // keeps a gap of 4 from the icon or the screen edge, e.g. 874 − 400 − 4 = 470 above a bottom
    // icon, 28 + 4 = 32 at the top and 900 − 400 − 4 = 496 at the bottom.
    const QList<Case> cases {
        { "icon in the top panel: under it, centred", QRect(700, 2, 24, 24), { 0, 0 }, { 551, 30 }, true },
        { "icon at the right end: pulled in", QRect(1410, 2, 24, 24), { 0, 0 }, { 1120, 30 }, true },
        { "icon at the left end: pulled in", QRect(4, 2, 24, 24), { 0, 0 }, { 0, 30 }, true },
        { "icon in a bottom panel: above it", QRect(1410, 874, 24, 24), { 0, 0 }, { 1120, 470 }, false },
        { "no icon geometry, mouse at the top: against the top edge", QRect(), { 1420, 10 }, { 1120, 32 }, true },
        { "no icon geometry, mouse at the bottom: against the bottom edge", QRect(), { 300, 890 }, { 140, 496 },
            false },
    };
    for (const Case& c : cases) {
        const PopoverWindow::Placement placed = PopoverWindow::place(c.anchor, c.cursor, size, available);
        EXPECT_EQ(placed.topLeft, c.topLeft) << c.what;
        EXPECT_EQ(placed.opensDownwards, c.downwards) << c.what;
    }
}

TEST(PopoverPlacement, ATallWindowKeepsItsTopOnTheScreen)
{
    const QRect available(0, 0, 800, 300);
    const PopoverWindow::Placement placed
        = PopoverWindow::place(QRect(700, 280, 20, 20), {}, QSize(320, 500), available);
    // The 500-high window cannot fit in the 300 available, so its top is pinned to 0 instead of
    // going above the screen. Its x is clamped to 800 − 320 = 480.
    EXPECT_EQ(placed.topLeft, QPoint(480, 0));
}
