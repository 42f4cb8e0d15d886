#pragma once

#include "UI/PressableButton.h"

namespace quillmoor {

// A filled button as wide as it is offered and at least 36 high: the title in the label font and
// `onInk` on an `inkFill` rounded rectangle (radius 8). Disabled, it takes no clicks and its fill
// is drawn at 60 % opacity. `clicked` is its action.
//
// The title is shown as given: callers pass KitBundleToken::text("…") so that the key is looked up
// and extracted at their call site.
class PrimaryButton : public PressableButton {
    Q_OBJECT

public:
    static constexpr int leastHeight = 36;

    explicit PrimaryButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintLabel(QPainter& painter, const Palette& palette) override;
};

} // namespace quillmoor
