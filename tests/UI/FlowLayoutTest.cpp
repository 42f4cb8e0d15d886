/*
 * Tests FlowLayout's static measure and place functions, and the layout itself on real widgets.
 * Items go left to right and wrap when the next one would pass the offered width. Each line is as
 * high as its tallest item, and lines sit apart by the last of the two 6 arguments. measure and
 * place are checked to break lines at the same items.
 */
#include "UI/Kit/FlowLayout.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace quillmoor;

namespace {

QList<QSizeF> widths(std::initializer_list<qreal> values, qreal height = 24)
{
    QList<QSizeF> sizes;
    for (qreal width : values)
        sizes.append(QSizeF(width, height));
    return sizes;
}

} // namespace

TEST(FlowLayout, MeasuresWrappedLinesAgainstTheOfferedWidth)
{
    struct Case {
        const char* name;
        QList<QSizeF> sizes;
        std::optional<qreal> width;
        QSizeF expected;
    };
    // Gaps come only between items. 40 + 6 + 40 = 86 fits in 100, but adding 6 + 30 makes 122, so
    // the third item wraps and the height is 24 + 6 + 24 = 54. 47 + 6 + 47 = 100 fits exactly. In
    // the tallest case 40 + 6 + 40 + 6 + 40 passes 100, so lines of height 30 and 10 give 46.
    const Case cases[] = {
        { "two share a line, the third wraps", widths({ 40, 40, 30 }), 100, { 100, 54 } },
        { "no width: one line as wide as its items", widths({ 40, 40, 30 }), std::nullopt, { 122, 24 } },
        { "exactly filling the line", widths({ 47, 47 }), 100, { 100, 24 } },
        { "one past the line", widths({ 47, 48 }), 100, { 100, 54 } },
        { "width 0: every item on its own line", widths({ 40, 40, 30 }), 0, { 0, 84 } },
        { "an item wider than the line stays", widths({ 150, 20 }), 100, { 100, 54 } },
        { "no items", {}, 100, { 100, 0 } },
        { "no items, no width", {}, std::nullopt, { 0, 0 } },
        { "a line is as high as its tallest", { { 40, 24 }, { 40, 30 }, { 40, 10 } }, 100, { 100, 46 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlowLayout::measure(c.sizes, c.width, 6, 6), c.expected) << c.name;
}

TEST(FlowLayout, PlacesItemsLeftToRightAndTopAlignsEachLine)
{
    const QList<QRectF> places = FlowLayout::place(
        { { 40, 24 }, { 40, 14 }, { 30, 24 }, { 150, 20 }, { 10, 10 } }, QRectF(10, 5, 100, 200), 6, 6);
    const QList<QRectF> expected = {
        { 10, 5, 40, 24 },
        { 56, 5, 40, 14 },
        // 102 + 30 passes the right edge at 110: a new line under the tallest of the first.
        { 10, 35, 30, 24 },
        // Too wide for any line: it starts its own and sticks out.
        { 10, 65, 150, 20 },
        { 10, 91, 10, 10 },
    };
    // Each wrap moves down by the tallest item on the line above plus 6: 5 + 24 + 6 = 35, then 65,
    // then 91. The bottom at 101 less the top at 5 gives measure's 96.
    EXPECT_EQ(places, expected);
    // Measuring and placing agree on where lines break.
    EXPECT_EQ(
        FlowLayout::measure({ { 40, 24 }, { 40, 14 }, { 30, 24 }, { 150, 20 }, { 10, 10 } }, 100, 6, 6).height(), 96);
}

TEST(FlowLayout, LaysOutTheWidgetsOfItsParent)
{
    QWidget row;
    auto* layout = new FlowLayout(6, 6, &row);
    QList<QWidget*> items;
    for (int width : { 40, 40, 30 }) {
        auto* item = new QWidget;
        item->setFixedSize(width, 24);
        layout->addWidget(item);
        items.append(item);
    }
    EXPECT_EQ(layout->sizeHint(), QSize(122, 24));
    EXPECT_TRUE(layout->hasHeightForWidth());
    EXPECT_EQ(layout->heightForWidth(100), 54);
    // The row widget passes heightForWidth on to its layout.
    EXPECT_EQ(row.heightForWidth(100), 54);

    row.resize(100, 54);
    row.show();
    EXPECT_EQ(items[0]->geometry(), QRect(0, 0, 40, 24));
    EXPECT_EQ(items[1]->geometry(), QRect(46, 0, 40, 24));
    EXPECT_EQ(items[2]->geometry(), QRect(0, 30, 30, 24));

    // A hidden widget takes no place.
    items[1]->hide();
    // activate applies the layout now rather than on a later event, so the geometries are current.
    layout->activate();
    EXPECT_EQ(items[2]->geometry(), QRect(46, 0, 30, 24));
    EXPECT_EQ(layout->heightForWidth(100), 24);
}
