#pragma once

#include "UI/Kit/PressableButton.h"

#include <QFont>
#include <QMargins>

namespace quillmoor {

// A button that is only its title: the text in one font and one colour of the palette, with the
// press feedback of every button ("Cancel", "Remove"). It is as large as its title and `padding`
// around it, room for the focus ring to stand clear of the letters. The title is shown as given
// (callers localize it). `clicked` is its action.
class TextButton : public PressableButton {
    Q_OBJECT

public:
    using Role = QColor Palette::*;

    static constexpr QMargins padding { 4, 2, 4, 2 };

    TextButton(const QString& title, const QFont& font, Role color, QWidget* parent = nullptr);

    Role color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintLabel(QPainter& painter, const Palette& palette) override;

private:
    QFont m_font;
    Role m_color;
};

} // namespace quillmoor
