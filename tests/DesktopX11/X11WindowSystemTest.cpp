/*
 * Checks that X11WindowSystem::blendsWindows follows whether some X client owns the _NET_WM_CM_S0
 * selection, using a second X connection that takes the selection and then gives it up.
 */
#include "Desktop/X11WindowSystem.h"
#include "Desktop/X11Connection.h"
#include "X11Session.h"

#include <gtest/gtest.h>

using namespace quillmoor;

TEST(X11WindowSystem, WindowsBlendOnlyWhileACompositingManagerRuns)
{
    ASSERT_NE(X11Connection::current(), nullptr) << "needs the X server that scripts/test starts";
    const X11WindowSystem system;
    EXPECT_FALSE(system.blendsWindows()) << "the test's X server runs no compositing manager";

    test::OtherX11Client manager;
    ASSERT_TRUE(manager.isConnected());
    // ownSelection returns after a round trip, so the next query already sees the new owner.
    manager.ownSelection("_NET_WM_CM_S0", true);
    EXPECT_TRUE(system.blendsWindows());
    manager.ownSelection("_NET_WM_CM_S0", false);
    EXPECT_FALSE(system.blendsWindows()) << "the manager has stopped";
}
