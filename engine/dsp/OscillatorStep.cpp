#include "engine/dsp/OscillatorStep.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/MinimumPhaseStep.h"

namespace
{
    constexpr double pi = 3.1415926535897932384626433832795;

    // The step is designed at 64 points per sample and then interpolated to 1024:
    // it is band-limited to half a cycle per sample, so a cubic is exact to ~1e-8,
    // and the design's transforms stay small enough for start-up.
    constexpr int designOversampling = 64;
    constexpr int designLength = 2 * OscillatorStep::zeroCrossings * designOversampling + 1;
    constexpr double cutoff = 0.8;           // of the output Nyquist frequency
    constexpr double kaiserBeta = 16.0;
    constexpr double spectrumFloor = 1.0e-10; // relative to the peak, keeps the log finite

    double besselI0 (double x)
    {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 60; ++k)
        {
            term *= (x / (2.0 * k)) * (x / (2.0 * k));
            sum += term;
        }
        return sum;
    }

    /** Minimum-phase step at the design rate, ending at exactly 1. */
    std::vector<double> designStep()
    {
        const int n = designLength;
        const double zc = OscillatorStep::zeroCrossings;

        std::vector<double> impulse ((size_t) n);
        const double windowNorm = besselI0 (kaiserBeta);
        for (int i = 0; i < n; ++i)
        {
            const double t = 2.0 * i / (n - 1) - 1.0;
            const double x = cutoff * t * zc;
            const double sinc = x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
            const double window = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - t * t))) / windowNorm;
            impulse[(size_t) i] = sinc * window;
        }

        size_t transformSize = 1;   // twice the length, rounded up to a power of two
        while (transformSize < (size_t) n * 2)
            transformSize <<= 1;
        return MinimumPhaseStep::fromImpulse (impulse, transformSize, { 0.0, spectrumFloor });
    }
}

std::vector<float> OscillatorStep::generate()
{
    const auto step = designStep();
    const auto at = [&] (int j) { return j < 0 ? 0.0 : j >= designLength ? 1.0 : step[(size_t) j]; };
    constexpr int ratio = oversampling / designOversampling;

    std::vector<float> table ((size_t) tableSize, 0.0f);
    for (int i = 0; i < stepLength - 1; ++i)
    {
        // Catmull-Rom between design points j and j + 1.
        const int j = i / ratio;
        const double f = (double) (i % ratio) / ratio;
        const double p0 = at (j - 1), p1 = at (j), p2 = at (j + 1), p3 = at (j + 2);
        const double value = p1 + 0.5 * f * (p2 - p0 + f * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + f * (3.0 * (p1 - p2) + p3 - p0)));
        table[(size_t) i] = (float) (value - 1.0);
    }
    return table;
}
