#pragma once

#include "UI/Theme/Palette.h"

#include <QAbstractButton>

namespace quillmoor {

class SpringAnimation;

// A button the views draw themselves, with the press feedback of PressableStyle. Its whole
// rectangle takes clicks, transparent parts included; `clicked` is its action. Subclasses draw
// the label in paintLabel with the palette of the widget's colour scheme.
//
// Tab reaches it, as Linux users expect of every button, and while it has the keyboard a focus
// ring in a colour of the palette shows; Space and Return press it. A click does not take the
// focus, so it never pulls the focus out of a text field. Rounded shapes of the views are Qt's
// rounded rectangles with circular corners (Qt has no continuous-curvature corner).
class PressableButton : public QAbstractButton {
    Q_OBJECT

public:
    using Role = QColor Palette::*;

    // The focus ring: `width` wide, drawn inside the button's edge inset by `inset`, with corners
    // of `radius`, in the palette colour `color`.
    struct FocusRing {
        Role color = &Palette::ink;
        qreal radius = 6;
        qreal inset = 0;
        qreal width = 2;

        bool operator==(const FocusRing&) const = default;
    };

    explicit PressableButton(QWidget* parent = nullptr);

    // How far the label has gone towards pressed: 0 released, 1 pressed.
    double pressAmount() const { return m_amount; }

    // Each kind of button picks a ring that stands out on its own fill and on what lies around it.
    void setFocusRing(const FocusRing& ring);
    // Whether the ring shows now: the button has the keyboard focus (or, for a button that stands
    // for the current place of a list, the list has it).
    virtual bool showsFocusRing() const;

protected:
    virtual void paintLabel(QPainter& painter, const Palette& palette) = 0;

    // Draws text() in `font` and `color`, centred in `rect`, on one line cut with an ellipsis.
    void paintTitle(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color) const;

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followPressedState();

    double m_amount = 0;
    bool m_pressed = false;
    FocusRing m_focusRing;
    SpringAnimation* m_animation;
};

} // namespace quillmoor
