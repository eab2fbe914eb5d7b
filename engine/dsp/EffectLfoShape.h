#pragma once

/** The effect LFOs' triangle: 0 at phase 0, 1 at phase pi, for a phase in 0..2 pi. */
inline double effectTriangle (double phase) noexcept
{
    constexpr double pi = 3.141592653589793;
    const double u = phase < pi ? phase - 0.5 * pi : 1.5 * pi - phase;
    return (u * 0.6366197723675814 + 1.0) * 0.5 + 1.0e-20;
}
