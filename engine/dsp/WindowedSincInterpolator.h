#pragma once

#include <cstring>
#include <memory>

#include "engine/dsp/Float4.h"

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

    /** Four-lane vectors (the compiler's portable vector type). */
    typedef float Vector4 __attribute__ ((vector_size (16)));

    /** A row with each coefficient in all four lanes, for four reads at once. */
    struct WideRow { Vector4 coefficients[taps]; };

    /** The row that read() takes at position (its fractional part), widened. */
    void widenRow (double position, WideRow& wide) const noexcept
    {
        const float* row = getRow ((int) ((position - (double) (int) position) * (double) phases));
        for (int j = 0; j < taps; ++j)
            wide.coefficients[j] = Vector4 { row[j], row[j], row[j], row[j] };
    }

    /** Four reads at position, position + 1, + 2 and + 3, bit for bit as four calls of read(),
        given the row widened for a position with the same fractional part. */
    static void readFour (const float* line, double position, const WideRow& row, float* out) noexcept
    {
        dotFour (line + (int) position - (taps - 1), row, out);
    }

    /** dot() of the four windows starting at x, x + 1, x + 2 and x + 3: the same products summed
        in the same order, with the four outputs side by side instead of the taps. */
    static void dotFour (const float* x, const WideRow& row, float* out) noexcept
    {
        auto p = [x, &row] (int j) { return load (x + j) * row.coefficients[j]; };
        Vector4 s[4];
        for (int m = 0; m < 4; ++m)
            s[m] = ((p (m) + p (16 + m)) + (p (4 + m) + p (20 + m))) + ((p (8 + m) + p (24 + m)) + (p (12 + m) + p (28 + m)));
        const Vector4 sum = (s[0] + s[1]) + (s[2] + s[3]);
        std::memcpy (out, &sum, sizeof (sum));
    }

   #if PLIX_HAS_SSE2
    /** Eight reads at position .. position + 7, bit for bit as read(); only where cpuHasAvx2(). */
    void readEight (const float* line, double position, float* out) const noexcept;
   #endif

    static float dot (const float* x, const float* row) noexcept
    {
        // Four partial sums of eight products.
        Vector4 a = load (x) * load (row), b = load (x + 4) * load (row + 4);
        Vector4 c = load (x + 8) * load (row + 8), d = load (x + 12) * load (row + 12);
        a += load (x + 16) * load (row + 16);
        b += load (x + 20) * load (row + 20);
        c += load (x + 24) * load (row + 24);
        d += load (x + 28) * load (row + 28);
        const Vector4 s = (a + b) + (c + d);
        return (s[0] + s[1]) + (s[2] + s[3]);
    }

private:
    static Vector4 load (const float* p) noexcept
    {
        Vector4 v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    std::unique_ptr<float[]> prototype;
    std::unique_ptr<float[]> table;
};
