#pragma once

#include <QRectF>

class QPainter;

namespace quillmoor {

// How every button of the views answers a press: while pressed its label shrinks to 96 % around
// its centre and dims to 80 % opacity; with Reduce Motion it only dims. The change follows a
// spring of response 0.25 s without overshoot, or happens at once with Reduce Motion.
// PressableButton applies it; the values live here so that every button draws them alike.
struct PressableStyle {
    static constexpr double pressedScale = 0.96;
    static constexpr double pressedOpacity = 0.8;
    static constexpr double response = 0.25;

    // `amount` is how far the label has gone towards pressed: 0 released, 1 pressed.
    static double scale(double amount, bool reduceMotion);
    static double opacity(double amount);

    // Scales the painter around the centre of `rect` and sets its opacity for `amount`.
    static void apply(QPainter& painter, const QRectF& rect, double amount, bool reduceMotion);
};

} // namespace quillmoor
