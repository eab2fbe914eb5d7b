#include "engine/dsp/MinimumPhaseStep.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
    using Complex = std::complex<double>;
    constexpr double pi = 3.1415926535897932384626433832795;

    /** In-place radix-2 transform of one power-of-two size over split real and imaginary
        parts (so the butterflies vectorise); the inverse is scaled by 1/size. */
    class Transform
    {
    public:
        explicit Transform (size_t size) : n (size), cosines (size), sines (size)
        {
            // Computed directly, not by recurrence: no rounding error builds up across a stage.
            std::vector<Complex> twiddles (n / 2);
            for (size_t k = 0; k < n / 2; ++k)
                twiddles[k] = std::polar (1.0, -2.0 * pi * (double) k / (double) n);

            // Each stage's twiddles stored together, the stage of half-length h at h - 1.
            for (size_t half = 1; half < n; half <<= 1)
            {
                const size_t stride = n / (2 * half);
                for (size_t k = 0; k < half; ++k)
                {
                    cosines[half - 1 + k] = twiddles[k * stride].real();
                    sines[half - 1 + k] = twiddles[k * stride].imag();
                }
            }
        }

        void forward (std::vector<double>& re, std::vector<double>& im) const { run<false> (re.data(), im.data()); }

        void inverse (std::vector<double>& re, std::vector<double>& im) const
        {
            run<true> (re.data(), im.data());
            for (size_t i = 0; i < n; ++i)
            {
                re[i] /= (double) n;
                im[i] /= (double) n;
            }
        }

    private:
        template <bool conjugate>
        void run (double* re, double* im) const
        {
            for (size_t i = 1, j = 0; i < n; ++i)
            {
                size_t bit = n >> 1;
                for (; (j & bit) != 0; bit >>= 1)
                    j ^= bit;
                j ^= bit;
                if (i < j)
                {
                    std::swap (re[i], re[j]);
                    std::swap (im[i], im[j]);
                }
            }

            // The product written out: for finite values the same bits as std::complex gives,
            // without its checks for infinities, and the loop vectorises.
            for (size_t half = 1; half < n; half <<= 1)
            {
                const double* c = cosines.data() + half - 1;
                const double* s = sines.data() + half - 1;
                for (size_t start = 0; start < n; start += 2 * half)
                {
                    double* __restrict ur = re + start;
                    double* __restrict ui = im + start;
                    double* __restrict lr = ur + half;
                    double* __restrict li = ui + half;
                    for (size_t k = 0; k < half; ++k)
                    {
                        const double sk = conjugate ? -s[k] : s[k];
                        const double vr = lr[k] * c[k] - li[k] * sk;
                        const double vi = lr[k] * sk + li[k] * c[k];
                        lr[k] = ur[k] - vr;
                        li[k] = ui[k] - vi;
                        ur[k] += vr;
                        ui[k] += vi;
                    }
                }
            }
        }

        size_t n;
        std::vector<double> cosines, sines;
    };
}

std::vector<double> MinimumPhaseStep::fromImpulse (const std::vector<double>& impulse, size_t transformSize,
                                                   MagnitudeFloor floor)
{
    const size_t n = transformSize;
    const size_t length = impulse.size();
    if (length == 0 || n < 2 * length || (n & (n - 1)) != 0)
        return {};

    const Transform transform (n);
    std::vector<double> re (n, 0.0), im (n, 0.0);
    std::copy (impulse.begin(), impulse.end(), re.begin());

    // Real cepstrum: the inverse transform of the log magnitude spectrum.
    transform.forward (re, im);
    double peak = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        re[i] = std::abs (Complex (re[i], im[i]));
        peak = std::max (peak, re[i]);
    }
    const double limit = std::max (floor.absolute, floor.relative * peak);
    for (size_t i = 0; i < n; ++i)
    {
        re[i] = std::log (std::max (re[i], limit));
        im[i] = 0.0;
    }
    transform.inverse (re, im);

    // Folded onto its causal half, the cepstrum is that of the minimum-phase twin.
    for (size_t i = 1; i < n / 2; ++i)
        re[i] *= 2.0;
    std::fill (re.begin() + (std::ptrdiff_t) (n / 2 + 1), re.end(), 0.0);
    std::fill (im.begin(), im.end(), 0.0);

    transform.forward (re, im);
    for (size_t i = 0; i < n; ++i)
    {
        const Complex e = std::exp (Complex (re[i], im[i]));
        re[i] = e.real();
        im[i] = e.imag();
    }
    transform.inverse (re, im);

    std::vector<double> step (length);
    double sum = 0.0;
    for (size_t i = 0; i < length; ++i)
        step[i] = (sum += re[i]);
    for (auto& s : step)
        s /= sum;
    step.back() = 1.0;
    return step;
}
