#pragma once

#include <QWidget>

#include <functional>

namespace quillmoor {

// A small window that floats above every other: frameless, translucent (the view inside draws its
// own card and shadow), always on top, on every desktop, kept out of the taskbar and the pager,
// and never the application's main window. Whether it may take the keyboard is `acceptsKey`: a
// panel that may not is shown without being activated and is never given the focus (the away-time
// question must not take the keyboard from the application in front). Escape that reaches the
// panel runs `onCancel`, when set, and nothing else.
class FloatingPanel : public QWidget {
    Q_OBJECT

public:
    explicit FloatingPanel(QWidget* parent = nullptr);

    bool acceptsKey() const { return m_acceptsKey; }
    // Set it while the panel is hidden: changing a window's flags hides it.
    void setAcceptsKey(bool acceptsKey);

    // Whether a click outside the panel closes it. On an X11 session the panel is then a popup
    // window, which holds the pointer while open: a click on the bare desktop takes no focus from
    // the panel, so losing the focus alone would miss it. On Wayland it stays a normal window that
    // takes the keyboard, and a click outside closes it where the compositor moves the keyboard
    // focus away. Set it while the panel is hidden.
    void setClosesOnClickOutside(bool closes);

    std::function<void()> onCancel;

protected:
    // Tab follows the layouts of the views inside (FocusOrder).
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyFlags();

    bool m_acceptsKey = true;
    bool m_closesOnClickOutside = false;
};

} // namespace quillmoor
