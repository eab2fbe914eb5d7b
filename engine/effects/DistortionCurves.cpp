/*
 * Evaluates three curves in double precision, entry by entry, and returns them by value as float
 * tables.
 */
#include "engine/effects/DistortionCurves.h"

#include <cmath>

DistortionCurves::Curves DistortionCurves::build()
{
    Curves c { std::vector<float> ((size_t) tanhSize), std::vector<float> ((size_t) curveSize),
               std::vector<float> ((size_t) curveSize) };
    for (int i = 0; i < tanhSize; ++i)
        c.tanh[(size_t) i] = (float) (std::tanh ((i - 64000) / 6400.0) + 1.0e-20);
    // log10 of zero is minus infinity, so entry 0 gets a finite floor and the loop starts at 1.
    c.levelDb[0] = -320.0f;
    for (int i = 1; i < curveSize; ++i)
        c.levelDb[(size_t) i] = (float) (20.0 * std::log10 (i / 32767.0));
    for (int i = 0; i < curveSize; ++i)
        c.gainReduction[(size_t) i] = (float) std::pow (10.0, -2.0 * i / 32767.0);
    return c;
}
