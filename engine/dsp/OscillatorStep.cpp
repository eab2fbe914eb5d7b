#include "engine/dsp/OscillatorStep.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
    using Complex = std::complex<double>;
    constexpr double pi = 3.1415926535897932384626433832795;

    // The step is designed at 64 points per sample and then interpolated to 1024:
    // it is band-limited to half a cycle per sample, so a cubic is exact to ~1e-8,
    // and the design's transforms stay small enough for start-up.
    constexpr int designOversampling = 64;
    constexpr int designLength = 2 * OscillatorStep::zeroCrossings * designOversampling + 1;
    constexpr double cutoff = 0.8;           // of the output Nyquist frequency
    constexpr double kaiserBeta = 16.0;
    constexpr double spectrumFloor = 1.0e-10; // relative to the peak, keeps the log finite

    /** In-place radix-2 FFT; size must be a power of two. */
    void fft (std::vector<Complex>& data, bool inverse)
    {
        const size_t n = data.size();

        for (size_t i = 1, j = 0; i < n; ++i)
        {
            size_t bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (data[i], data[j]);
        }

        // Twiddles computed directly: no rounding error builds up across the stages.
        std::vector<Complex> twiddles (n / 2);
        for (size_t k = 0; k < n / 2; ++k)
            twiddles[k] = std::polar (1.0, (inverse ? 2.0 : -2.0) * pi * (double) k / (double) n);

        for (size_t length = 2; length <= n; length <<= 1)
        {
            const size_t half = length / 2;
            const size_t stride = n / length;
            for (size_t start = 0; start < n; start += length)
            {
                for (size_t k = 0; k < half; ++k)
                {
                    const Complex u = data[start + k];
                    const Complex v = data[start + k + half] * twiddles[k * stride];
                    data[start + k] = u + v;
                    data[start + k + half] = u - v;
                }
            }
        }

        if (inverse)
            for (auto& x : data)
                x /= (double) n;
    }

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

        size_t size = 1;
        while (size < (size_t) n * 2)   // padding keeps cepstral aliasing down
            size <<= 1;

        std::vector<Complex> spectrum (size);
        const double windowNorm = besselI0 (kaiserBeta);
        for (int i = 0; i < n; ++i)
        {
            const double t = 2.0 * i / (n - 1) - 1.0;
            const double x = cutoff * t * zc;
            const double sinc = x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
            const double window = besselI0 (kaiserBeta * std::sqrt (std::max (0.0, 1.0 - t * t))) / windowNorm;
            spectrum[(size_t) i] = sinc * window;
        }

        // Real cepstrum of the impulse, folded onto its causal half: the minimum-phase twin.
        fft (spectrum, false);
        double peak = 0.0;
        for (auto& x : spectrum)
            peak = std::max (peak, std::abs (x));
        for (auto& x : spectrum)
            x = std::log (std::max (std::abs (x), peak * spectrumFloor));
        fft (spectrum, true);

        spectrum[0] = spectrum[0].real();
        for (size_t i = 1; i < size / 2; ++i)
            spectrum[i] = 2.0 * spectrum[i].real();
        spectrum[size / 2] = spectrum[size / 2].real();
        std::fill (spectrum.begin() + (std::ptrdiff_t) (size / 2 + 1), spectrum.end(), Complex());

        fft (spectrum, false);
        for (auto& x : spectrum)
            x = std::exp (x);
        fft (spectrum, true);

        std::vector<double> step ((size_t) n);
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            step[(size_t) i] = (sum += spectrum[(size_t) i].real());
        for (auto& s : step)
            s /= sum;
        step.back() = 1.0;
        return step;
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
