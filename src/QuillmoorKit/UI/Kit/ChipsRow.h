#pragma once

#include "UI/Kit/Chip.h"

#include <QList>
#include <QWidget>

#include <map>

namespace quillmoor {

class ChipView;
class FlowLayout;

// The row of chips under the quick-add field: one ChipView per chip, in order, in a FlowLayout
// with 6 between chips and between lines. A chip's view lives as long as a chip of its kind stays
// in the row, so only chips of new kinds appear with their animation (with the delay of their
// place). For a screen reader the row is one element, read as Chip::spoken, whose chips are hidden.
class ChipsRow : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal spacing = 6;
    static constexpr qreal lineSpacing = 6;

    explicit ChipsRow(QWidget* parent = nullptr);

    const QList<Chip>& chips() const { return m_chips; }
    void setChips(const QList<Chip>& chips);

    // The chips' views in row order.
    QList<ChipView*> views() const;

private:
    QList<Chip> m_chips;
    std::map<Chip::Kind, ChipView*> m_views;
    FlowLayout* m_layout;
};

} // namespace quillmoor
