#pragma once

#include <cmath>

#include "engine/dsp/SampleRateContext.h"

/** Rate in Hz of every effect LFO for a normalised value: 0.01 Hz at 0, 0.5 Hz at 0.5, 20 Hz at 1. */
inline double effectLfoRateHz (double v) noexcept
{
    return 0.01263019463426548 * std::exp (7.367528706904771 * v) - 0.00263019462995602;
}

/** Phase step per sample (radians) of an effect LFO: below Nyquist, so one wrap per sample
    keeps the phase in 0..2 pi even at a host rate of a few Hz. */
inline double effectLfoIncrement (double v, const SampleRateContext& context) noexcept
{
    return 6.283185307179586 * context.belowNyquist (effectLfoRateHz (v)) / context.sampleRate;
}
