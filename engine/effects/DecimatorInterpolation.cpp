/*
 * Computes the lower half and centre of the decimator's windowed-sinc table, in double precision.
 */
#include "engine/effects/DecimatorInterpolation.h"

#include <cmath>

std::vector<double> DecimatorInterpolation::build()
{
    constexpr int size = taps * phases;
    std::vector<double> half ((size_t) centre + 1);
    for (int i = 0; i <= centre; ++i)
    {
        const double x = M_PI * (i - centre) / phases;
        // The centre is set directly, since sin (0) / 0 is undefined.
        const double sinc = i == centre ? 1.0 : std::sin (x) / x;
        const double window = 0.42 - 0.5 * std::cos (2.0 * M_PI * i / size) + 0.08 * std::cos (4.0 * M_PI * i / size);
        half[(size_t) i] = sinc * window;
    }
    return half;
}
