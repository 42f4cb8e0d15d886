#pragma once

#include "UI/Palette.h"

#include <QLabel>

namespace quillmoor {

// A text of the views in one of the theme's fonts and one colour of the palette, shown as plain
// text (names and messages from outside never turn into markup). It takes the colour of the
// palette of its colour scheme each time that scheme may have changed.
//
// It either wraps onto as many lines as it needs (its height follows its width) or stays on one
// line and is cut with an ellipsis at the end when it is too narrow.
class PaletteLabel : public QLabel {
    Q_OBJECT

public:
    using Role = QColor Palette::*;

    enum class Lines { Wrap, One };

    PaletteLabel(const QString& text, const QFont& font, Role role, Lines lines = Lines::Wrap, QWidget* parent = nullptr);

    Role role() const { return m_role; }
    void setRole(Role role);

    Lines lines() const { return m_lines; }

    // The colour it is drawn in now.
    QColor color() const;

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColor();

    Role m_role;
    Lines m_lines;
};

} // namespace quillmoor
