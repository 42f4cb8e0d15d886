#pragma once

#include "UI/Palette.h"

#include <QAbstractButton>

namespace quillmoor {

class SpringAnimation;

// A button the views draw themselves, with the press feedback of PressableStyle. Its whole
// rectangle takes clicks, transparent parts included; `clicked` is its action. Subclasses draw
// the label in paintLabel with the palette of the widget's colour scheme.
//
// Like the buttons of a menu-bar popover, it does not take the keyboard focus when clicked, so a
// click never pulls the focus out of a text field. Rounded shapes of the views are Qt's rounded
// rectangles with circular corners (Qt has no continuous-curvature corner).
class PressableButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PressableButton(QWidget* parent = nullptr);

    // How far the label has gone towards pressed: 0 released, 1 pressed.
    double pressAmount() const { return m_amount; }

protected:
    virtual void paintLabel(QPainter& painter, const Palette& palette) = 0;

    // Draws text() in `font` and `color`, centred in `rect`, on one line cut with an ellipsis.
    void paintTitle(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color) const;

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followPressedState();

    double m_amount = 0;
    bool m_pressed = false;
    SpringAnimation* m_animation;
};

} // namespace quillmoor
