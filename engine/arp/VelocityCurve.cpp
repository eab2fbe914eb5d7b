/*
 * Shapes velocities by table lookup. The first instance to be built fills the shared tables and
 * later ones refer to the same data; setCurve chooses the row and apply the entry, both clamped so
 * that the lookup stays in range.
 */
#include "engine/arp/VelocityCurve.h"

#include <algorithm>
#include <cmath>

VelocityCurve::VelocityCurve() : table (sharedTables().curves)
{
}

const VelocityCurve::Tables& VelocityCurve::sharedTables()
{
    static const Tables tables = []
    {
        Tables t {};
        auto& table = t.curves;
        for (int i = 0; i < numEntries; ++i)
        {
            const double x = i / 127.0;
            const double y = 1.0 - x;
            // The weights in each row add up to 1, so the curves run from 0 to 1. Rows 0 to 2
            // mirror rows 6 to 4, and the order must match getCurveName.
            const double values[numCurves] = {
                1.0 - (0.2 * y + 0.8 * std::pow (y, 12.0)),
                1.0 - (0.4 * y + 0.6 * std::pow (y, 5.0)),
                1.0 - (0.7 * y + 0.3 * std::pow (y, 3.0)),
                x,
                0.7 * x + 0.3 * std::pow (x, 3.0),
                0.4 * x + 0.6 * std::pow (x, 5.0),
                0.2 * x + 0.8 * std::pow (x, 12.0),
            };

            for (int c = 0; c < numCurves; ++c)
                table[c][i] = (float) std::clamp (values[c], 0.0, 1.0);
        }
        return t;
    }();
    return tables;
}

void VelocityCurve::setCurve (int newCurve) noexcept
{
    curve.store (std::clamp (newCurve, 0, numCurves - 1), std::memory_order_relaxed);
}

float VelocityCurve::apply (float velocity) const noexcept
{
    // Truncated in single precision, as the note path has always done.
    const float scaled = velocity * 127.0f;
    // NaN fails both comparisons and keeps entry 0; a velocity of 0.5 scales to 63.5 and reads
    // entry 63.
    int index = 0;
    if (scaled >= (float) (numEntries - 1))
        index = numEntries - 1;
    else if (scaled > 0.0f)
        index = (int) scaled;

    return table[curve.load (std::memory_order_relaxed)][index];
}

const char* VelocityCurve::getCurveName (int index) noexcept
{
    static const char* const names[numCurves] = { "Convex 3", "Convex 2", "Convex 1", "Linear",
                                                  "Concave 1", "Concave 2", "Concave 3" };
    return names[std::clamp (index, 0, numCurves - 1)];
}
