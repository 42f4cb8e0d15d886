#pragma once

#include "UI/Kit/PressableButton.h"
#include "UI/Kit/SystemSymbol.h"

#include <QSize>

namespace quillmoor {

// A pressable pictogram (the footer's gear): a symbol of a point size and weight drawn in one
// colour of the palette, centred in a fixed frame. Screen readers get the accessible name the
// caller sets.
class SymbolButton : public PressableButton {
    Q_OBJECT

public:
    SymbolButton(SystemSymbol::Kind kind, qreal points, QFont::Weight weight, const QSize& frame,
        SystemSymbol::Role color, QWidget* parent = nullptr);

    QSize sizeHint() const override { return m_frame; }
    QSize minimumSizeHint() const override { return m_frame; }

protected:
    void paintLabel(QPainter& painter, const Palette& palette) override;

private:
    SystemSymbol::Kind m_kind;
    qreal m_points;
    QFont::Weight m_weight;
    QSize m_frame;
    SystemSymbol::Role m_color;
};

} // namespace quillmoor
