#include "UI/Kit/PrimaryButton.h"

#include "UI/Kit/RoundedShape.h"
#include "UI/Theme/Typo.h"

#include <QPainter>

namespace quillmoor {

PrimaryButton::PrimaryButton(const QString& title, QWidget* parent)
    : WideButton(title, 36, parent)
{
    // Inside the fill, in the title's colour: a ring of `ink` would vanish into the `inkFill`.
    setFocusRing({ &Palette::onInk, 5, 3 });
}

void PrimaryButton::paintLabel(QPainter& painter, const Palette& palette)
{
    painter.save();
    painter.setOpacity(painter.opacity() * (isEnabled() ? 1.0 : 0.6));
    RoundedShape::fill(painter, QRectF(rect()), 8, palette.inkFill);
    painter.restore();
    paintTitle(painter, QRectF(rect()).adjusted(8, 0, -8, 0), Typo::label(), palette.onInk);
}

} // namespace quillmoor
