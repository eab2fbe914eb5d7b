#pragma once

#include <cmath>

/** First-order high-pass far below hearing: y[n] = x[n] - x[n-1] + p y[n-1], with the
    pole p set from a corner in Hz so the corner holds at every rate. It takes away a
    constant offset and leaves anything from 20 Hz up practically untouched. */
class DcBlocker
{
public:
    void prepare (double sampleRate, double cornerHz) noexcept
    {
        pole = (float) std::exp (-2.0 * 3.141592653589793 * cornerHz / sampleRate);
    }

    float process (float x) noexcept
    {
        float y = x - previousInput + pole * previousOutput;
        // A decayed output goes to exact zero rather than through the denormals.
        if (std::abs (y) < 1.0e-15f)
            y = 0.0f;
        previousInput = x;
        previousOutput = y;
        return y;
    }

private:
    float pole = 0.0f;
    float previousInput = 0.0f, previousOutput = 0.0f;
};
