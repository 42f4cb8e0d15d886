#pragma once

#include <QEasingCurve>

// The timing curves of the views' animations.
namespace quillmoor::Motion {

// Where a critically damped spring (damping fraction 1: no overshoot) released at rest at 0 is,
// `seconds` after release, on its way to 1. `response` is its period when undamped, in seconds;
// the smaller, the stiffer.
double spring(double response, double seconds);

// How long the spring takes to come within 0.1 % of 1, where its animation ends.
double springDuration(double response);

// The same for a spring with a damping fraction between 0 (exclusive) and 1: below 1 it overshoots
// 1 and swings back before it settles; 1 is the critically damped spring above.
double spring(double response, double dampingFraction, double seconds);
// How long until its swing stays within 0.1 % of 1.
double springDuration(double response, double dampingFraction);

// The standard ease-out: a cubic Bézier through (0, 0), (0.58, 1) and (1, 1).
QEasingCurve easeOut();

} // namespace quillmoor::Motion
