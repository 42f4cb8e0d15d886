#pragma once

#include "UI/Kit/WideButton.h"

namespace quillmoor {

// A filled button as wide as it is offered and at least 36 high: the title in the label font and
// `onInk` on an `inkFill` rounded rectangle (radius 8). Disabled, it takes no clicks and its fill
// is drawn at 60 % opacity. `clicked` is its action.
class PrimaryButton : public WideButton {
    Q_OBJECT

public:
    explicit PrimaryButton(const QString& title, QWidget* parent = nullptr);

protected:
    void paintLabel(QPainter& painter, const Palette& palette) override;
};

} // namespace quillmoor
