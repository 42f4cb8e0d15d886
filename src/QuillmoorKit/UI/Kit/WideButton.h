#pragma once

#include "UI/Kit/PressableButton.h"

namespace quillmoor {

// A pressable button with a centred title, as wide as it is offered and at least `leastHeight`
// high: the common shape of the primary and the secondary button.
//
// The title is shown as given: callers pass KitBundleToken::text("…") so that the key is looked up
// and extracted at their call site.
class WideButton : public PressableButton {
    Q_OBJECT

public:
    int leastHeight() const { return m_leastHeight; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    WideButton(const QString& title, int leastHeight, QWidget* parent);

private:
    int m_leastHeight;
};

} // namespace quillmoor
