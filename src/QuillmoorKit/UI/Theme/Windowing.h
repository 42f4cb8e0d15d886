#pragma once

class QWindow;

// What the floating panels and the settings act on of the desktop's windows and session, asked of
// Desktop here so that the kit and the screens need not include it.
namespace quillmoor::Windowing {

// Whether a panel that closes on a click outside is a popup window: only on an X11 session on Qt's
// X11 platform. Under XWayland a popup is an override-redirect window, which the compositor never
// gives the keyboard (typed keys go to the window below); on native Wayland a popup needs a parent
// window, which a tray has not.
bool popupsTakeOutsideClicks();

// Asks the window manager to keep `window` out of the taskbar and the pager, and on every desktop.
void floatOverEveryDesktop(QWindow& window);

// Whether the X server sees the user's input, so that its key grab works (an X11 session only).
bool xServerSeesInput();

} // namespace quillmoor::Windowing
