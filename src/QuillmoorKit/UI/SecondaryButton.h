#pragma once

#include "UI/PressableButton.h"

namespace quillmoor {

// An outlined button as wide as it is offered and at least 32 high: the title in the label font
// and `ink` on a `surface` rounded rectangle (radius 8) with a 1-wide `lineControl` border inside
// its edge. `clicked` is its action.
//
// The title is shown as given: callers pass KitBundleToken::text("…") so that the key is looked up
// and extracted at their call site.
class SecondaryButton : public PressableButton {
    Q_OBJECT

public:
    static constexpr int leastHeight = 32;

    explicit SecondaryButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintLabel(QPainter& painter, const Palette& palette) override;
};

} // namespace quillmoor
