#include "engine/effects/ReverbDelayLine.h"

#include "engine/dsp/DoubledRing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ReverbDelayLine::ReverbDelayLine (float initialLength, float depth, float gain)
{
    setSampleRate (44100.0f);
    init (initialLength, depth, gain);
    writePos = 0;
    randomTarget = randomStage1 = randomStage2 = 0.0f;
}

void ReverbDelayLine::init (float newLength, float depth, float gain) noexcept
{
    setLength (newLength);
    modulationDepth = depth;
    setAllpassGain (gain);
    smoothedLength = length;
    smoothedDepth = modulationDepth;
    randomStage1 = randomStage2 = 0.5f;
}

void ReverbDelayLine::setSampleRate (float sampleRate)
{
    const float rate = std::max (44100.0f, sampleRate);
    const int newSize = (int) rate;
    if (newSize != size || storage == nullptr)
    {
        storage.reset (new float[2 * (size_t) newSize]);
        size = newSize;
    }
    clear();
    rateFactor = (float) (2.0 * (1.0 - std::pow (0.5, 44100.0 / rate)));
    smoothing = 0.0001f * rateFactor;
    // A shorter line must not leave the write position or the lengths beyond its end.
    writePos %= size;
    length = std::min (length, (float) (size - 1));
    smoothedLength = std::min (smoothedLength, (float) (size - 1));
}

void ReverbDelayLine::seed (std::uint32_t a, std::uint32_t b) noexcept
{
    generatorA = a;
    generatorB = b;
}

void ReverbDelayLine::setLength (float newLength) noexcept
{
    if (! (newLength >= 1.0f))    // also NaN
        length = 1.0f;
    else if (newLength >= (float) size)
        length = (float) (size - 1);
    else
        length = newLength;
    countdown = 2.0f * length;
}

void ReverbDelayLine::setLengthImmediate (float newLength) noexcept
{
    setLength (newLength);
    smoothedLength = length;
    smoothedDepth = modulationDepth;
    randomStage1 = randomStage2 = 0.5f;
}

void ReverbDelayLine::clear() noexcept
{
    std::memset (storage.get(), 0, sizeof (float) * 2 * (size_t) size);
    readLimit = (float) (size - 1);
}

void ReverbDelayLine::clearReachable() noexcept
{
    // A read at effective length E touches the samples written E and E + 1 samples ago.
    const float reach = std::max (length, smoothedLength) * (1.0f + std::max (0.0f, std::max (modulationDepth, smoothedDepth)));
    const int span = std::min (size, (int) std::ceil (std::min (reach, (float) size)) + 2);
    clearRecentSamples (storage.get(), size, writePos, span);
    readLimit = std::min ((float) (size - 1), (float) (span - 1));
}

void ReverbDelayLine::allowLongerReads (int samplesWritten) noexcept
{
    readLimit = std::min ((float) (size - 1), readLimit + (float) samplesWritten);
}

inline float ReverbDelayLine::readLinear (float effectiveLength) const noexcept
{
    const float e = std::clamp (effectiveLength, 1.0f, readLimit);
    const float p = (float) (writePos + size) - e;
    const int i = (int) p;
    const float f = p - (float) i;
    const float* s = storage.get();
    return s[i - 1] + (s[i] - s[i - 1]) * f;
}

inline void ReverbDelayLine::write (float v) noexcept
{
    storage[(size_t) writePos] = v;
    storage[(size_t) (writePos + size)] = v;
    if (++writePos >= size)
        writePos = 0;
}

void ReverbDelayLine::processAllpass (float* samples, int count) noexcept
{
    const float c = smoothing;
    const float stage1AtStart = randomStage1;
    for (int n = 0; n < count; ++n)
    {
        smoothedLength = smoothedLength - (smoothedLength - length) * c + 1.0e-20f;
        smoothedDepth = smoothedDepth - (smoothedDepth - modulationDepth) * c + 1.0e-20f;
        randomStage1 = randomStage1 - (randomStage1 - randomTarget) * c + 1.0e-20f;
        randomStage2 = randomStage2 - (randomStage2 - stage1AtStart) * c + 1.0e-20f;

        if (countdown < 0.0f)
        {
            countdown = 2.0f * smoothedLength;
            const std::uint32_t out = generatorB;
            generatorA ^= generatorB;
            generatorB = generatorA + generatorB;
            randomTarget = (float) (std::int32_t) out * 4.656612873077393e-10f * 0.5f + 0.5f;
        }
        else
        {
            countdown -= 1.0f;
        }

        const float effective = smoothedLength + smoothedDepth * randomStage2 * smoothedLength + 1.0e-20f;
        const float delayed = readLinear (effective) + 1.0e-20f;
        const float x = samples[n];
        const float y = allpassGain * x + 1.0e-20f + delayed;
        write (x - allpassGain * y + 1.0e-20f);
        samples[n] = -y;
    }
    allowLongerReads (count);
}

void ReverbDelayLine::processInPlace (float* samples, int count) noexcept
{
    process (samples, samples, count);
}

void ReverbDelayLine::process (const float* input, float* output, int count) noexcept
{
    const float c = smoothing;
    for (int n = 0; n < count; ++n)
    {
        smoothedLength = smoothedLength - ((smoothedLength - length) * c + 1.0e-20f);
        const float x = input[n];
        output[n] = readLinear (smoothedLength);
        write (x + 1.0e-20f);
    }
    allowLongerReads (count);
}
