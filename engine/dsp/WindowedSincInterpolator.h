#pragma once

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
        // Four partial sums of eight products each.
        float acc[8] = {};
        for (int block = 0; block < taps; block += 8)
            for (int lane = 0; lane < 8; ++lane)
                acc[lane] += x[block + lane] * row[block + lane];
        return ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
    }

private:
    std::unique_ptr<float[]> prototype;
    std::unique_ptr<float[]> table;
};
