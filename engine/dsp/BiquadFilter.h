#pragma once

/** The engine's general second-order section (cookbook low-pass, high-pass, band-pass with
    0 dB peak, notch), in double precision. */
class BiquadFilter
{
public:
    enum Type : unsigned int { lowPass = 0, highPass = 1, bandPass = 2, notch = 3 };

    BiquadFilter() noexcept = default;
    virtual ~BiquadFilter() = default;

    /** Stores type, frequency, rate and Q, computes the coefficients and clears the history. */
    void setup (unsigned int filterType, float frequencyHz, double newSampleRate, float q) noexcept;

    /** A type above 3 keeps the previous coefficients. */
    void calculateCoefficients (float frequencyHz, float q) noexcept;

    double processSample (double x) noexcept
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2 + 1.0e-20;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        lastOutput = y;
        return y;
    }

    virtual void reset() noexcept;

    unsigned int getType() const noexcept { return type; }
    float getFrequency() const noexcept { return frequency; }
    float getQ() const noexcept { return qValue; }

    /** The normalised coefficients b0, b1, b2, a1, a2 (a0 = 1). */
    void getCoefficients (double& outB0, double& outB1, double& outB2, double& outA1, double& outA2) const noexcept
    {
        outB0 = b0; outB1 = b1; outB2 = b2; outA1 = a1; outA2 = a2;
    }

private:
    unsigned int type = lowPass;
    double sampleRate = 44100.0;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double w0 = 0.0, sinW0 = 0.0, cosW0 = 0.0, alpha = 0.0;
    double rawA0 = 1.0, rawA1 = 0.0, rawA2 = 0.0, rawB0 = 0.0, rawB1 = 0.0, rawB2 = 0.0;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0, lastOutput = 0.0;
    float frequency = 0.0f, qValue = 0.0f;
};
