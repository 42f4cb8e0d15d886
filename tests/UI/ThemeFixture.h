#pragma once

#include "UI/Kit/ModelFollower.h"
#include "UI/Theme/ColorScheme.h"
#include "UI/Theme/ReduceMotion.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillmoor::test {

// The shared appearance every view test starts and ends with: light, with motion.
inline void resetAppearance()
{
    ColorScheme::shared().setScheme(ColorScheme::Scheme::Light);
    ReduceMotion::shared().setOn(false);
}

// A fixture for view tests: the shared appearance is reset before and after each test.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override { resetAppearance(); }
    void TearDown() override { resetAppearance(); }
};

// Ends the event loop's turn: what was posted to its end runs, and the views on screen follow the
// model's changes of the turn, as they have by the next frame at the latest.
inline void finishTurn()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    ModelFollower::catchUpWithin(nullptr);
}

// The widget and its children drawn on a transparent image with `ratio` device pixels per point.
inline QImage render(QWidget& widget, qreal ratio = 1)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// "#aarrggbb", for readable failures.
inline QString hex(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

// Whether two colours agree within `tolerance` in every channel (edges and opacity round).
inline bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// The colour at full opacity with the given alpha.
inline QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// How many pixels of the image are near `color`.
inline int countNear(const QImage& image, const QColor& color, int tolerance = 3)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += near(image.pixelColor(x, y), color, tolerance) ? 1 : 0;
    }
    return count;
}

} // namespace quillmoor::test
