#include "engine/dsp/WindowedSincInterpolator.h"

#include <cmath>

WindowedSincInterpolator::WindowedSincInterpolator()
    : prototype (new float[prototypeSize]), table (new float[prototypeSize])
{
    const double pi = 3.141592653589793;
    for (int n = 0; n < prototypeSize; ++n)
    {
        const double x = n - 8191.5;
        const double window = 0.42 - 0.5 * std::cos (2.0 * pi * n / 16383.0) + 0.08 * std::cos (4.0 * pi * n / 16383.0);
        prototype[(size_t) n] = (float) (512.0 * std::sin (pi * x / 512.0) / (pi * x) * window);
    }
    for (int p = 0; p < phases; ++p)
        for (int k = 0; k < taps; ++k)
            table[(size_t) (taps * p + (taps - 1 - k))] = prototype[(size_t) (phases * k + p)];
}

const WindowedSincInterpolator& WindowedSincInterpolator::getShared()
{
    static const WindowedSincInterpolator shared;
    return shared;
}
