#include "engine/effects/BandLimitedStep.h"

#include <cmath>
#include <vector>

#include "engine/dsp/MinimumPhaseStep.h"

namespace
{
    constexpr int impulseLength = 4224;   // 33 samples at 128-fold resolution
    constexpr size_t transformSize = 1 << 16;   // room against cepstral time aliasing
    static_assert (transformSize >= 2 * impulseLength, "the step design needs twice the impulse's length");
}

std::vector<double> BandLimitedStep::build()
{
    // Linear-phase prototype: Blackman-windowed sinc, cut just below the output Nyquist.
    constexpr double cutoff = 0.9;    // of Nyquist
    std::vector<double> impulse ((size_t) impulseLength);
    for (int n = 0; n < impulseLength; ++n)
    {
        const double t = (n - 0.5 * (impulseLength - 1)) / BandLimitedStep::oversampling;
        const double sinc = t == 0.0 ? 1.0 : std::sin (M_PI * cutoff * t) / (M_PI * cutoff * t);
        const double window = 0.42 - 0.5 * std::cos (2.0 * M_PI * n / (impulseLength - 1))
                              + 0.08 * std::cos (4.0 * M_PI * n / (impulseLength - 1));
        impulse[(size_t) n] = sinc * window;
    }
    const auto step = MinimumPhaseStep::fromImpulse (impulse, transformSize, { 1.0e-9, 0.0 });

    // The residual is the step minus 1, its last sample tapered to exactly 0.
    std::vector<double> residual ((size_t) BandLimitedStep::size, 0.0);
    const int taperStart = impulseLength - 1 - BandLimitedStep::oversampling;
    for (int n = 0; n < impulseLength - 1; ++n)
    {
        double r = step[(size_t) n] - 1.0;
        if (n > taperStart)
            r *= 0.5 + 0.5 * std::cos (M_PI * (n - taperStart) / (double) BandLimitedStep::oversampling);
        residual[(size_t) n] = r;
    }
    return residual;
}
