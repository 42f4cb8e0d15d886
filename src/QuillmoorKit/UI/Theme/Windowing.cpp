/*
 * Forwards each question to the current DesktopSession or WindowSystem, adding only a
 * platform-name check for popups.
 */
#include "UI/Theme/Windowing.h"

#include "Desktop/DesktopSession.h"
#include "Desktop/WindowSystem.h"

#include <QGuiApplication>

namespace quillmoor::Windowing {

bool popupsTakeOutsideClicks()
{
    // The xcb platform alone is not enough; the session must also be X11.
    return QGuiApplication::platformName() == u"xcb" && DesktopSession::current().kind == DesktopSession::Kind::x11;
}

void floatOverEveryDesktop(QWindow& window)
{
    WindowSystem::current().floatOverEveryDesktop(window);
}

bool xServerSeesInput()
{
    return DesktopSession::current().xServerSeesInput();
}

} // namespace quillmoor::Windowing
