#pragma once

#include "UI/Kit/PressableButton.h"

#include <QPointer>

namespace quillmoor {

class AppModel;

// The ready screen's "Start a timer": a play symbol and the title in ink, as wide as the screen
// and at least 34 high, inside a dashed rounded outline. It opens the start picker.
class StartTimerButton : public PressableButton {
    Q_OBJECT

public:
    static constexpr int leastHeight = 34;

    explicit StartTimerButton(AppModel* model, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintLabel(QPainter& painter, const Palette& palette) override;

private:
    QPointer<AppModel> m_model;
};

} // namespace quillmoor
