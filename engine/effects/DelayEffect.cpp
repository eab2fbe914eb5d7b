#include "engine/effects/DelayEffect.h"

#include <algorithm>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/dsp/CpuFeatures.h"
#include "engine/dsp/DoubledRing.h"
#include "engine/dsp/NormalisedValue.h"
#include "engine/dsp/SharedRateTables.h"
#include "engine/dsp/Smoother.h"

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr int tableSize = 32768;

    // Anything that is not a finite length inside the line becomes the longest one.
    float limitLength (double length) noexcept
    {
        if (! (length >= 0.0 && length <= DelayEffect::maxLength))
            return (float) DelayEffect::maxLength;
        return (float) length;
    }
}

DelayEffect::DelayEffect (const float* eqGainTable, const float* inverseEqGainTable,
                          const float* filterCosineTable, const float* filterBandwidthTable)
    : interpolator (WindowedSincInterpolator::getShared()),
      leftLine (makeZeroedFloats (2 * lineSize)), rightLine (makeZeroedFloats (2 * lineSize)), offsetLine (makeZeroedFloats (2 * lineSize))
{
    equaliser.setTables (eqGainTable, inverseEqGainTable, filterCosineTable, filterBandwidthTable);
    recalculateTimes();
    prepare (512, 44100.0);
}

void DelayEffect::prepare (int blockSize, double requestedRate)
{
    buffer.setSize (blockSize);
    context.setSampleRate (requestedRate);    // ignores a rate that is not positive and finite
    const double sampleRate = context.sampleRate;
    feedbackTarget = 0.9f * feedbackValue;
    recalculateTimes();
    settle();    // the lines are cleared: nothing left to glide over
    if (linesWritten || ! linesWarm)
        for (auto* line : { leftLine.get(), rightLine.get(), offsetLine.get() })
            writeZerosNow (line, 2 * lineSize);
    linesWarm = true;
    linesWritten = false;
    readLimit = offsetReadLimit = (float) maxLength;
    writeIndex = 0;
    gateLeft.prepare (context);
    gateRight.prepare (context);
    lengthSmoothing = (float) context.timeConstantCoefficient (0.0001);
    struct Tag {};
    const FilterTables& tables = SharedRateTables<Tag, FilterTables>::get (sampleRate, buildFilterTables);
    filterSine = tables.sine.data();
    filterCosine = tables.cosine.data();
    std::fill (std::begin (historyLeft), std::end (historyLeft), 0.0f);
    std::fill (std::begin (historyRight), std::end (historyRight), 0.0f);
    lastLeft = lastRight = 0.0f;    // the feedback taps: fed back, they would refill the cleared lines
    updateFilter();
    equaliser.prepare (sampleRate);
}

void DelayEffect::reset() noexcept
{
    std::fill (std::begin (historyLeft), std::end (historyLeft), 0.0f);
    std::fill (std::begin (historyRight), std::end (historyRight), 0.0f);
    lastLeft = lastRight = 0.0f;
    feedbackTarget = 0.9f * feedbackValue;
    recalculateTimes();
    settle();

    // Clear only what the new lengths reach (the read window adds 32 samples).
    const int span = (int) std::ceil (std::max (leftLengthTarget, rightLengthTarget)) + 34;
    clearRecentSamples (leftLine.get(), lineSize, writeIndex, span);
    clearRecentSamples (rightLine.get(), lineSize, writeIndex, span);
    readLimit = std::min ((float) maxLength, (float) (span - 34));
    const int offsetSpan = (int) offsetTarget + 2;
    clearRecentSamples (offsetLine.get(), lineSize, writeIndex, offsetSpan);
    offsetReadLimit = (float) (offsetSpan - 2);
}

void DelayEffect::settle() noexcept
{
    smoothedOffset = offsetTarget;
    smoothedLeftLength = leftLengthTarget;
    smoothedRightLength = rightLengthTarget;
    smoothedFeedback = feedbackTarget;
}

DelayEffect::FilterTables DelayEffect::buildFilterTables (double sampleRate)
{
    FilterTables t { std::vector<float> ((size_t) tableSize), std::vector<float> ((size_t) tableSize) };
    for (int i = 0; i < tableSize; ++i)
    {
        t.sine[(size_t) i] = (float) std::sin (pi * i / sampleRate);
        t.cosine[(size_t) i] = (float) std::cos (pi * i / sampleRate);
    }
    return t;
}

double DelayEffect::getEffectiveFilterFrequency() const noexcept
{
    // Above Nyquist the coefficients turn the feedback loop unstable.
    return 0.5 * (double) std::min (filterIndex, (float) (0.9 * context.sampleRate));
}

void DelayEffect::updateFilter() noexcept
{
    const int index = std::clamp ((int) (2.0 * getEffectiveFilterFrequency()), 0, tableSize - 1);
    const double c = filterCosine[index];
    const double alpha = filterSine[index] / (2.0 * filterQ);
    double n0 = 1.0, n1 = 0.0, n2 = 0.0;
    switch (filterType)
    {
        case 1: n0 = n2 = (1.0 - c) / 2.0; n1 = 1.0 - c; break;
        case 2: n0 = alpha; n1 = 0.0; n2 = -alpha; break;
        case 3: n0 = n2 = (1.0 + c) / 2.0; n1 = -(1.0 + c); break;
        default: return;
    }
    const double a0 = 1.0 + alpha;
    b0 = (float) (n0 / a0 + 1.0e-20);
    b1 = (float) (n1 / a0 + 1.0e-20);
    b2 = (float) (n2 / a0 + 1.0e-20);
    a1 = (float) (-2.0 * c / a0 + 1.0e-20);
    a2 = (float) ((1.0 - alpha) / a0 + 1.0e-20);
}

double DelayEffect::scaleFor (int choice, double current) noexcept
{
    switch (choice)
    {
        case 0: return 1.5;
        case 1: return 2.0 / 3.0;
        case 2: return 1.0;
        default: return current;
    }
}

void DelayEffect::recalculateTimes() noexcept
{
    const double sr = context.sampleRate;
    if (! sync)
    {
        leftLengthTarget = rightLengthTarget = limitLength (sr / 192000.0 * (double) timeValue * 191968.0);
    }
    else if (! (tempo > 0.0 && std::isfinite (tempo)))
    {
        // No usable tempo: the longest time rather than a zero or undefined one.
        leftLengthTarget = rightLengthTarget = (float) maxLength;
    }
    else
    {
        const double q = tempo / 60.0 * 0.25;
        leftLengthTarget = limitLength (sr / (((double) leftDenominator / leftNumerator) * leftScale * q));
        rightLengthTarget = rightLinked ? leftLengthTarget
                                        : limitLength (sr / (q * ((double) rightDenominator / rightNumerator) * rightScale));
    }
    offsetTarget = stereoOffsetValue * 0.5f * leftLengthTarget;
}

void DelayEffect::setStereoOffset (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    stereoOffsetValue = v;
    offsetTarget = v * 0.5f * leftLengthTarget;
}

void DelayEffect::setFeedback (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    feedbackValue = v;
    feedbackTarget = 0.9f * v;
}

void DelayEffect::setTime (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    timeValue = v;
    recalculateTimes();
}

void DelayEffect::setSync (bool on) noexcept { sync = on; recalculateTimes(); }

void DelayEffect::setFilterFrequency (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    filterIndex = 2.0f * (v * v * 15990.0f + 10.0f);
    updateFilter();
}

void DelayEffect::setFilterAmount (float v) noexcept
{
    if (! isNormalisedValue (v))
        return;
    filterQ = 0.8f * v + 0.1f;
    updateFilter();
}

void DelayEffect::setOption234 (int type) noexcept
{
    filterType = std::clamp (type, 0, 3);
    updateFilter();
}

void DelayEffect::setLeftScale (int choice) noexcept { leftScale = scaleFor (choice, leftScale); recalculateTimes(); }
void DelayEffect::setLeftNominator (int n) noexcept { leftNumerator = std::clamp (n, 1, 32); recalculateTimes(); }
void DelayEffect::setLeftDenominator (int n) noexcept { leftDenominator = std::clamp (n, 1, 32); recalculateTimes(); }
void DelayEffect::setRightScale (int choice) noexcept { rightScale = scaleFor (choice, rightScale); recalculateTimes(); }
void DelayEffect::setRightNominator (int n) noexcept { rightNumerator = std::clamp (n, 1, 32); recalculateTimes(); }
void DelayEffect::setRightDenominator (int n) noexcept { rightDenominator = std::clamp (n, 1, 32); recalculateTimes(); }
void DelayEffect::setRightLinked (bool on) noexcept { rightLinked = on; recalculateTimes(); }
void DelayEffect::setTempo (double beatsPerMinute) noexcept { tempo = beatsPerMinute; recalculateTimes(); }

void DelayEffect::process (int count) noexcept
{
    linesWritten = true;
    juce::ScopedNoDenormals noDenormals;

    // Both sides idle: no echo is on its way, so a glide could only bend the next input's
    // first echo (from a new instance's zero lengths, a preset's or a tempo's old ones).
    // The settings apply at once, as after a reset; while anything echoes they glide.
    if (! gateLeft.isActive() && ! gateRight.isActive())
        settle();

    float* left = buffer.getLeft();
    float* right = buffer.getRight();
    count = std::min (count, buffer.getSize());
    const float s = lengthSmoothing;

    // Keep a side running while an echo may still be on its way through the line.
    const int hold = (int) std::max (std::max (smoothedLeftLength, leftLengthTarget), std::max (smoothedRightLength, rightLengthTarget))
                   + (int) std::max (smoothedOffset, offsetTarget) + 48;
    gateLeft.setHold (hold);
    gateRight.setHold (hold);

    float* const lineL = leftLine.get();
    float* const lineR = rightLine.get();
    float* const lineO = offsetLine.get();

    // The state in locals: the stores into the lines could alias the members, which would
    // then be read and written back on every sample.
    float offset = smoothedOffset, leftLength = smoothedLeftLength, rightLength = smoothedRightLength, feedback = smoothedFeedback;
    const float offsetT = offsetTarget, leftT = leftLengthTarget, rightT = rightLengthTarget, feedbackT = feedbackTarget;
    const float limit = readLimit, offsetLimit = offsetReadLimit;
    float lastL = lastLeft, lastR = lastRight;
    ActivityGate gl = gateLeft, gr = gateRight;
    const bool filtering = filterType != 0;
    FeedbackFilter filter { Float4::broadcast (b0), Float4::broadcast (b1), Float4::broadcast (b2), Float4::broadcast (a1), Float4::broadcast (a2),
                            Float4::pair (historyLeft[0], historyRight[0]), Float4::pair (historyLeft[1], historyRight[1]),
                            Float4::pair (historyLeft[2], historyRight[2]), Float4::pair (historyLeft[3], historyRight[3]) };
    const bool equalise = equaliser.isEnabled();
    int w = writeIndex;

    // A settled length stays put (a glide ends where a step no longer moves it, which need not
    // be exactly the target), so the reads of a group of samples share one row of the
    // interpolator: read a group ahead when none of its reads reaches what the group writes (a
    // length of at least the group) and the write index does not wrap inside it. The results
    // are bit for bit those of one read per sample.
   #if PLIX_HAS_SSE2
    const bool wide = cpuHasAvx2();
   #else
    const bool wide = false;
   #endif
    const int group = wide ? 8 : 4;
    auto step = [s] (float z, float target) { return z - (z - target) * s + 1.0e-20f; };
    const bool readAhead = step (leftLength, leftT) == leftLength && step (rightLength, rightT) == rightLength
                           && std::min (std::min (leftLength, rightLength), limit) >= (float) group;
    alignas (32) float aheadL[8], aheadR[8];
    int ahead = group;
    WindowedSincInterpolator::WideRow rowL, rowR;
    if (readAhead && ! wide)
    {
        // The fractional part of (w + lineSize) - length is the same for every w.
        interpolator.widenRow ((double) lineSize - (double) std::min (leftLength, limit), rowL);
        interpolator.widenRow ((double) lineSize - (double) std::min (rightLength, limit), rowR);
    }

    // Settled offset and feedback, settled lengths and no equaliser: a group read ahead runs
    // as a whole, in the order of the sample-by-sample path below where it matters.
    const bool steady = readAhead && ! equalise && step (offset, offsetT) == offset && step (feedback, feedbackT) == feedback;
    auto runSteadyGroup = [&] (int n, int w)
    {
        float rawL[8], rawR[8], uL[8], uR[8];
        for (int k = 0; k < group; ++k)
        {
            rawL[k] = left[n + k];
            rawR[k] = right[n + k];
            const float inL = std::isfinite (rawL[k]) ? rawL[k] : 0.0f;
            const float inR = std::isfinite (rawR[k]) ? rawR[k] : 0.0f;
            uL[k] = inL + feedback * (k == 0 ? lastL : aheadL[k - 1]);
            uR[k] = inR + feedback * (k == 0 ? lastR : aheadR[k - 1]);
        }
        if (filtering)
            for (int k = 0; k < group; ++k)
            {
                alignas (16) float y[4];
                filter.process (Float4::pair (uL[k], uR[k])).store (y);
                uL[k] = y[0];
                uR[k] = y[1];
            }
        const int off = (int) std::clamp (offset, 0.0f, offsetLimit);
        for (int k = 0; k < group; ++k)
        {
            lineL[w + k] = lineL[w + k + lineSize] = uL[k];
            lineR[w + k] = lineR[w + k + lineSize] = uR[k];
            lineO[w + k] = lineO[w + k + lineSize] = aheadL[k];
        }
        for (int k = 0; k < group; ++k)
        {
            left[n + k] = lineO[w + k + lineSize - off];
            right[n + k] = aheadR[k];
        }
        for (int k = 0; k < group; ++k)
        {
            if (rawL[k] != 0.0f) gl.markActive();
            if (rawR[k] != 0.0f) gr.markActive();
            gl.follow (left[n + k]);
            gr.follow (right[n + k]);
        }
        lastL = aheadL[group - 1];
        lastR = aheadR[group - 1];
        ahead = group;
    };

    for (int n = 0; n < count; ++n)
    {
        offset = step (offset, offsetT);
        leftLength = step (leftLength, leftT);
        rightLength = step (rightLength, rightT);
        feedback = step (feedback, feedbackT);

        // A non-finite send would circulate for good: it counts as input but enters as silence.
        float xL = left[n], xR = right[n];
        if (xL != 0.0f) gl.markActive();
        if (xR != 0.0f) gr.markActive();
        if (! std::isfinite (xL)) xL = 0.0f;
        if (! std::isfinite (xR)) xR = 0.0f;

        const double base = (double) (w + lineSize);
        if (ahead == group && readAhead && n + group <= count && w + group <= lineSize)
        {
            const double positionL = base - (double) std::min (leftLength, limit);
            const double positionR = base - (double) std::min (rightLength, limit);
           #if PLIX_HAS_SSE2
            if (wide)
            {
                interpolator.readEight (lineL, positionL, aheadL);
                interpolator.readEight (lineR, positionR, aheadR);
            }
            else
           #endif
            {
                WindowedSincInterpolator::readFour (lineL, positionL, rowL, aheadL);
                WindowedSincInterpolator::readFour (lineR, positionR, rowR, aheadR);
            }
            ahead = 0;

            if (steady && gl.staysActiveFor (group) && gr.staysActiveFor (group))
            {
                // The whole group at once: its feedback taps were read ahead, and nothing that
                // the sample-by-sample path would decide per sample can change inside it.
                runSteadyGroup (n, w);
                n += group - 1;
                if ((w += group) >= lineSize)
                    w = 0;
                continue;
            }
        }

        if (! gl.isActive() && ! gr.isActive())
        {
            lineL[w] = lineL[w + lineSize] = 0.0f;
            lineR[w] = lineR[w + lineSize] = 0.0f;
            lineO[w] = lineO[w + lineSize] = 0.0f;
            left[n] = right[n] = 0.0f;
        }
        else
        {
            float yL = xL + feedback * lastL;
            float yR = xR + feedback * lastR;
            if (filtering)
            {
                alignas (16) float y[4];
                filter.process (Float4::pair (yL, yR)).store (y);
                yL = y[0];
                yR = y[1];
            }
            lineL[w] = lineL[w + lineSize] = yL;
            lineR[w] = lineR[w + lineSize] = yR;

            if (ahead < group)
            {
                lastL = aheadL[ahead];
                lastR = aheadR[ahead];
            }
            else
            {
                lastL = interpolator.read (lineL, base - (double) std::clamp (leftLength, 0.0f, limit));
                lastR = interpolator.read (lineR, base - (double) std::clamp (rightLength, 0.0f, limit));
            }

            lineO[w] = lineO[w + lineSize] = lastL;
            float outL = lineO[w + lineSize - (int) std::clamp (offset, 0.0f, offsetLimit)];
            float outR = lastR;
            if (equalise)
                equaliser.processSample (outL, outR);
            left[n] = outL;
            right[n] = outR;
            gl.follow (outL);
            gr.follow (outR);
        }
        if (ahead < group)
            ++ahead;
        if (++w >= lineSize)
            w = 0;
    }

    smoothedOffset = offset;
    smoothedLeftLength = leftLength;
    smoothedRightLength = rightLength;
    smoothedFeedback = feedback;
    lastLeft = lastL;
    lastRight = lastR;
    gateLeft = gl;
    gateRight = gr;
    const Float4* histories[4] = { &filter.u1, &filter.u2, &filter.y1, &filter.y2 };
    for (int k = 0; k < 4; ++k)
    {
        alignas (16) float lanes[4];
        histories[k]->store (lanes);
        historyLeft[k] = lanes[0];
        historyRight[k] = lanes[1];
    }
    writeIndex = w;
    readLimit = std::min ((float) maxLength, readLimit + (float) count);
    offsetReadLimit = std::min ((float) maxLength, offsetReadLimit + (float) count);
}
