/*
 * Turns a filter type, frequency and Q into the coefficients that processSample applies. setup
 * stores type and rate before it calls calculateCoefficients, which reads both, and then clears
 * the history. calculateCoefficients on its own leaves the history alone, so a running filter can
 * be retuned without a restart.
 */
#include "engine/dsp/BiquadFilter.h"

#include <algorithm>
#include <cmath>

void BiquadFilter::setup (unsigned int filterType, float frequencyHz, double newSampleRate, float q) noexcept
{
    type = filterType;
    if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;
    calculateCoefficients (frequencyHz, q);
    reset();
}

void BiquadFilter::calculateCoefficients (float frequencyHz, float q) noexcept
{
    // NaN or infinity changes nothing, not even what getFrequency and getQ return; an unknown type
    // still updates those two.
    if (! std::isfinite (frequencyHz) || ! std::isfinite (q))
        return;

    frequency = frequencyHz;
    qValue = q;

    if (type > notch)
        return;

    // Keep the poles strictly inside the unit circle: a zero Q or a frequency at or
    // beyond Nyquist would give infinite or marginal coefficients.
    const double f = std::clamp ((double) frequencyHz, 0.0, 0.499 * sampleRate);
    const double safeQ = std::max ((double) q, 1.0e-3);

    w0 = 2.0 * M_PI * f / sampleRate;
    sinW0 = std::sin (w0);
    cosW0 = std::cos (w0);
    alpha = sinW0 / (2.0 * safeQ);

    rawA0 = 1.0 + alpha;
    rawA1 = -2.0 * cosW0;
    rawA2 = 1.0 - alpha;

    switch (type)
    {
        case lowPass:
            rawB0 = rawB2 = (1.0 - cosW0) * 0.5;
            rawB1 = 1.0 - cosW0;
            break;
        case highPass:
            rawB0 = rawB2 = (1.0 + cosW0) * 0.5;
            rawB1 = -(1.0 + cosW0);
            break;
        case bandPass:
            rawB0 = alpha;
            rawB1 = 0.0;
            rawB2 = -alpha;
            break;
        default:
            rawB0 = rawB2 = 1.0;
            rawB1 = -2.0 * cosW0;
            break;
    }

    // Dividing by rawA0 makes a0 equal 1, as processSample assumes. A low-pass at a quarter of the
    // rate with Q 1 has alpha 0.5 and rawA0 1.5, so b0 = b2 = 1/3, b1 = 2/3, a1 = 0 and a2 = 1/3.
    b0 = rawB0 / rawA0;
    b1 = rawB1 / rawA0;
    b2 = rawB2 / rawA0;
    a1 = rawA1 / rawA0;
    a2 = rawA2 / rawA0;
}

void BiquadFilter::reset() noexcept
{
    x1 = x2 = y1 = y2 = 0.0;
}
