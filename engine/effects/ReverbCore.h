#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "engine/dsp/ActivityGate.h"
#include "engine/dsp/ReturnEqualiser.h"
#include "engine/dsp/SampleBuffer.h"
#include "engine/dsp/SampleRateContext.h"
#include "engine/dsp/Smoother.h"
#include "engine/effects/ReverbDelayLine.h"

namespace MORVANTA
{
/** FX1, the global reverb: per side a pre-delay, six modulated allpass stages (early), eight
    more (late) and a feedback delay into the other side's late path, with damping, an
    early/late balance and the return equaliser. Lines run on whole 32-sample blocks behind a
    32-sample FIFO, so the output lags the input by 32 samples. */
class ReverbCore
{
public:
    static constexpr int blockLength = 32;
    static constexpr int earlyStageCount = 12;
    static constexpr int lateStageCount = 16;

    ReverbCore (const float* eqGainTable, const float* inverseEqGainTable,
                const float* filterCosineTable, const float* filterBandwidthTable);
    virtual ~ReverbCore() = default;

    virtual void prepare (int blockSize, double sampleRate);
    /** Silences the lines, the FIFO and the loop; lengths jump to their settings. */
    void reset() noexcept;
    /** Processes the send buffer in place; count is at most the prepared block size. */
    void process (int count) noexcept;

    void setSize216 (float v) noexcept;
    void setValue217 (float v) noexcept;
    void setDamping218 (float v) noexcept;
    void setPreDelay (float v) noexcept;
    void setValue220 (float v) noexcept;
    void setEarlyLateBalance (float v) noexcept;
    void setSize222 (float v) noexcept;
    void setValue223 (float v) noexcept;
    void setDamping224 (float v) noexcept;
    void setDecay225 (float v) noexcept;
    /** The return equaliser's tables (the engine's, moved when the engine's tables move). */
    void setReturnEqTables (const float* eqGainTable, const float* inverseEqGainTable,
                            const float* filterCosineTable, const float* filterBandwidthTable) noexcept
    {
        equaliser.setTables (eqGainTable, inverseEqGainTable, filterCosineTable, filterBandwidthTable);
    }
    void setReturnEqEnabled (bool on) noexcept { equaliser.setEnabled (on); }
    void setReturnEqGain196 (float v) noexcept { equaliser.setLowShelfGain (v); }
    void setReturnEqGain197 (float v) noexcept { equaliser.setMidGain (v); }
    void setReturnEqMidFrequency (float v) noexcept { equaliser.setMidFrequency (v); }
    void setReturnEqGain199 (float v) noexcept { equaliser.setHighShelfGain (v); }

    /** The value the parameter text shows for ids 216..225 (sizes and pre-delay in seconds,
        damping in Hz, others as stored); safe to read from any thread. */
    float getDisplayValue (int id) const noexcept;

    StereoSampleBuffer& getBuffer() noexcept { return buffer; }

    /** Mapping of the damping parameters to Hz (20 Hz at 0, 1700 Hz at 0.5, 16600 Hz at 1). */
    static double dampingFrequency (float v) noexcept;

    // Read-only views for tests and the processor.
    const ReverbDelayLine& getEarlyStage (int i) const noexcept { return *earlyStages[(size_t) i]; }
    const ReverbDelayLine& getLateStage (int i) const noexcept { return *lateStages[(size_t) i]; }
    const ReverbDelayLine& getFeedbackDelay (int side) const noexcept { return side == 0 ? *feedbackLeft : *feedbackRight; }
    const ReverbDelayLine& getPreDelay (int side) const noexcept { return side == 0 ? *preDelayLeft : *preDelayRight; }
    float getEarlyDampingCoefficient() const noexcept { return earlyCoefficient; }
    float getEarlySizeValue() const noexcept { return earlySizeValue; }
    float getLateSizeValue() const noexcept { return lateSizeValue; }
    float getPreDelayValue() const noexcept { return preDelayValue; }
    const ReturnEqualiser& getReturnEqualiser() const noexcept { return equaliser; }
    float getLateDampingCoefficient() const noexcept { return lateCoefficient; }

private:
    void processBlock (int ringOffset) noexcept;
    void applyEarlySize (bool immediate) noexcept;
    void applyLateSize (bool immediate) noexcept;
    void applyPreDelay (bool immediate) noexcept;
    void publish (int id, float value) noexcept { displayValues[(size_t) (id - 216)].store (value, std::memory_order_relaxed); }
    template <typename Fn> void forEachAllpass (Fn&& fn);

    SampleRateContext context;

    float workLeft[blockLength] {}, workRight[blockLength] {};
    float feedbackIntoLeft[blockLength] {}, feedbackIntoRight[blockLength] {};
    float earlyLeft[blockLength] {}, earlyRight[blockLength] {};

    float ringLeft[2 * blockLength] {}, ringRight[2 * blockLength] {};
    int ringRead = 0, ringWrite = blockLength, fillCount = 0;

    float earlyFrequency = 0.0f, lateFrequency = 0.0f, preDelayLength = 1.0f;
    std::array<std::atomic<float>, 10> displayValues {};
    float earlySizeValue = 0.5f, lateSizeValue = 0.5f, preDelayValue = 0.5f;
    float earlyDampingValue = 0.5f, lateDampingValue = 0.5f;
    float smoothedBalance = 0.5f;

    std::unique_ptr<ReverbDelayLine> preDelayLeft, preDelayRight, feedbackLeft, feedbackRight;
    std::array<std::unique_ptr<ReverbDelayLine>, earlyStageCount> earlyStages;
    std::array<std::unique_ptr<ReverbDelayLine>, lateStageCount> lateStages;

    float decayGain = 0.495f;
    ActivityGate gateLeft, gateRight;
    float balanceTarget = 0.5f;
    float earlyStateLeft = 0.0f, earlyStateRight = 0.0f, earlyCoefficient = 0.0f;
    float lateStateLeft = 0.0f, lateStateRight = 0.0f, lateCoefficient = 0.0f;
    float balanceSmoothing = 0.002f;

    ReturnEqualiser equaliser;
    StereoSampleBuffer buffer;
};
}
