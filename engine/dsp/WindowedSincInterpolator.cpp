/*
 * Builds the interpolator's coefficient tables and, in SSE2 builds, adds an AVX2 path for eight
 * reads at once. The constructor computes one long windowed sinc and deals it out into a row per
 * phase, which the reads then only look up.
 */
#include "engine/dsp/WindowedSincInterpolator.h"

#include <cmath>

#if PLIX_HAS_SSE2
 #include <immintrin.h>

namespace
{
    __attribute__ ((target ("avx2"))) inline __m256 tapProducts (const float* x, const float* row, int j) noexcept
    {
        return _mm256_mul_ps (_mm256_loadu_ps (x + j), _mm256_broadcast_ss (row + j));
    }
}

__attribute__ ((target ("avx2"))) void WindowedSincInterpolator::readEight (const float* line, double position, float* out) const noexcept
{
    // dot()'s products and sums in dot()'s order, with eight outputs side by side.
    const int i = (int) position;
    // One row serves all eight outputs because their positions share a fraction. The last lane
    // reaches line[i + 7], so the line must be filled that far.
    const float* row = getRow ((int) ((position - (double) i) * (double) phases));
    const float* x = line + i - (taps - 1);
    __m256 s[4];
    for (int m = 0; m < 4; ++m)
        s[m] = _mm256_add_ps (_mm256_add_ps (_mm256_add_ps (tapProducts (x, row, m), tapProducts (x, row, 16 + m)),
                                             _mm256_add_ps (tapProducts (x, row, 4 + m), tapProducts (x, row, 20 + m))),
                              _mm256_add_ps (_mm256_add_ps (tapProducts (x, row, 8 + m), tapProducts (x, row, 24 + m)),
                                             _mm256_add_ps (tapProducts (x, row, 12 + m), tapProducts (x, row, 28 + m))));
    _mm256_storeu_ps (out, _mm256_add_ps (_mm256_add_ps (s[0], s[1]), _mm256_add_ps (s[2], s[3])));
}
#endif

WindowedSincInterpolator::WindowedSincInterpolator()
    : prototype (new float[prototypeSize]), table (new float[prototypeSize])
{
    const double pi = 3.141592653589793;
    for (int n = 0; n < prototypeSize; ++n)
    {
        // The centre falls between two entries, so x is never 0 (it is -0.5 at n = 8191) and the
        // division below is always defined.
        const double x = n - 8191.5;
        const double window = 0.42 - 0.5 * std::cos (2.0 * pi * n / 16383.0) + 0.08 * std::cos (4.0 * pi * n / 16383.0);
        prototype[(size_t) n] = (float) (512.0 * std::sin (pi * x / 512.0) / (pi * x) * window);
    }
    // Row p takes every 512th entry from p on, reversed so the newest sample meets prototype[p]: p
    // = 3, k = 1 puts prototype[515] in table[126].
    for (int p = 0; p < phases; ++p)
        for (int k = 0; k < taps; ++k)
            table[(size_t) (taps * p + (taps - 1 - k))] = prototype[(size_t) (phases * k + p)];
}

const WindowedSincInterpolator& WindowedSincInterpolator::getShared()
{
    static const WindowedSincInterpolator shared;
    return shared;
}
