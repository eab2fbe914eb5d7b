#pragma once

#include <memory>
#include <vector>

#include "engine/dsp/ActivityGate.h"
#include "engine/dsp/Float4.h"
#include "engine/dsp/ReturnEqualiser.h"
#include "engine/dsp/SampleBuffer.h"
#include "engine/dsp/SampleRateContext.h"
#include "engine/dsp/WindowedSincInterpolator.h"
#include "engine/dsp/ZeroedFloats.h"

/** FX2, the global delay: a stereo echo with free or tempo-synced times, a filter inside the
    feedback loop, an extra offset on the left output and the return equaliser. Lines are read
    through the windowed-sinc interpolator, so an echo sounds 16 samples after its set length. */
class DelayEffect
{
public:
    static constexpr int lineSize = 192000;
    /** Longest length: the 32-sample read window must stay inside the line. */
    static constexpr double maxLength = 191968.0;

    DelayEffect (const float* eqGainTable, const float* inverseEqGainTable,
                 const float* filterCosineTable, const float* filterBandwidthTable);

    void prepare (int blockSize, double sampleRate);
    /** Silences lines and filter; lengths, offset and feedback jump to their settings. */
    void reset() noexcept;
    void process (int count) noexcept;

    void setStereoOffset (float v) noexcept;
    void setFeedback (float v) noexcept;
    void setTime (float v) noexcept;
    void setSync (bool on) noexcept;
    void setFilterFrequency (float v) noexcept;
    void setFilterAmount (float v) noexcept;
    void setOption234 (int type) noexcept;
    void setLeftScale (int choice) noexcept;
    void setLeftNominator (int n) noexcept;
    void setLeftDenominator (int n) noexcept;
    void setRightScale (int choice) noexcept;
    void setRightNominator (int n) noexcept;
    void setRightDenominator (int n) noexcept;
    void setRightLinked (bool on) noexcept;
    /** The return equaliser's tables (the engine's, moved when the engine's tables move). */
    void setReturnEqTables (const float* eqGainTable, const float* inverseEqGainTable,
                            const float* filterCosineTable, const float* filterBandwidthTable) noexcept
    {
        equaliser.setTables (eqGainTable, inverseEqGainTable, filterCosineTable, filterBandwidthTable);
    }
    void setReturnEqEnabled (bool on) noexcept { equaliser.setEnabled (on); }
    void setReturnEqGain203 (float v) noexcept { equaliser.setLowShelfGain (v); }
    void setReturnEqGain204 (float v) noexcept { equaliser.setMidGain (v); }
    void setReturnEqMidFrequency (float v) noexcept { equaliser.setMidFrequency (v); }
    void setReturnEqGain206 (float v) noexcept { equaliser.setHighShelfGain (v); }

    void setTempo (double beatsPerMinute) noexcept;
    void recalculateTimes() noexcept;

    StereoSampleBuffer& getBuffer() noexcept { return buffer; }
    float getLeftLengthTarget() const noexcept { return leftLengthTarget; }
    float getRightLengthTarget() const noexcept { return rightLengthTarget; }
    float getOffsetTarget() const noexcept { return offsetTarget; }
    /** Filter frequency in Hz after the limit to 0.45 x the sample rate. */
    double getEffectiveFilterFrequency() const noexcept;

    // Stored settings, as the dispatcher set them.
    float getStereoOffsetValue() const noexcept { return stereoOffsetValue; }
    float getFeedbackValue() const noexcept { return feedbackValue; }
    float getTimeValue() const noexcept { return timeValue; }
    bool isSynced() const noexcept { return sync; }
    float getFilterIndex() const noexcept { return filterIndex; }
    float getFilterQ() const noexcept { return filterQ; }
    int getFilterType() const noexcept { return filterType; }
    double getScale (int side) const noexcept { return side == 0 ? leftScale : rightScale; }
    int getNumerator (int side) const noexcept { return side == 0 ? leftNumerator : rightNumerator; }
    int getDenominator (int side) const noexcept { return side == 0 ? leftDenominator : rightDenominator; }
    bool isRightLinked() const noexcept { return rightLinked; }
    const ReturnEqualiser& getReturnEqualiser() const noexcept { return equaliser; }

private:
    static double scaleFor (int choice, double current) noexcept;
    /** Offset, lengths and feedback jump to their targets. */
    void settle() noexcept;
    void updateFilter() noexcept;

    /** The filter in the feedback loop, direct form I, both sides at once: left and right in
        the first two lanes, each lane computed as the one-sided filter would. */
    struct FeedbackFilter
    {
        Float4 b0, b1, b2, a1, a2;
        Float4 u1, u2, y1, y2;

        Float4 process (Float4 u) noexcept
        {
            const Float4 y = b0 * u + b1 * u1 + b2 * u2 - a1 * y1 - a2 * y2 + Float4::broadcast (1.0e-20f);
            u2 = u1; u1 = u;
            y2 = y1; y1 = y;
            return y;
        }
    };

    double tempo = 120.0;
    double leftScale = 1.0;
    int leftNumerator = 1, leftDenominator = 1;
    double rightScale = 1.0;
    int rightNumerator = 1, rightDenominator = 1;
    bool sync = false;
    bool rightLinked = false;
    float stereoOffsetValue = 0.0f, feedbackValue = 0.5f, timeValue = 0.1f;

    SampleRateContext context;
    const WindowedSincInterpolator& interpolator;
    /** Sine and cosine of pi i / rate for the feedback filter: shared by every instance. */
    struct FilterTables { std::vector<float> sine, cosine; };
    static FilterTables buildFilterTables (double sampleRate);
    const float* filterSine = nullptr;
    const float* filterCosine = nullptr;
    ZeroedFloats leftLine, rightLine, offsetLine;
    bool linesWritten = false;   ///< false while the lines hold only zeros (nothing to clear)
    bool linesWarm = false;      ///< every page of the lines written by this program since they were mapped
    int writeIndex = 0;

    float smoothedOffset = 0.0f, smoothedLeftLength = 0.0f, smoothedRightLength = 0.0f, smoothedFeedback = 0.0f;
    float offsetTarget = 0.0f, leftLengthTarget = 0.0f, rightLengthTarget = 0.0f, feedbackTarget = 0.45f;
    float lengthSmoothing = 0.0001f;   ///< one-pole glide of the line lengths, converted to the rate
    /** Longest length a read may use (less after a partial clear, until the lines refill). */
    float readLimit = (float) maxLength, offsetReadLimit = (float) maxLength;
    ActivityGate gateLeft, gateRight;
    float lastLeft = 0.0f, lastRight = 0.0f;

    float historyLeft[4] {}, historyRight[4] {};
    float filterIndex = 3000.0f;
    float filterQ = 0.1f;
    int filterType = 0;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    ReturnEqualiser equaliser;
    StereoSampleBuffer buffer;
};
