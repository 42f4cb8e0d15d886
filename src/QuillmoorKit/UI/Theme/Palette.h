#pragma once

#include "UI/Theme/ColorScheme.h"

#include <QColor>

namespace quillmoor {

// The 24 named colours of the views, in a light and a dark set. Fields that hold equal values in
// one set are still separate roles (light `ink` and `inkFill` are one green, dark gives each its
// own). Only `menuBar` is translucent.
struct Palette {
    QColor ink;
    QColor inkFill;
    QColor onInk;
    QColor onInkMuted;
    QColor seal;
    QColor sealFill;
    QColor onSeal;
    QColor alertTint;
    QColor text;
    QColor mutedStrong;
    QColor muted;
    QColor popover;
    QColor surface;
    QColor field;
    QColor line;
    QColor lineControl;
    QColor timerButton;
    QColor timerButtonStop;
    QColor chip;
    QColor chipText;
    QColor inverse;
    QColor onInverse;
    QColor desktop;
    QColor menuBar;

    // Made once, on first use, and never changed.
    static const Palette& light();
    static const Palette& dark();
    // Dark for the dark scheme, light for any other.
    static const Palette& of(ColorScheme::Scheme scheme);

    bool operator==(const Palette&) const = default;
};

} // namespace quillmoor
