/*
 * Runs both channels through three biquads in series, with shared coefficients but separate
 * histories per side. Setters, setTables() and prepare() store their inputs and raise dirty; the
 * next processed sample then calls updateCoefficients(), which combines table entries with the
 * cached sines and cosines. The tables are borrowed pointers, so their owner must keep them alive.
 */
#include "engine/dsp/ReturnEqualiser.h"

#include <cmath>

#include "engine/dsp/SampleRateContext.h"

namespace
{
    constexpr double twoPi = 6.283185307179586;
}

void ReturnEqualiser::setTables (const float* eqGain, const float* inverseEqGain,
                                 const float* cosineTerm, const float* bandwidthTerm) noexcept
{
    eqGainTable = eqGain;
    inverseEqGainTable = inverseEqGain;
    cosineTermTable = cosineTerm;
    bandwidthTermTable = bandwidthTerm;
    dirty = true;
}

void ReturnEqualiser::prepare (double sampleRate) noexcept
{
    SampleRateContext context;
    context.setSampleRate (sampleRate);
    // A shelf above Nyquist (8 kHz at 11,025 Hz) has a negative sine: its poles leave the unit circle.
    const double high = twoPi * context.belowNyquist (8000.0) / context.sampleRate;
    const double low = twoPi * context.belowNyquist (100.0) / context.sampleRate;
    sinHigh = std::sin (high);
    cosHigh = std::cos (high);
    sinLow = std::sin (low);
    cosLow = std::cos (low);
    dirty = true;
}

void ReturnEqualiser::setEnabled (bool shouldBeOn) noexcept
{
    shouldBeOn = shouldBeOn && hasTables();
    // Only the change from off to on clears, so repeating true while running does not cut off the
    // filters' ringing.
    if (shouldBeOn && ! enabled)
        clear();
    enabled = shouldBeOn;
}

void ReturnEqualiser::setMidFrequency (float v) noexcept
{
    // Keeps 0 and 1 in place and bends the middle down: 0.5 gives 0.5 / 5.5 = 0.0909, about 1000
    // Hz.
    midFrequencyValue = v / (10.0f - 9.0f * v);
    dirty = true;
}

void ReturnEqualiser::clear() noexcept
{
    for (auto& side : histories)
        for (auto& h : side)
            h = History();
}

int ReturnEqualiser::tableIndex (float v) noexcept
{
    if (! (v >= 0.0f))    // also catches NaN
        return 0;
    // Clamped before the cast, since converting a float too large for int is undefined.
    if (v > 1.0f)
        return tableSize - 1;
    return (int) (v * (float) (tableSize - 1));
}

void ReturnEqualiser::processBlock (float* left, float* right, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        processSample (left[i], right[i]);
}

void ReturnEqualiser::updateCoefficients() noexcept
{
    // Lowered even without tables: setTables() raises it again, so no change is lost.
    dirty = false;
    if (! hasTables())
        return;

    auto normalise = [] (Section& s, double b0, double b1, double b2, double a0, double a1, double a2)
    {
        s.b0 = b0 / a0 + 1.0e-20;
        s.b1 = b1 / a0 + 1.0e-20;
        s.b2 = b2 / a0 + 1.0e-20;
        s.a1 = a1 / a0 + 1.0e-20;
        s.a2 = a2 / a0 + 1.0e-20;
    };

    {
        // A is the square root of the linear gain, and the shelf reaches A * A: at the top entry
        // 3.98 squared is 15.8, or +24 dB.
        const double A = eqGainTable[tableIndex (highShelfValue)];
        const double beta = std::sqrt (2.0 * A) * sinHigh, c = cosHigh;
        normalise (sections[0],
                   A * ((A + 1) + (A - 1) * c + beta), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - beta),
                   (A + 1) - (A - 1) * c + beta, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - beta);
    }
    {
        // One index for both gain tables keeps A and invA reciprocal; the gain at the centre is A
        // / invA, again A squared.
        const int g = tableIndex (midGainValue), f = tableIndex (midFrequencyValue);
        const double A = eqGainTable[g], invA = inverseEqGainTable[g];
        const double alpha = bandwidthTermTable[f], t = cosineTermTable[f];
        normalise (sections[1], 1 + alpha * A, t, 1 - alpha * A, 1 + alpha * invA, t, 1 - alpha * invA);
    }
    {
        // The high shelf's formulas with the signs of the cosine and of the middle coefficients
        // flipped, which moves the gain to the low end.
        const double A = eqGainTable[tableIndex (lowShelfValue)];
        const double beta = std::sqrt (2.0 * A) * sinLow, c = cosLow;
        normalise (sections[2],
                   A * ((A + 1) - (A - 1) * c + beta), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - beta),
                   (A + 1) + (A - 1) * c + beta, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - beta);
    }
}
