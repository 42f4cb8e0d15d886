/*
 * Checks two static placement rules of PanelController against fixed screen geometry, without
 * showing any window. origin turns a placement kind, a panel size and a screen's visible frame
 * into the panel's top-left point. visibleFrameAt picks which visible frame to use from a list of
 * screens, an optional primary index and the mouse point. Each test runs a table of named cases,
 * so a failure names its case.
 */
#include "UI/Kit/PanelController.h"

#include <gtest/gtest.h>

using namespace quillmoor;
using Placement = PanelController::Placement;

TEST(PanelPlacement, PanelsGoHighInTheMiddleOrInTheTopRightCorner)
{
    struct Case {
        const char* name;
        Placement placement;
        QSize size;
        QRect visible;
        QPoint expected;
    };
    // The expected points work out as follows. Spotlight centres horizontally and sits a quarter
    // of the frame's height below its top, e.g. 1440 + (1920 − 568) / 2 = 2116 and 27 + 1053 / 4 ≈
    // 290. TopTrailing sits 16 in from the right edge and 8 below the top, e.g. 3360 − 360 − 16 =
    // 2984 and 27 + 8 = 35.
    const Case cases[] = {
        // The fallback frame: the quick-add panel's top edge a quarter of 900 down, centred.
        { "quick add, fallback frame", Placement::Spotlight, { 568, 260 }, PanelController::fallbackFrame,
            { 436, 225 } },
        { "away time, fallback frame", Placement::TopTrailing, { 360, 200 }, PanelController::fallbackFrame,
            { 1064, 8 } },
        // A second screen to the right whose top 27 are a panel bar.
        { "quick add, second screen", Placement::Spotlight, { 568, 260 }, QRect(1440, 27, 1920, 1053), { 2116, 290 } },
        { "away time, second screen", Placement::TopTrailing, { 360, 200 }, QRect(1440, 27, 1920, 1053), { 2984, 35 } },
        // A screen above and left of the primary one.
        { "away time, negative coordinates", Placement::TopTrailing, { 360, 200 }, QRect(-1280, -1024, 1280, 1024),
            { -376, -1016 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelController::origin(c.placement, c.size, c.visible), c.expected) << c.name;
}

TEST(PanelPlacement, ThePanelTakesTheScreenUnderTheMouse)
{
    // Each ScreenArea pairs a full frame with its visible frame. The first screen's visible frame
    // starts 27 lower, and the menu bar strip case depends on that.
    const QList<PanelController::ScreenArea> screens = {
        { QRect(0, 0, 1440, 900), QRect(0, 27, 1440, 873) },
        { QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1040) },
    };
    struct Case {
        const char* name;
        QList<PanelController::ScreenArea> screens;
        std::optional<qsizetype> primary;
        QPoint mouse;
        QRect expected;
    };
    // Matching uses the full frame, not the visible one: (10, 5) lies above the first visible
    // frame, yet it picks the first screen. On the seam, x = 1440 is past the first frame's right
    // edge of 1439. The primary index is used only when the mouse hits no screen, and the first
    // screen is taken when there is no primary.
    const Case cases[] = {
        { "on the first", screens, 1, { 100, 100 }, screens[0].visibleFrame },
        { "on the second", screens, 0, { 2000, 500 }, screens[1].visibleFrame },
        { "on the seam: the screen that begins there", screens, 0, { 1440, 10 }, screens[1].visibleFrame },
        { "on the menu bar strip of the first", screens, 1, { 10, 5 }, screens[0].visibleFrame },
        { "outside every screen: the primary", screens, 1, { 100, 1000 }, screens[1].visibleFrame },
        { "outside, no primary: the first", screens, std::nullopt, { -5, -5 }, screens[0].visibleFrame },
        { "no screen at all", {}, std::nullopt, { 100, 100 }, PanelController::fallbackFrame },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelController::visibleFrameAt(c.screens, c.primary, c.mouse), c.expected) << c.name;
}
