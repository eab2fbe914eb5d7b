/*
 * Evaluates a formula per index for eleven tables and a running product for noteFrequency, and
 * returns all twelve by value. Entries depend only on their index, never on the sample rate, so
 * one result serves every rate.
 */
#include "engine/dsp/LookupTables.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/TableFill.h"

// The rate-independent curves: computed while the plug-in is built and compiled in (see
// ConstantTables.h), so this file stays free of everything but the standard library.

using namespace TableFill;

LookupTables::FixedTables LookupTables::buildFixedTables()
{
    FixedTables t;
    t.noteFrequency.resize ((size_t) noteFrequencySize);
    {
        // Repeated multiplication in double, as the pitch of every note was tuned against.
        const double semitone = std::pow (2.0, 1.0 / 12.0);
        // Three octaves below MIDI note 0: 36 semitone steps double it three times, to about 8.176
        // Hz.
        double f = 1.02197486445;
        for (auto& entry : t.noteFrequency)
        {
            entry = (float) (f + offset);
            f *= semitone;
        }
    }

    fill (t.finePitchRatio, finePitchSize, offset, [] (int i) { return std::exp2 (i / 12288.0); });

    fill (t.amplitudeCurve, curveSize, offset, [] (int i)
    {
        const double x = i / 32768.0;
        // The pieces meet at x = 0.15, where tanh (-1.5) = -0.905148; 0.995055 cancels tanh (-3),
        // so the curve starts near 0. Change these constants together, or a jump opens at the
        // knee.
        return x < 0.15 ? std::tanh (10.0 * (x - 0.3)) + 0.995055
                        : x - 0.15 - 0.905148253 + 0.995055;
    });

    fill (t.cutoffGain, curveSize, offset, [] (int i)
    {
        const double x = i / 32768.0;
        return 1.0 - (1934.6261734925595 * std::exp ((19.0 * x + 133.0) * std::log (0.9419272360585701)) + 0.3482620806198061);
    });

    fill (t.resonanceGain, curveSize, offset, [] (int i)
    {
        const double x = 0.792 * i / 32768.0;
        const double y = ((4.518591127014994 * x - 7.9887807549726135) * x + 4.755391075868638) * x - 3.0265503644932856e-16;
        // The cubic's constant term makes entry 0 slightly negative, hence the clamp.
        return std::max (y, 0.0);
    });

    fill (t.saturation, curveSize, offset, [] (int i) { return 0.33333 * std::tanh (10.0 * i / 32768.0 - 5.0); });

    fill (t.amplitudeToDb, curveSize, offset, [] (int i) { return i == 0 ? -320.0 : 20.0 * std::log10 (i / 32768.0); });

    fill (t.attenuation, curveSize, offset, [] (int i) { return powerOfTen (-2.0 * i / 32767.0); });

    // 0 dB falls between entries 16383 and 16384, so a centred control reads about -0.0007 dB.
    fill (t.eqGain, curveSize, offset, [] (int i) { return powerOfTen ((-24.0 + 48.0 * i / 32767.0) / 40.0); });
    fill (t.inverseEqGain, curveSize, offset, [] (int i) { return powerOfTen ((24.0 - 48.0 * i / 32767.0) / 40.0); });

    fill (t.gainCompensation, curveSize, 0.0, [] (int i)
    {
        // Frequency in units of 10 kHz, 1.8 to 2.2.
        const double x = (18000.0 + 4000.0 * i / 32767.0) * 0.0001;
        return 1.0 - (x / (-0.6321429408711594 * std::exp (-std::exp (85.45793629073039 * x - 191.50253175010374))) + 3.8474572499685147);
    });

    fill (t.highCutoffScale, curveSize, 0.0, [] (int i) { return 5.0 * powerOfTen (-30.0 * i / 32767.0); });
    return t;
}
