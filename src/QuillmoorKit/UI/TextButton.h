#pragma once

#include "UI/PressableButton.h"

#include <QFont>

namespace quillmoor {

// A plain button that is only its title: the text in `font` and one colour of the palette, with
// the press feedback of PressableStyle and no background ("Cancel" under the sign-in button).
// It asks for the title's size and no more. `clicked` is its action.
class TextButton : public PressableButton {
    Q_OBJECT

public:
    using Role = QColor Palette::*;

    TextButton(const QString& title, const QFont& font, Role role, QWidget* parent = nullptr);

    Role role() const { return m_role; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintLabel(QPainter& painter, const Palette& palette) override;

private:
    QFont m_font;
    Role m_role;
};

} // namespace quillmoor
