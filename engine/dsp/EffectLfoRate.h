#pragma once

#include <cmath>

/** Rate in Hz of every effect LFO for a normalised value: 0.01 Hz at 0, 0.5 Hz at 0.5, 20 Hz at 1. */
inline double effectLfoRateHz (double v) noexcept
{
    return 0.01263019463426548 * std::exp (7.367528706904771 * v) - 0.00263019462995602;
}
