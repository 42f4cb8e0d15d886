#include "UI/Kit/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmoor {

FlowLayout::FlowLayout(qreal spacing, qreal lineSpacing, QWidget* parent)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    qDeleteAll(m_items);
}

QSizeF FlowLayout::measure(const QList<QSizeF>& sizes, std::optional<qreal> width, qreal spacing, qreal lineSpacing)
{
    const qreal limit = width.value_or(std::numeric_limits<qreal>::infinity());
    qreal x = 0;
    qreal y = 0;
    qreal lineHeight = 0;
    qreal widest = 0;
    for (const QSizeF& size : sizes) {
        if (x > 0 && x + size.width() > limit) {
            y += lineHeight + lineSpacing;
            x = 0;
            lineHeight = 0;
        }
        x += size.width() + spacing;
        lineHeight = std::max(lineHeight, size.height());
        widest = std::max(widest, x - spacing);
    }
    return { width.value_or(widest), y + lineHeight };
}

QList<QRectF> FlowLayout::place(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing, qreal lineSpacing)
{
    QList<QRectF> places;
    places.reserve(sizes.size());
    qreal x = bounds.left();
    qreal y = bounds.top();
    qreal lineHeight = 0;
    for (const QSizeF& size : sizes) {
        if (x > bounds.left() && x + size.width() > bounds.right()) {
            y += lineHeight + lineSpacing;
            x = bounds.left();
            lineHeight = 0;
        }
        places.append(QRectF(QPointF(x, y), size));
        x += size.width() + spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    return places;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    // Places change even when the size does not: lay out again at the next pass.
    invalidate();
}

int FlowLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const qreal inner = std::max(0, width - margins.left() - margins.right());
    return withMargins(measure(sizesOf(visibleItems()), inner, m_spacing, m_lineSpacing)).height();
}

QSize FlowLayout::sizeHint() const
{
    return withMargins(measure(sizesOf(visibleItems()), std::nullopt, m_spacing, m_lineSpacing));
}

QSize FlowLayout::minimumSize() const
{
    // Any width will do: items wrap, and a lone item wider than the line sticks out.
    return withMargins(QSizeF(0, 0));
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QList<QLayoutItem*> items = visibleItems();
    // As a QRectF its right edge is x + width, where the flow wraps (QRect's right() is one short).
    const QRectF bounds(rect.marginsRemoved(contentsMargins()));
    const QList<QRectF> places = place(sizesOf(items), bounds, m_spacing, m_lineSpacing);
    for (qsizetype i = 0; i < items.size(); ++i) {
        // An item wider than a line has a line of its own: it gets the line's width, and cuts its
        // text to it with an ellipsis rather than sticking out past the edge.
        QRectF shown = places[i];
        shown.setWidth(std::min(shown.width(), bounds.width()));
        items[i]->setGeometry(shown.toAlignedRect());
    }
}

QList<QLayoutItem*> FlowLayout::visibleItems() const
{
    QList<QLayoutItem*> items;
    std::copy_if(m_items.begin(), m_items.end(), std::back_inserter(items),
        [](const QLayoutItem* item) { return !item->isEmpty(); });
    return items;
}

QList<QSizeF> FlowLayout::sizesOf(const QList<QLayoutItem*>& items)
{
    QList<QSizeF> sizes;
    sizes.reserve(items.size());
    for (const QLayoutItem* item : items)
        sizes.append(QSizeF(item->sizeHint()));
    return sizes;
}

QSize FlowLayout::withMargins(const QSizeF& size) const
{
    const QMargins margins = contentsMargins();
    return { static_cast<int>(std::ceil(size.width())) + margins.left() + margins.right(),
        static_cast<int>(std::ceil(size.height())) + margins.top() + margins.bottom() };
}

} // namespace quillmoor
