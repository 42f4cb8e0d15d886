#include "DesktopX11/X11Session.h"
#include "ProgramTest.h"

using namespace quillmoor;
using namespace std::chrono_literals;

namespace {

using ProgramSmokeTest = test::ProgramTest;

} // namespace

TEST_F(ProgramSmokeTest, StaysUpTakesARelayedRedirectAndOpensItsWindowForASecondStart)
{
    launch();
    EXPECT_TRUE(visiblePopovers().isEmpty());

    // A redirect from the browser reaches the running app, which answers; the second process ends,
    // needing no display for that.
    EXPECT_EQ(runAgain({ QStringLiteral("quillmoor://oauth/callback?code=c-1&state=s-1") }, false), 0);
    // A start without a redirect asks the running app to show itself.
    EXPECT_EQ(runAgain({}), 0);
    EXPECT_TRUE(test::waitUntil([] { return !visiblePopovers().isEmpty(); }, 5s));
    test::pump(500ms);
    EXPECT_EQ(m_app.state(), QProcess::Running);
    // It installed the window system of its X session: the window asks to stay out of the taskbar.
    test::OtherX11Client x11;
    const auto popover = static_cast<xcb_window_t>(visiblePopovers().section(u'\n', 0, 0).toUInt());
    EXPECT_TRUE(x11.property(popover, "_NET_WM_STATE", XCB_ATOM_ATOM).contains(x11.atom("_NET_WM_STATE_SKIP_TASKBAR")));
    EXPECT_EQ(x11.property(popover, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), QList<uint32_t> { 0xFFFFFFFFu });

    // It made itself the handler of its links, for this user.
    const QString entry = path("data") + QStringLiteral("/applications/quillmoor.desktop");
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(entry); }, 15s));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Exec=" + QByteArray(QUILLMOOR_PROGRAM) + " %u"));
}
