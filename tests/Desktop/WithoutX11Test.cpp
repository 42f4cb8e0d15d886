/*
 * Checks what the X11 hot key and idle-time source do when the process has no X connection: the
 * key never registers, repeated unregistering neither fails nor emits a press, and the idle time
 * reads zero with exactly one log message.
 */
#include "Core/Shortcuts.h"
#include "Desktop/X11GlobalHotKey.h"
#include "Desktop/X11IdleTimeSource.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace quillmoor;

// This suite runs on the offscreen platform, which has no X connection, like a Wayland session.

TEST(WithoutX11, TheHotKeyCannotBeRegisteredAndUnregisteringIsHarmless)
{
    int presses = 0;
    X11GlobalHotKey hotKey;
    QObject::connect(&hotKey, &GlobalHotKey::pressed, [&] { ++presses; });
    // Unregistering before any registration is covered too, not only after a failed one.
    hotKey.unregister();
    EXPECT_FALSE(hotKey.registerKey(Shortcuts::quickAdd));
    EXPECT_FALSE(hotKey.isRegistered());
    hotKey.unregister();
    hotKey.unregister();
    EXPECT_EQ(presses, 0);
}

TEST(WithoutX11, TheIdleTimeReadsZeroAndTheLogSaysSo)
{
    test::LogCapture log;
    // The source is a temporary; its message is the only one expected under the desktop category.
    EXPECT_EQ(X11IdleTimeSource().idleSeconds(), 0);
    EXPECT_EQ(log.messages("quillmoor.desktop"),
        QStringList { QStringLiteral(
            "No source of this desktop gives the idle time (no X11 connection); only sleep counts as time away") });
}
