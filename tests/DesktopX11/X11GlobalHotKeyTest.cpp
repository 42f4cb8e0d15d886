/*
 * Tests X11GlobalHotKey against the X server the test script starts. A second client, `other`,
 * looks up the keycode and modifier bits, reads the modifier state and grabs keys to check what
 * the hot key holds. xdotool types real keys, and each test counts the emitted presses. One test
 * skips the server and feeds made-up key events straight into nativeEventFilter to check how
 * auto-repeat and modifiers are read. TearDown switches lock keys off again because later tests
 * share the server.
 */
#include "Desktop/X11GlobalHotKey.h"
#include "Core/Shortcuts.h"
#include "Desktop/X11Connection.h"
#include "X11Session.h"
#include "support/WaitUntil.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <vector>

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

// Each test gets a fresh hot key, a fresh second client and a zero press count.
class X11GlobalHotKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Connected before any registration, so every emitted press is counted.
        QObject::connect(&hotKey, &GlobalHotKey::pressed, [this] { ++presses; });
        ASSERT_NE(X11Connection::current(), nullptr) << "needs the X server that scripts/test starts";
        ASSERT_TRUE(other.isConnected());
        // Keycodes depend on the server's keyboard map, so the keycode of Space is asked for; 0
        // means there is none.
        space = other.keycodeOf(XK_space);
        ASSERT_NE(space, 0);
        // Which modifier bit Alt sets depends on the server's modifier map, so it is looked up
        // rather than assumed.
        alt = other.modifiersWhileHeld(QStringLiteral("alt"));
        ASSERT_NE(alt, 0);
    }

    void TearDown() override
    {
        // Leave the lock keys off for the tests that follow on the same server.
        if (numLock && (other.modifierState() & numLock))
            test::xdotool({ QStringLiteral("key"), QStringLiteral("Num_Lock") });
        if (other.modifierState() & XCB_MOD_MASK_LOCK)
            test::xdotool({ QStringLiteral("key"), QStringLiteral("Caps_Lock") });
    }

    // Types Control-Alt-Space and waits until `expected` presses have arrived, then a little longer
    // so that a surplus one would show.
    void typeShortcut(int expected)
    {
        ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+alt+space") }));
        EXPECT_TRUE(test::waitUntil([&] { return presses >= expected; }));
        // The extra 300 ms gives a surplus press time to arrive, so the exact check below catches
        // a double count.
        test::pump(300ms);
        EXPECT_EQ(presses, expected);
    }

    // Turns on a lock key and returns its modifier bit.
    uint16_t turnOn(const QString& lockKey)
    {
        const uint16_t before = other.modifierState();
        test::xdotool({ QStringLiteral("key"), lockKey });
        // Only newly set bits are returned. Example: state 0x0 before and 0x10 after gives 0x10;
        // if the lock was already on, the key turns it off and the result is 0.
        return other.modifierState() & ~before;
    }

    test::OtherX11Client other;
    xcb_keycode_t space = 0;
    uint16_t alt = 0;
    uint16_t numLock = 0;
    int presses = 0;
    // Declared last, so it is destroyed first and gives its grab back while `other` is still
    // connected.
    X11GlobalHotKey hotKey;
};

} // namespace

TEST_F(X11GlobalHotKeyTest, ControlAltSpaceRunsTheActionOncePerPress)
{
    ASSERT_TRUE(hotKey.registerKey(Shortcuts::quickAdd));
    EXPECT_TRUE(hotKey.isRegistered());
    // Other combinations of the key are not the shortcut.
    test::xdotool({ QStringLiteral("key"), QStringLiteral("space"), QStringLiteral("ctrl+space"),
        QStringLiteral("alt+space"), QStringLiteral("ctrl+alt+shift+space") });
    // The count starts at 0 here, so the four other combinations typed just before must have
    // emitted nothing.
    typeShortcut(1);
    typeShortcut(2);
}

TEST_F(X11GlobalHotKeyTest, TheShortcutWorksWithNumLockAndCapsLockOn)
{
    ASSERT_TRUE(hotKey.registerKey(Shortcuts::quickAdd));
    numLock = turnOn(QStringLiteral("Num_Lock"));
    ASSERT_NE(numLock, 0) << "Num Lock did not turn on";
    typeShortcut(1);
    ASSERT_EQ(turnOn(QStringLiteral("Caps_Lock")), XCB_MOD_MASK_LOCK);
    typeShortcut(2);
    // Num Lock goes off while Caps Lock stays on, so the third press is checked with Caps Lock
    // alone.
    test::xdotool({ QStringLiteral("key"), QStringLiteral("Num_Lock") });
    typeShortcut(3);
}

TEST_F(X11GlobalHotKeyTest, HoldingTheKeysDownCountsAsOnePress)
{
    ASSERT_TRUE(hotKey.registerKey(Shortcuts::quickAdd));
    // Long enough for the server's auto-repeat (660 ms delay, then 25 per second).
    test::xdotool({ QStringLiteral("keydown"), QStringLiteral("ctrl+alt+space") });
    // 1200 ms is 540 ms past the 660 ms delay; at 25 per second that is about 13 repeats, all of
    // which must count as the single press.
    test::pump(1200ms);
    test::xdotool({ QStringLiteral("keyup"), QStringLiteral("ctrl+alt+space") });
    test::pump(300ms);
    EXPECT_EQ(presses, 1);
}

TEST_F(X11GlobalHotKeyTest, AutoRepeatInEitherFormIsOnePress)
{
    const xcb_window_t root = other.root();
    struct Key {
        bool press;
        xcb_timestamp_t time;
        uint16_t state;
    };
    const uint16_t shortcut = XCB_MOD_MASK_CONTROL | alt;
    struct Case {
        const char* name;
        std::vector<Key> keys;
        int expected;
    };
    // Times are in ms. In the second case each repeat is a release and a press with the same
    // timestamp, whereas in the third the release at 150 and the press at 400 differ, so they
    // count as two.
    const Case cases[] = {
        { "repeats as presses only (detectable auto-repeat)",
            { { true, 100, shortcut }, { true, 760, shortcut }, { true, 800, shortcut }, { false, 900, shortcut } },
            1 },
        { "repeats as a release and a press at the same time",
            { { true, 100, shortcut }, { false, 760, shortcut }, { true, 760, shortcut }, { false, 800, shortcut },
                { true, 800, shortcut }, { false, 900, shortcut } },
            1 },
        { "two separate presses",
            { { true, 100, shortcut }, { false, 150, shortcut }, { true, 400, shortcut }, { false, 450, shortcut } },
            2 },
        { "lock keys on",
            { { true, 100, uint16_t(shortcut | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2) }, { false, 150, shortcut } }, 1 },
        { "Control alone", { { true, 100, XCB_MOD_MASK_CONTROL }, { false, 150, XCB_MOD_MASK_CONTROL } }, 0 },
        { "Shift as well", { { true, 100, uint16_t(shortcut | XCB_MOD_MASK_SHIFT) }, { false, 150, shortcut } }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Registered again and the count reset for each case, so one case's events cannot carry
        // into the next.
        ASSERT_TRUE(hotKey.registerKey(Shortcuts::quickAdd));
        presses = 0;
        for (const Key& key : c.keys) {
            // A zeroed press event filled with only the fields the filter is given: the Space
            // keycode, a timestamp, the modifier state and the root as both root and event window.
            // xcb's release event has the same layout, so one struct serves both.
            xcb_key_press_event_t event {};
            event.response_type = key.press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
            event.detail = space;
            event.time = key.time;
            event.root = root;
            event.event = root;
            event.state = key.state;
            hotKey.nativeEventFilter(QByteArrayLiteral("xcb_generic_event_t"), &event, nullptr);
        }
        // Gives any deferred emission time to arrive before the count is read.
        test::pump(50ms);
        EXPECT_EQ(presses, c.expected);
    }
}

TEST_F(X11GlobalHotKeyTest, AShortcutHeldByAnotherClientFailsAndLeavesNoGrabBehind)
{
    const uint16_t shortcut = XCB_MOD_MASK_CONTROL | alt;
    // The other client holds only the Caps Lock variant; the plain one is grabbed first and must
    // be given back.
    ASSERT_TRUE(other.grabKey(space, shortcut | XCB_MOD_MASK_LOCK));
    // The other client's Caps Lock grab makes registration fail part-way through the variants it
    // grabs.
    EXPECT_FALSE(hotKey.registerKey(Shortcuts::quickAdd));
    EXPECT_FALSE(hotKey.isRegistered());
    // Another client can grab a combination only while nobody holds it, so success proves the
    // partial grab was released.
    EXPECT_TRUE(other.grabKey(space, shortcut)) << "the plain variant was left grabbed";
    other.ungrabKey(space, shortcut);
    // Unregistering after a failed registration, and twice over, must do nothing.
    hotKey.unregister();
    hotKey.unregister();

    other.ungrabKey(space, shortcut | XCB_MOD_MASK_LOCK);
    EXPECT_TRUE(hotKey.registerKey(Shortcuts::quickAdd)) << "free again once the other client let go";
    typeShortcut(1);
}

TEST_F(X11GlobalHotKeyTest, UnregisteringOrDroppingGivesTheShortcutBack)
{
    const uint16_t shortcut = XCB_MOD_MASK_CONTROL | alt;
    ASSERT_TRUE(hotKey.registerKey(Shortcuts::quickAdd));
    // While the hot key holds the plain combination, the other client cannot grab it.
    EXPECT_FALSE(other.grabKey(space, shortcut));
    // Registering again replaces the registration: one press still runs the action once.
    ASSERT_TRUE(hotKey.registerKey(Shortcuts::quickAdd));
    typeShortcut(1);

    hotKey.unregister();
    hotKey.unregister();
    EXPECT_FALSE(hotKey.isRegistered());
    // The count is cumulative: expecting 1 again means the unregistered shortcut added no press.
    typeShortcut(1);
    EXPECT_TRUE(other.grabKey(space, shortcut));
    EXPECT_TRUE(other.grabKey(space, shortcut | XCB_MOD_MASK_LOCK));
    other.ungrabKey(space, shortcut);
    other.ungrabKey(space, shortcut | XCB_MOD_MASK_LOCK);

    {
        // The destructor alone must release the grab, which the other client's grab below
        // confirms.
        X11GlobalHotKey dropped;
        ASSERT_TRUE(dropped.registerKey(Shortcuts::quickAdd));
    }
    EXPECT_TRUE(other.grabKey(space, shortcut));
}
