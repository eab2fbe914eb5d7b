#pragma once

#include <cstring>
#include <memory>

/** 32-tap, 512-phase Blackman-windowed sinc for reading delay lines at fractional positions.
    A read at position P sums the 32 samples ending at trunc(P); the sinc's centre falls on
    tap 16, so the result is delayed by 16 samples more than the position says. */
class WindowedSincInterpolator
{
public:
    static constexpr int taps = 32;
    static constexpr int phases = 512;
    static constexpr int prototypeSize = taps * phases;

    WindowedSincInterpolator();

    /** One shared, immutable instance (built on first use, never on the audio thread once an
        effect holding it exists). */
    static const WindowedSincInterpolator& getShared();

    const float* getPrototype() const noexcept { return prototype.get(); }
    /** Row p holds the 32 coefficients of phase p, taps in reverse order. */
    const float* getRow (int phase) const noexcept { return table.get() + taps * phase; }

    /** Interpolated value at `position` of a line whose samples are addressed directly:
        sums line[i - 31 .. i] with the row of the fractional part, i = trunc(position). */
    float read (const float* line, double position) const noexcept
    {
        const int i = (int) position;
        const int phase = (int) ((position - (double) i) * (double) phases);
        return dot (line + i - (taps - 1), getRow (phase));
    }

    static float dot (const float* x, const float* row) noexcept
    {
        // Four-lane vectors (the compiler's portable vector type): four partial sums of eight products.
        Float4 a = load (x) * load (row), b = load (x + 4) * load (row + 4);
        Float4 c = load (x + 8) * load (row + 8), d = load (x + 12) * load (row + 12);
        a += load (x + 16) * load (row + 16);
        b += load (x + 20) * load (row + 20);
        c += load (x + 24) * load (row + 24);
        d += load (x + 28) * load (row + 28);
        const Float4 s = (a + b) + (c + d);
        return (s[0] + s[1]) + (s[2] + s[3]);
    }

private:
    typedef float Float4 __attribute__ ((vector_size (16)));

    static Float4 load (const float* p) noexcept
    {
        Float4 v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    std::unique_ptr<float[]> prototype;
    std::unique_ptr<float[]> table;
};
