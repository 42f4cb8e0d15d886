#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace quillmoor {

// Lays its items out left to right at their preferred sizes and starts a new line when the next
// one would pass the right edge. Lines are top-aligned and `lineSpacing` apart; neighbours on a
// line are `spacing` apart. The first item of a line is placed even when it is wider than the
// line, so nothing is ever dropped: place() lets it stick out on the right, and the layout gives
// it the line's width. Hidden widgets take no place. It keeps nothing between passes.
//
// Its height depends on the width it gets (hasHeightForWidth); its preferred size is everything on
// one line, and it can be made as narrow as its parent likes.
class FlowLayout : public QLayout {
    Q_OBJECT

public:
    FlowLayout(qreal spacing, qreal lineSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    qreal lineSpacing() const { return m_lineSpacing; }

    // The size asked for items of `sizes` when offered `width` (none: unlimited): the offered width,
    // or without one the widest line, by the height of all lines.
    static QSizeF measure(const QList<QSizeF>& sizes, std::optional<qreal> width, qreal spacing, qreal lineSpacing);

    // The place of each item inside `bounds`.
    static QList<QRectF> place(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing, qreal lineSpacing);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The items that take a place, and their preferred sizes.
    QList<QLayoutItem*> visibleItems() const;
    static QList<QSizeF> sizesOf(const QList<QLayoutItem*>& items);
    QSize withMargins(const QSizeF& size) const;

    QList<QLayoutItem*> m_items;
    qreal m_spacing;
    qreal m_lineSpacing;
};

} // namespace quillmoor
