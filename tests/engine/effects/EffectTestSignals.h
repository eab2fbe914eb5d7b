#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Signals and measurements shared by the insert-effect tests.
namespace effecttest
{
    constexpr double twoPi = 6.283185307179586;

    inline std::vector<float> sine (double frequency, double sampleRate, int count, double amplitude = 1.0)
    {
        std::vector<float> s ((size_t) count);
        for (int i = 0; i < count; ++i)
            s[(size_t) i] = (float) (amplitude * std::sin (twoPi * frequency * i / sampleRate));
        return s;
    }

    /** Amplitude of the frequency component of x[from..end), by correlation over whole samples. */
    inline double amplitudeAt (const std::vector<float>& x, double frequency, double sampleRate, int from)
    {
        double re = 0.0, im = 0.0;
        const int n = (int) x.size() - from;
        for (int i = from; i < (int) x.size(); ++i)
        {
            re += x[(size_t) i] * std::cos (twoPi * frequency * i / sampleRate);
            im += x[(size_t) i] * std::sin (twoPi * frequency * i / sampleRate);
        }
        return 2.0 * std::sqrt (re * re + im * im) / n;
    }

    inline double toDb (double gain) { return 20.0 * std::log10 (gain); }

    /** A small deterministic white-noise source in -1..1. */
    struct Noise
    {
        uint32_t state = 22222u;
        float next() noexcept
        {
            state = state * 1664525u + 1013904223u;
            return (float) ((double) state / 2147483648.0 - 1.0);
        }
    };

    /** Runs a block's process over x (both sides the same unless given) in blocks of blockSize. */
    template <typename Effect>
    void run (Effect& effect, std::vector<float>& left, std::vector<float>& right, int blockSize = 256)
    {
        const int count = (int) left.size();
        for (int i = 0; i < count; i += blockSize)
        {
            const int n = count - i < blockSize ? count - i : blockSize;
            effect.process (left.data() + i, right.data() + i, n);
        }
    }
}
