/*
 * Builds the light and dark colour sets, each once, as function-local statics, and hands out
 * references to them that stay valid for the rest of the program. `of` picks between the two sets
 * by scheme. Every colour comes from a 24-bit RGB value through `rgb`, so a colour is opaque
 * unless an opacity is passed.
 */
#include "UI/Theme/Palette.h"

namespace quillmoor {

namespace {

// The alpha of `value` is ignored and replaced by `opacity`. For example, 0.92 leaves the colour
// 8% see-through.
QColor rgb(QRgb value, qreal opacity = 1)
{
    QColor color = QColor::fromRgb(value);
    // `setAlphaF` takes a float, while `qreal` may be a double.
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

// One opaque white that many roles share in both sets.
const QColor white = QColor(Qt::white);

} // namespace

const Palette& Palette::light()
{
    // Designated initializers must follow the struct's field order, so a new field goes in the
    // same place here as in the header.
    static const Palette palette {
        .ink = rgb(0x1E5B44),
        .inkFill = rgb(0x1E5B44),
        .onInk = white,
        .onInkMuted = rgb(0xCFE3D8),
        .seal = rgb(0xA8322A),
        .sealFill = rgb(0xA8322A),
        .onSeal = white,
        .alertTint = rgb(0xFBF1EF),
        .text = rgb(0x14261D),
        .mutedStrong = rgb(0x3D4D44),
        .muted = rgb(0x4F5F56),
        .popover = rgb(0xFAFBF8),
        .surface = white,
        .field = white,
        .line = rgb(0xD5DCD4),
        .lineControl = rgb(0x7C8E83),
        .timerButton = white,
        .timerButtonStop = rgb(0x14261D),
        .chip = rgb(0xEEF3EE),
        .chipText = rgb(0x1E5B44),
        .inverse = rgb(0x14261D),
        .onInverse = white,
        .desktop = rgb(0x33433B),
        .menuBar = rgb(0xF6F7F3, 0.92),
    };
    return palette;
}

const Palette& Palette::dark()
{
    static const Palette palette {
        .ink = rgb(0x62BF96),
        .inkFill = rgb(0x216F52),
        .onInk = white,
        .onInkMuted = rgb(0xD4EADE),
        .seal = rgb(0xEE8A7E),
        .sealFill = rgb(0xB5392F),
        .onSeal = white,
        .alertTint = rgb(0x2D1916),
        .text = rgb(0xE6EEE9),
        .mutedStrong = rgb(0xB6C5BC),
        .muted = rgb(0x93A59A),
        .popover = rgb(0x1B2721),
        .surface = rgb(0x151F1A),
        .field = rgb(0x101814),
        .line = rgb(0x2A3831),
        .lineControl = rgb(0x627C6E),
        .timerButton = rgb(0xEEF5F1),
        .timerButtonStop = rgb(0x0D1512),
        // Lighter than the popover (1.32:1) so that chips, candidates and key caps stand out,
        // yet dark enough that every text drawn on it keeps 4.5:1.
        .chip = rgb(0x263D30),
        .chipText = rgb(0x62BF96),
        .inverse = rgb(0xDCE6E0),
        .onInverse = rgb(0x0D1512),
        .desktop = rgb(0x0B110E),
        .menuBar = rgb(0x1D2621, 0.92),
    };
    return palette;
}

const Palette& Palette::of(ColorScheme::Scheme scheme)
{
    // Any scheme other than Dark gets the light set.
    return scheme == ColorScheme::Scheme::Dark ? dark() : light();
}

} // namespace quillmoor
