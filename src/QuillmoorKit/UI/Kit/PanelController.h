#pragma once

#include "UI/Kit/KeyboardHandBack.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <optional>

namespace quillmoor {

class FloatingPanel;

// Owns one FloatingPanel: makes it on the first show, places it on the screen under the mouse,
// shows a given view in it and hides it again, dropping the view. The application has two: the
// quick-add panel (spotlight placement, takes the keyboard, hides when it stops being the active
// window) and the away-time panel (top-trailing, never takes the keyboard, hides only when told).
//
// Escape that reaches the panel hides it. The panel is placed anew at every show, so it follows
// the mouse to another screen.
class PanelController : public QObject {
    Q_OBJECT

public:
    // Where the panel goes on its screen's visible area (the screen without panels and docks):
    // spotlight centres it horizontally with its top a quarter of the visible height below the
    // visible top; top trailing puts it 16 from the right edge and 8 below the top.
    enum class Placement { Spotlight, TopTrailing };

    // Used when the application has no screen at all.
    static constexpr QRect fallbackFrame = QRect(0, 0, 1440, 900);

    PanelController(Placement placement, bool takesKey, bool hidesWhenInactive, QObject* parent = nullptr);
    ~PanelController() override;

    Placement placement() const { return m_placement; }
    bool takesKey() const { return m_takesKey; }
    bool hidesWhenInactive() const { return m_hidesWhenInactive; }

    // Shows `content` in the panel at `size`, taking it over; the view shown before is dropped.
    // A view that fixes its own size (QWidget::setFixedSize) gets that size instead, and the panel
    // follows it when it changes while shown, keeping its top edge, within the screen.
    // A panel that takes the keyboard becomes the active window; the other is only raised.
    void show(QWidget* content, const QSize& size);

    // Takes the panel off the screen and drops its view. Nothing happens before the first show.
    void hide();

    // Whether the panel exists and is on screen.
    bool isVisible() const;

    // Another window of the application closed just now (the popover that quick add takes the
    // place of). The window manager then hands the keyboard back to the window before it, and may
    // do so only after this panel, shown meanwhile, took it: a panel that hides when inactive takes
    // it back from a loss that soon after rather than hiding.
    void otherWindowClosed() { m_handBack.otherWindowClosed(); }

    // The panel (none before the first show) and the view it shows (none while hidden).
    FloatingPanel* panel() const { return m_panel; }
    QWidget* content() const { return m_content; }

    // The top-left corner of a panel of `size` placed in `visibleFrame`, in Qt's screen coordinates
    // (origin at the top left, y downwards), rounded to whole pixels.
    static QPoint origin(Placement placement, const QSize& size, const QRect& visibleFrame);

    struct ScreenArea {
        QRect frame;
        QRect visibleFrame;
    };
    // The visible frame of the screen under `point`: the first screen, in the given order, whose
    // frame holds it; else the primary screen; else the first; fallbackFrame without screens.
    static QRect visibleFrameAt(
        const QList<ScreenArea>& screens, std::optional<qsizetype> primary, const QPoint& point);
    // The same among the application's screens now.
    static QRect visibleFrameAt(const QPoint& point);

Q_SIGNALS:
    // The panel left the screen (hide(), Escape, or the keyboard gone elsewhere).
    void hidden();
    // The panel became the active window: the desktop gave it the keyboard.
    void activated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FloatingPanel* makePanel();
    void dropContent();
    QSize sizeFor(const QWidget* content) const;
    void followContent();

    Placement m_placement;
    bool m_takesKey;
    bool m_hidesWhenInactive;
    FloatingPanel* m_panel = nullptr;
    QPointer<QWidget> m_content;
    QSize m_size;
    KeyboardHandBack m_handBack;
    bool m_hiding = false;
};

} // namespace quillmoor
