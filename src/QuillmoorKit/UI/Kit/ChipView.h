#pragma once

#include "UI/Kit/Chip.h"
#include "UI/Theme/Palette.h"

#include <QWidget>

#include <optional>

class QTimer;
class QVariantAnimation;

namespace quillmoor {

// One chip on screen: its label in the chip font on a capsule 24 high with 10 of padding left and
// right. A missing chip is `seal` on `alertTint` with a dashed `seal` border (1 wide, 3 on, 2 off)
// inside the capsule; an intent chip `onInverse` on `inverse`; any other `chipText` on `chip`.
//
// When first put on screen it appears: from transparent and 4 below its place it rises and fades
// in with a spring (response 0.4 s, no overshoot) that starts `index` × 40 ms late, so the chips of
// a new row come one after another. With Reduce Motion it only fades in, over 0.15 s (ease-out),
// without delay. In snapshot mode it is drawn opaque and in place at once. The rise is drawn
// inside the chip's own rectangle, so its lower edge is cut for the first moments, while it is
// still mostly transparent.
//
// Made only by ChipsRow, which keeps a chip's view while a chip of the same kind stays in the row:
// a view appears once, however its label, colours or place change afterwards.
class ChipView : public QWidget {
    Q_OBJECT

public:
    static constexpr int capsuleHeight = 24;
    static constexpr int padding = 10;
    static constexpr qreal rise = 4;
    static constexpr int staggerMilliseconds = 40;
    static constexpr double springResponse = 0.4;
    static constexpr int fadeMilliseconds = 150;

    ChipView(const Chip& chip, int index, QWidget* parent = nullptr);

    const Chip& chip() const { return m_chip; }
    void setChip(const Chip& chip);
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

    // Whether it has been put on screen and set off to appear.
    bool isShown() const { return m_shown; }
    // How it is drawn now: its opacity and how far below its place.
    double opacity() const;
    double offset() const;

    struct Colors {
        QColor text;
        QColor background;
        std::optional<QColor> dashedBorder;
    };
    static Colors colors(const Chip& chip, const Palette& palette);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void appear();

    Chip m_chip;
    int m_index;
    bool m_shown = false;
    double m_progress = 0; // 0 before appearing, 1 once appeared
    QTimer* m_delay;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace quillmoor
