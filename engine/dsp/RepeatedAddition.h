#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

/** phase += increment, n times over, stopping right after a sum above limit, for the same
    float as the additions one by one. Inside one binade of the phase every addition adds the
    increment rounded to that binade's spacing, so a run that stays in the binade and below the
    limit is one multiplication; binade changes, halfway roundings and odd values go one
    addition at a time. Returns the additions made. */
namespace repeatedAddition
{
    /** 2^k as a double, from its bits (k within the normal range). */
    inline double powerOfTwo (int k) noexcept
    {
        const uint64_t bits = (uint64_t) (k + 1023) << 52;
        double d;
        std::memcpy (&d, &bits, sizeof d);
        return d;
    }
}

inline int addRepeatedly (float& phase, float increment, int n, float limit) noexcept
{
    int done = 0;
    float p = phase;
    while (done < n)
    {
        if (p >= std::numeric_limits<float>::min() && p <= limit && increment >= 0.0f && increment <= limit)
        {
            uint32_t bits;
            std::memcpy (&bits, &p, sizeof bits);
            const int e = (int) ((bits >> 23) & 0xff) - 126;      // p in [2^(e-1), 2^e)
            const double spacing = repeatedAddition::powerOfTwo (e - 24);
            const double q = (double) increment / spacing;         // exact: a power-of-two scale
            const double whole = std::floor (q);
            if (q - whole != 0.5)
            {
                const double step = (q - whole < 0.5 ? whole : whole + 1.0) * spacing;
                if (step == 0.0)
                {
                    done = n;                                     // every sum rounds back to p
                    break;
                }
                const double top = std::min (repeatedAddition::powerOfTwo (e) - spacing, (double) limit);
                const double room = top - (double) p;
                if (room >= step)
                {
                    const int k = (int) std::min ((double) (n - done), std::floor (room / step));
                    p = (float) ((double) p + k * step);          // a multiple of the spacing: exact
                    done += k;
                    continue;
                }
            }
        }
        p += increment;
        ++done;
        if (p > limit)
            break;
    }
    phase = p;
    return done;
}

/** value += increment, n times over, for the same double as the additions one by one: the
    same binade argument, counted in units of the binade's spacing (a beat position that keeps
    time through silence). */
inline void addRepeatedly (double& value, double increment, int64_t n) noexcept
{
    double p = value;
    while (n > 0)
    {
        if (p >= std::numeric_limits<double>::min() && p <= 1.0e300 && increment >= 0.0 && increment <= 1.0e300)
        {
            int e = 0;
            std::frexp (p, &e);                                      // p in [2^(e-1), 2^e)
            const double spacing = std::ldexp (1.0, e - 53);
            const double q = increment / spacing;                    // exact: a power-of-two scale
            const double whole = std::floor (q);
            if (q < 9.0e15 && q - whole != 0.5)
            {
                const auto m = (uint64_t) (q - whole < 0.5 ? whole : whole + 1.0);
                if (m == 0)
                    break;                                           // every sum rounds back to p
                const auto units = (uint64_t) (p / spacing);         // in [2^52, 2^53)
                const uint64_t room = ((uint64_t) 1 << 53) - 1 - units;
                const uint64_t k = std::min ((uint64_t) n, room / m);
                if (k > 0)
                {
                    p = (double) (units + k * m) * spacing;          // below 2^53 units: exact
                    n -= (int64_t) k;
                    continue;
                }
            }
        }
        p += increment;
        --n;
    }
    value = p;
}
