#pragma once

/** The three-section equaliser of the effect return strips: high shelf at 8000 Hz, peak
    (100 Hz to 10 kHz), low shelf at 100 Hz, each -24..+24 dB, read from the core's shared
    EQ gain, inverse EQ gain, filter cosine and filter bandwidth tables.
    Coefficients are derived lazily on the next sample after a setter or prepare, so the
    rate-dependent tables may be rebuilt after this block was prepared. */
class ReturnEqualiser
{
public:
    static constexpr int tableSize = 32768;

    void setTables (const float* eqGain, const float* inverseEqGain,
                    const float* cosineTerm, const float* bandwidthTerm) noexcept;
    bool hasTables() const noexcept { return eqGainTable != nullptr; }
    const float* getCosineTermTable() const noexcept { return cosineTermTable; }

    void prepare (double sampleRate) noexcept;

    /** Turning the equaliser on clears its histories. Without tables it stays off. */
    void setEnabled (bool shouldBeOn) noexcept;
    bool isEnabled() const noexcept { return enabled; }

    void setLowShelfGain (float v) noexcept { lowShelfValue = v; dirty = true; }
    void setMidGain (float v) noexcept { midGainValue = v; dirty = true; }
    /** Stores v / (10 - 9 v), which the tables turn into 100 + 9900 x Hz. */
    void setMidFrequency (float v) noexcept;
    void setHighShelfGain (float v) noexcept { highShelfValue = v; dirty = true; }


    float getLowShelfGain() const noexcept { return lowShelfValue; }
    float getMidGain() const noexcept { return midGainValue; }
    float getMidFrequencyValue() const noexcept { return midFrequencyValue; }
    float getHighShelfGain() const noexcept { return highShelfValue; }
    void clear() noexcept;

    /** Filters one stereo sample in place; call only while enabled. */
    void processSample (float& left, float& right) noexcept
    {
        if (dirty)
            updateCoefficients();
        left = (float) processSide (histories[0], (double) left);
        right = (float) processSide (histories[1], (double) right);
    }

    void processBlock (float* left, float* right, int count) noexcept;

    /** Table index of a normalised value: truncated, clamped to the table. */
    static int tableIndex (float v) noexcept;

private:
    struct Section { double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0; };
    struct History { double x1 = 0, x2 = 0, y1 = 0, y2 = 0; };

    static double run (const Section& s, History& h, double x) noexcept
    {
        const double y = s.b0 * x + s.b1 * h.x1 + s.b2 * h.x2 - s.a1 * h.y1 - s.a2 * h.y2 + 1.0e-20;
        h.x2 = h.x1; h.x1 = x;
        h.y2 = h.y1; h.y1 = y;
        return y;
    }

    double processSide (History* h, double x) noexcept
    {
        return run (sections[2], h[2], run (sections[1], h[1], run (sections[0], h[0], x)));
    }

    void updateCoefficients() noexcept;

    const float* eqGainTable = nullptr;
    const float* inverseEqGainTable = nullptr;
    const float* cosineTermTable = nullptr;
    const float* bandwidthTermTable = nullptr;

    bool enabled = false;
    bool dirty = true;
    float highShelfValue = 0.0f, midGainValue = 0.0f, midFrequencyValue = 0.0f, lowShelfValue = 0.0f;
    double sinHigh = 0.0, cosHigh = 1.0, sinLow = 0.0, cosLow = 1.0;

    Section sections[3];        // high shelf, peak, low shelf
    History histories[2][3];    // per side, per section
};
