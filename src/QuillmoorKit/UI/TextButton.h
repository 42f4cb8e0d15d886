#pragma once

#include "UI/PressableButton.h"

#include <QFont>

namespace quillmoor {

// A button that is only its title: the text in one font and one colour of the palette, at its own
// size, with the press feedback of every button ("Cancel", "Remove"). The title is shown as given
// (callers localize it). `clicked` is its action.
class TextButton : public PressableButton {
    Q_OBJECT

public:
    using Role = QColor Palette::*;

    TextButton(const QString& title, const QFont& font, Role color, QWidget* parent = nullptr);

    const QFont& titleFont() const { return m_font; }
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
