#include "engine/effects/ReverbCore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/dsp/FastRandom.h"
#include "engine/dsp/NormalisedValue.h"

namespace MORVANTA
{
namespace
{
    constexpr double stageRatio = 0.9448743126826654;
    constexpr double twoPi = 6.283185307179586;

    // The FIFO's rings of 64 samples: a stretch of at most 32 wraps at most once.
    constexpr int ringSize = 2 * ReverbCore::blockLength;

    void copyIntoRing (float* ring, int position, const float* from, int count) noexcept
    {
        const int first = std::min (count, ringSize - position);
        std::memcpy (ring + position, from, sizeof (float) * (size_t) first);
        std::memcpy (ring, from + first, sizeof (float) * (size_t) (count - first));
    }

    void copyFromRing (float* to, const float* ring, int position, int count) noexcept
    {
        const int first = std::min (count, ringSize - position);
        std::memcpy (to, ring + position, sizeof (float) * (size_t) first);
        std::memcpy (to + first, ring, sizeof (float) * (size_t) (count - first));
    }

    // Whole-block checks without early exit or branches, so they run four samples at a time.
    bool sendIsFinite (const float* x) noexcept
    {
        std::uint32_t nonFinite = 0;
        for (int i = 0; i < ReverbCore::blockLength; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, x + i, sizeof (bits));
            nonFinite |= (std::uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
        }
        return nonFinite == 0;
    }

    bool isAudible (const float* x) noexcept
    {
        std::uint32_t loud = 0;
        for (int i = 0; i < ReverbCore::blockLength; ++i)
            loud |= (std::uint32_t) (std::abs (x[i]) > 2.0e-5f);
        return loud != 0;
    }

    // The settings' lengths. Each line's ring is sized for the longest of them, so these are
    // the one place that says how long a size or pre-delay setting makes a line.
    float earlyFrequencyFor (float sizeValue) noexcept { return 8.175799f * std::pow (2.0f, (1.0f - sizeValue) * 50.0f / 12.0f); }
    float lateExponentFor (float sizeValue) noexcept { return (1.0f - sizeValue) * 50.0f - 10.0f; }
    float lateFrequencyFor (float exponent) noexcept { return 8.175799f * std::pow (2.0f, exponent / 12.0f); }
    double feedbackLengthFor (double sampleRate, float exponent, double offset) noexcept
    {
        return sampleRate / (8.1757989156 * std::pow (2.0, ((double) exponent - offset) / 12.0));
    }
    float preDelaySecondsFor (float v) noexcept { return 0.3f * std::pow (v, 1.74f); }
    constexpr double feedbackLeftOffset = 8.234, feedbackRightOffset = 7.123;
    constexpr float deepestModulation = 0.1f;   // the modulation setting at 1

    /** The longest effective length, in seconds, of a line whose setting reaches `seconds`. */
    float withDeepestModulation (double seconds) noexcept { return (float) (seconds * (1.0 + deepestModulation)); }

    // Seeds of the lines' modulation generators come from a fixed sequence so renders repeat.
    void seedLine (ReverbDelayLine& line, FastRandom& seeds)
    {
        const auto a = (std::uint32_t) seeds.nextInt (3060) + 12345u;
        line.seed (a, (std::uint32_t) seeds.nextInt (3060) + 12345u);
    }
}

ReverbCore::ReverbCore (const float* eqGainTable, const float* inverseEqGainTable,
                        const float* filterCosineTable, const float* filterBandwidthTable)
{
    FastRandom seeds (562);
    // The longest settings: sizes and pre-delay at 1.
    const float longestPreDelay = withDeepestModulation (preDelaySecondsFor (1.0f));
    preDelayLeft = std::make_unique<ReverbDelayLine> (1000.0f, 0.0f, 0.0f, longestPreDelay);
    preDelayRight = std::make_unique<ReverbDelayLine> (1000.0f, 0.0f, 0.0f, longestPreDelay);
    const float longestExponent = lateExponentFor (1.0f);
    feedbackLeft = std::make_unique<ReverbDelayLine> (1000.0f, 0.0f, 0.0f,
        withDeepestModulation (feedbackLengthFor (1.0, longestExponent, feedbackLeftOffset)));
    feedbackRight = std::make_unique<ReverbDelayLine> (1000.0f, 0.0f, 0.0f,
        withDeepestModulation (feedbackLengthFor (1.0, longestExponent, feedbackRightOffset)));
    double longest = 1.0 / earlyFrequencyFor (1.0f);
    for (auto& stage : earlyStages)
    {
        stage = std::make_unique<ReverbDelayLine> (100.0f, 0.0f, 0.5f, withDeepestModulation (longest));
        longest *= stageRatio;
    }
    longest = 1.0 / lateFrequencyFor (longestExponent);
    for (auto& stage : lateStages)
    {
        stage = std::make_unique<ReverbDelayLine> (1000.0f, 0.0f, 0.5f, withDeepestModulation (longest));
        longest *= stageRatio;
    }
    forEachAllpass ([&seeds] (ReverbDelayLine& line) { seedLine (line, seeds); });

    equaliser.setTables (eqGainTable, inverseEqGainTable, filterCosineTable, filterBandwidthTable);

    prepare (512, 44100.0);
    setSize216 (0.5f);
    setValue217 (0.5f);
    setDamping218 (0.5f);
    setSize222 (0.5f);
    setValue223 (0.5f);
    setDamping224 (0.5f);
    setValue220 (0.5f);
    setPreDelay (0.5f);
    decayGain = 0.495f;
    publish (225, decayGain);
    setEarlyLateBalance (0.5f);
    smoothedBalance = balanceTarget;
}

template <typename Fn>
void ReverbCore::forEachAllpass (Fn&& fn)
{
    for (auto& stage : earlyStages)
        fn (*stage);
    for (auto& stage : lateStages)
        fn (*stage);
}

void ReverbCore::prepare (int blockSize, double requestedRate)
{
    buffer.setSize (blockSize);
    context.setSampleRate (requestedRate);    // ignores a rate that is not positive and finite
    const double sampleRate = context.sampleRate;

    for (float* block : { workLeft, workRight, feedbackIntoLeft, feedbackIntoRight, earlyLeft, earlyRight })
        std::fill (block, block + blockLength, 0.0f);
    std::fill (std::begin (ringLeft), std::end (ringLeft), 0.0f);
    std::fill (std::begin (ringRight), std::end (ringRight), 0.0f);
    earlyStateLeft = earlyStateRight = lateStateLeft = lateStateRight = 0.0f;   // the damping filters

    gateLeft.prepare (context);
    gateRight.prepare (context);
    balanceSmoothing = (float) context.timeConstantCoefficient (0.002);

    for (auto* line : { preDelayLeft.get(), preDelayRight.get(), feedbackLeft.get(), feedbackRight.get() })
        line->setSampleRate ((float) sampleRate);
    forEachAllpass ([sampleRate] (ReverbDelayLine& line) { line.setSampleRate ((float) sampleRate); });

    // Lengths jump to the new rate's values: gliding from the old rate's would read past a shrunk line.
    applyEarlySize (true);
    applyLateSize (true);
    applyPreDelay (true);

    setDamping218 (earlyDampingValue);
    setDamping224 (lateDampingValue);
    smoothedBalance = balanceTarget;
    equaliser.prepare (sampleRate);
}

void ReverbCore::reset() noexcept
{
    applyEarlySize (true);
    applyLateSize (true);
    applyPreDelay (true);
    for (auto* line : { preDelayLeft.get(), preDelayRight.get(), feedbackLeft.get(), feedbackRight.get() })
        line->clearReachable();
    forEachAllpass ([] (ReverbDelayLine& line) { line.clearReachable(); });

    // What is in flight outside the lines belongs to the old sound too.
    std::fill (std::begin (feedbackIntoLeft), std::end (feedbackIntoLeft), 0.0f);
    std::fill (std::begin (feedbackIntoRight), std::end (feedbackIntoRight), 0.0f);
    std::fill (std::begin (ringLeft), std::end (ringLeft), 0.0f);
    std::fill (std::begin (ringRight), std::end (ringRight), 0.0f);
    earlyStateLeft = earlyStateRight = lateStateLeft = lateStateRight = 0.0f;
}

void ReverbCore::applyEarlySize (bool immediate) noexcept
{
    earlyFrequency = earlyFrequencyFor (earlySizeValue);
    const float sr = context.sampleRateF;
    float length = sr / earlyFrequency;
    for (auto& stage : earlyStages)
    {
        if (immediate)
            stage->setLengthImmediate (length);
        else
            stage->setLength (length);
        length = (float) ((double) length * stageRatio);
    }
    publish (216, (float) ((double) (sr / earlyFrequency) * std::pow (stageRatio, 13.0) / sr));
}

void ReverbCore::applyLateSize (bool immediate) noexcept
{
    const double sr = context.sampleRate;
    const float x = lateExponentFor (lateSizeValue);
    const double feedbackLeftLength = feedbackLengthFor (sr, x, feedbackLeftOffset);
    const double feedbackRightLength = feedbackLengthFor (sr, x, feedbackRightOffset);
    lateFrequency = lateFrequencyFor (x);
    float length = context.sampleRateF / lateFrequency;
    publish (222, length / context.sampleRateF);

    auto set = [immediate] (ReverbDelayLine& line, float value)
    {
        if (immediate)
            line.setLengthImmediate (value);
        else
            line.setLength (value);
    };
    set (*feedbackLeft, (float) feedbackLeftLength);
    set (*feedbackRight, (float) feedbackRightLength);
    for (auto& stage : lateStages)
    {
        set (*stage, length);
        length = (float) ((double) length * stageRatio);
    }
}

void ReverbCore::applyPreDelay (bool immediate) noexcept
{
    const float seconds = preDelaySecondsFor (preDelayValue);
    preDelayLength = seconds * context.sampleRateF;
    for (auto* line : { preDelayLeft.get(), preDelayRight.get() })
    {
        if (immediate)
            line->setLengthImmediate (preDelayLength);
        else
            line->setLength (preDelayLength);
    }
    publish (219, seconds);
}

double ReverbCore::dampingFrequency (float v) noexcept
{
    return (0.0106747355 * std::exp (4.3651347 * (double) v) - 0.009674735) * 20000.0;
}

void ReverbCore::setSize216 (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    earlySizeValue = v;
    applyEarlySize (false);
}

void ReverbCore::setValue217 (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    for (auto& stage : earlyStages)
        stage->setAllpassGain (0.45f + 0.25f * v);
    publish (217, v);
}

void ReverbCore::setDamping218 (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    earlyDampingValue = v;
    const double f = dampingFrequency (v);
    earlyCoefficient = (float) std::exp (-twoPi * f / context.sampleRate);
    publish (218, (float) f);
}

void ReverbCore::setPreDelay (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    preDelayValue = v;
    applyPreDelay (false);
}

void ReverbCore::setValue220 (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    forEachAllpass ([v] (ReverbDelayLine& line) { line.setModulationDepth (deepestModulation * v); });
    feedbackLeft->setModulationDepth (deepestModulation * v);
    feedbackRight->setModulationDepth (deepestModulation * v);
    publish (220, v);
}

void ReverbCore::setEarlyLateBalance (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    balanceTarget = v;
    publish (221, v);
}

void ReverbCore::setSize222 (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    lateSizeValue = v;
    applyLateSize (false);
}

void ReverbCore::setValue223 (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    for (auto& stage : lateStages)
        stage->setAllpassGain (0.5f + 0.25f * v);
    publish (223, v);
}

void ReverbCore::setDamping224 (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    lateDampingValue = v;
    const double f = dampingFrequency (v);
    lateCoefficient = (float) std::exp (-twoPi * f / context.sampleRate);
    publish (224, (float) f);
}

void ReverbCore::setDecay225 (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    decayGain = 0.99f * v;
    publish (225, decayGain);
}

float ReverbCore::getDisplayValue (int id) const noexcept
{
    if (id < 216 || id > 225)
        return 0.0f;
    return displayValues[(size_t) (id - 216)].load (std::memory_order_relaxed);
}

void ReverbCore::process (int count) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    float* left = buffer.getLeft();
    float* right = buffer.getRight();
    count = std::min (count, buffer.getSize());

    int done = 0;
    while (done < count)
    {
        const int chunk = std::min (blockLength - fillCount, count - done);
        copyIntoRing (ringLeft, ringWrite, left + done, chunk);
        copyIntoRing (ringRight, ringWrite, right + done, chunk);
        ringWrite = (ringWrite + chunk) & (2 * blockLength - 1);
        fillCount += chunk;

        if (fillCount == blockLength)
        {
            fillCount = 0;
            processBlock (ringWrite == 0 ? blockLength : 0);
        }

        copyFromRing (left + done, ringLeft, ringRead, chunk);
        copyFromRing (right + done, ringRight, ringRead, chunk);
        ringRead = (ringRead + chunk) & (2 * blockLength - 1);
        done += chunk;
    }
}

void ReverbCore::processBlock (int ringOffset) noexcept
{
    float* outLeft = ringLeft + ringOffset;
    float* outRight = ringRight + ringOffset;

    if (! sendIsFinite (outLeft) || ! sendIsFinite (outRight))
    {
        // A non-finite send would stay in the loop for good: treat it as silence.
        for (int i = 0; i < blockLength; ++i)
        {
            outLeft[i] = std::isfinite (outLeft[i]) ? outLeft[i] : 0.0f;
            outRight[i] = std::isfinite (outRight[i]) ? outRight[i] : 0.0f;
        }
    }
    std::memcpy (workLeft, outLeft, sizeof (workLeft));
    std::memcpy (workRight, outRight, sizeof (workRight));
    if (isAudible (workLeft) || isAudible (workRight))
    {
        gateLeft.retrigger();
        gateRight.retrigger();
    }

    if (! gateLeft.isActive() || ! gateRight.isActive())
    {
        for (int i = 0; i < blockLength; ++i)
        {
            smoothedBalance = smoothTowards (smoothedBalance, balanceTarget, balanceSmoothing);
            outLeft[i] = outRight[i] = 0.0f;
            gateLeft.follow (0.0);
            gateRight.follow (0.0);
        }
        return;
    }

    preDelayLeft->processInPlace (workLeft, blockLength);
    preDelayRight->processInPlace (workRight, blockLength);

    const float aE = earlyCoefficient;
    for (int i = 0; i < blockLength; ++i)
    {
        const float l = 0.85f * workLeft[i] + 0.15f * workRight[i];
        const float r = 0.15f * workLeft[i] + 0.85f * workRight[i];
        earlyStateLeft = l - (l - earlyStateLeft) * aE + 1.0e-20f;
        earlyStateRight = r - (r - earlyStateRight) * aE + 1.0e-20f;
        workLeft[i] = earlyStateLeft;
        workRight[i] = earlyStateRight;
    }

    for (int s = 0; s < earlyStageCount; s += 2)
    {
        earlyStages[(size_t) s]->processAllpass (workLeft, blockLength);
        earlyStages[(size_t) s + 1]->processAllpass (workRight, blockLength);
    }

    const float aL = lateCoefficient;
    for (int i = 0; i < blockLength; ++i)
    {
        earlyLeft[i] = workLeft[i];
        earlyRight[i] = workRight[i];
        lateStateLeft = workLeft[i] - (workLeft[i] - lateStateLeft) * aL + 1.0e-20f;
        lateStateRight = workRight[i] - (workRight[i] - lateStateRight) * aL + 1.0e-20f;
        workLeft[i] = lateStateLeft + feedbackIntoLeft[i] * decayGain;
        workRight[i] = lateStateRight + feedbackIntoRight[i] * decayGain;
    }

    for (int s = 0; s < lateStageCount; s += 2)
    {
        lateStages[(size_t) s]->processAllpass (workLeft, blockLength);
        lateStages[(size_t) s + 1]->processAllpass (workRight, blockLength);
    }

    feedbackLeft->process (workLeft, feedbackIntoRight, blockLength);
    feedbackRight->process (workRight, feedbackIntoLeft, blockLength);

    float b = smoothedBalance;
    if (smoothTowards (b, balanceTarget, balanceSmoothing) == b)
    {
        // Settled: every step gives the same balance, and the loop runs four samples at a time.
        for (int i = 0; i < blockLength; ++i)
        {
            outLeft[i] = earlyLeft[i] + (workLeft[i] - earlyLeft[i]) * b;
            outRight[i] = earlyRight[i] + (workRight[i] - earlyRight[i]) * b;
        }
    }
    else
    {
        for (int i = 0; i < blockLength; ++i)
        {
            b = smoothTowards (b, balanceTarget, balanceSmoothing);
            outLeft[i] = earlyLeft[i] + (workLeft[i] - earlyLeft[i]) * b;
            outRight[i] = earlyRight[i] + (workRight[i] - earlyRight[i]) * b;
        }
        smoothedBalance = b;
    }

    if (equaliser.isEnabled())
        equaliser.processBlock (outLeft, outRight, blockLength);

    gateLeft.followBlock (outLeft, blockLength);
    gateRight.followBlock (outRight, blockLength);
}
}
