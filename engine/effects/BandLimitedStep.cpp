#include "engine/effects/BandLimitedStep.h"

#include <cmath>
#include <complex>
#include <vector>

namespace
{
    using Complex = std::complex<double>;

    // In-place radix-2 FFT; inverse when sign is +1 (unscaled).
    void fft (std::vector<Complex>& x, int sign)
    {
        const size_t n = x.size();
        for (size_t i = 1, j = 0; i < n; ++i)
        {
            size_t bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (x[i], x[j]);
        }
        for (size_t len = 2; len <= n; len <<= 1)
        {
            const double angle = sign * 2.0 * M_PI / (double) len;
            const Complex step (std::cos (angle), std::sin (angle));
            for (size_t i = 0; i < n; i += len)
            {
                Complex w (1.0, 0.0);
                for (size_t k = 0; k < len / 2; ++k)
                {
                    const Complex a = x[i + k], b = x[i + k + len / 2] * w;
                    x[i + k] = a + b;
                    x[i + k + len / 2] = a - b;
                    w *= step;
                }
            }
        }
    }

    constexpr int impulseLength = 4224;   // 33 samples at 128-fold resolution
    constexpr int fftSize = 1 << 16;      // room against cepstral time aliasing

    std::vector<double> buildResidual()
    {
        // Linear-phase prototype: Blackman-windowed sinc, cut just below the output Nyquist.
        constexpr double cutoff = 0.9;    // of Nyquist
        std::vector<Complex> x ((size_t) fftSize);
        for (int n = 0; n < impulseLength; ++n)
        {
            const double t = (n - 0.5 * (impulseLength - 1)) / BandLimitedStep::oversampling;
            const double sinc = t == 0.0 ? 1.0 : std::sin (M_PI * cutoff * t) / (M_PI * cutoff * t);
            const double window = 0.42 - 0.5 * std::cos (2.0 * M_PI * n / (impulseLength - 1))
                                  + 0.08 * std::cos (4.0 * M_PI * n / (impulseLength - 1));
            x[(size_t) n] = sinc * window;
        }

        // Minimum phase by the real cepstrum: log magnitude, fold the anti-causal part forward.
        fft (x, -1);
        for (auto& v : x)
            v = std::log (std::max (std::abs (v), 1.0e-9));
        fft (x, 1);
        for (auto& v : x)
            v = v.real() / fftSize;
        for (int n = 1; n < fftSize / 2; ++n)
        {
            x[(size_t) n] *= 2.0;
            x[(size_t) (fftSize - n)] = 0.0;
        }
        fft (x, -1);
        for (auto& v : x)
            v = std::exp (v);
        fft (x, 1);

        // Integrate to a step, normalise its end to 1 and taper the last sample of the
        // residual to exactly 0.
        std::vector<double> step ((size_t) impulseLength);
        double sum = 0.0;
        for (int n = 0; n < impulseLength; ++n)
            step[(size_t) n] = sum += x[(size_t) n].real() / fftSize;

        std::vector<double> residual ((size_t) BandLimitedStep::size, 0.0);
        const int taperStart = impulseLength - 1 - BandLimitedStep::oversampling;
        for (int n = 0; n < impulseLength - 1; ++n)
        {
            double r = step[(size_t) n] / sum - 1.0;
            if (n > taperStart)
                r *= 0.5 + 0.5 * std::cos (M_PI * (n - taperStart) / (double) BandLimitedStep::oversampling);
            residual[(size_t) n] = r;
        }
        return residual;
    }
}

const double* BandLimitedStep::residual()
{
    static const std::vector<double> table = buildResidual();
    return table.data();
}
