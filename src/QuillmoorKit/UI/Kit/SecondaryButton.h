#pragma once

#include "UI/Kit/WideButton.h"

namespace quillmoor {

// An outlined button as wide as it is offered and at least 32 high: the title in the label font
// and `ink` on a `surface` rounded rectangle (radius 8) with a 1-wide `lineControl` border inside
// its edge. `clicked` is its action.
class SecondaryButton : public WideButton {
    Q_OBJECT

public:
    explicit SecondaryButton(const QString& title, QWidget* parent = nullptr);

protected:
    void paintLabel(QPainter& painter, const Palette& palette) override;
};

} // namespace quillmoor
