#pragma once

#include <cmath>
#include <vector>

// The four shared tables the effect return equalisers read (EQ gain, its inverse, the
// filter cosine and bandwidth terms), built here so effect tests need no engine core.
struct EffectTestTables
{
    std::vector<float> eqGain, inverseEqGain, cosineTerm, bandwidthTerm;

    explicit EffectTestTables (double sampleRate = 44100.0)
        : eqGain (32768), inverseEqGain (32768), cosineTerm (32768), bandwidthTerm (32768)
    {
        for (int i = 0; i < 32768; ++i)
        {
            const double g = -24.0 + 48.0 * i / 32767.0;
            const double a = std::pow (10.0, g / 40.0);
            eqGain[(size_t) i] = (float) (a + 1.0e-20);
            inverseEqGain[(size_t) i] = (float) (1.0 / a + 1.0e-20);
        }
        setSampleRate (sampleRate);
    }

    void setSampleRate (double sampleRate)
    {
        for (int i = 0; i < 32768; ++i)
        {
            const double w = 2.0 * M_PI * (100.0 + 9900.0 * i / 32767.0) / sampleRate;
            cosineTerm[(size_t) i] = (float) (-2.0 * std::cos (w));
            bandwidthTerm[(size_t) i] = (float) (std::sin (w) * std::sinh (0.5198603854199589 * w / std::sin (w)));
        }
    }
};
