/*
 * Gives closed-form spring step responses and their settle times, all built from the angular
 * frequency 2π/response, plus one fixed ease-out curve.
 */
#include "UI/Theme/Motion.h"

#include <QPointF>

#include <cmath>
#include <numbers>

namespace quillmoor::Motion {

namespace {

// (1 + u) e^-u falls to 0.001 at u = 9.2335.
constexpr double settled = 9.2335;

double angularFrequency(double response)
{
    return 2 * std::numbers::pi / response;
}

} // namespace

double spring(double response, double seconds)
{
    if (seconds <= 0)
        return 0;
    // For example, response 0.5 gives ω ≈ 12.57; at 0.25 s, u ≈ 3.14, so the value is about 1 −
    // 4.14·0.0432 ≈ 0.82.
    const double u = angularFrequency(response) * seconds;
    return 1 - (1 + u) * std::exp(-u);
}

double springDuration(double response)
{
    // Response 0.5 settles after 9.2335 / 12.566 ≈ 0.73 s.
    return settled / angularFrequency(response);
}

double spring(double response, double dampingFraction, double seconds)
{
    // A fraction of 1 or more falls back to the critical case, which also keeps 1 − ζ² from going
    // negative under the square root.
    if (dampingFraction >= 1)
        return spring(response, seconds);
    if (seconds <= 0)
        return 0;
    const double omega = angularFrequency(response);
    const double decay = dampingFraction * omega;
    const double damped = omega * std::sqrt(1 - dampingFraction * dampingFraction);
    return 1 - std::exp(-decay * seconds) * (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

double springDuration(double response, double dampingFraction)
{
    if (dampingFraction >= 1)
        return springDuration(response);
    // The swing stays under its envelope e^(-ζωt) / √(1 - ζ²).
    const double envelope = 1 / std::sqrt(1 - dampingFraction * dampingFraction);
    // Solves envelope·e^(−ζωt) = 0.001 for t.
    return std::log(1000 * envelope) / (dampingFraction * angularFrequency(response));
}

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace quillmoor::Motion
