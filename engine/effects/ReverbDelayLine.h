#pragma once

#include <cstdint>
#include <memory>

#include "engine/dsp/ZeroedFloats.h"

/** One delay line of the reverb: a fractional length that glides to each new setting, run
    either as a plain delay or as a Schroeder allpass whose length is modulated by a slow,
    smoothed random value. Each sample is stored twice (at w and w + N) so reads never wrap.

    The ring holds the longest length the owner will ask for and no more: every line writes
    a new stretch of its ring each sample, and rings a second long (the reverb has 32 lines)
    stream megabytes through the caches for lines that are tens of milliseconds long. */
class ReverbDelayLine
{
public:
    /** longestSeconds: the longest effective length (modulation included) any setting reaches. */
    ReverbDelayLine (float length, float depth, float gain, float longestSeconds = 1.0f);

    void init (float length, float depth, float gain) noexcept;
    /** Reallocates the storage for the longest length at this rate (taken as at least 44.1 kHz). */
    void setSampleRate (float sampleRate);
    /** Seeds the modulation generator (any values; the same seeds give the same modulation). */
    void seed (std::uint32_t a, std::uint32_t b) noexcept;

    void setLength (float length) noexcept;
    void setLengthImmediate (float length) noexcept;
    void setAllpassGain (float gain) noexcept { allpassGain = gain + 1.0e-20f; }
    void setModulationDepth (float depth) noexcept { modulationDepth = depth; }

    /** Zeroes the whole storage. */
    void clear() noexcept;
    /** Zeroes only what the current length and depth can reach, and keeps reads inside the
        cleared or freshly written span until the line has refilled. */
    void clearReachable() noexcept;

    void processAllpass (float* samples, int count) noexcept;
    void processInPlace (float* samples, int count) noexcept;
    void process (const float* input, float* output, int count) noexcept;

    int getSize() const noexcept { return size; }
    float getLength() const noexcept { return length; }
    float getSmoothedLength() const noexcept { return smoothedLength; }

    /** The allpass computed one smoothing step after the other (any count, any number of draws). */
    void processAllpassStepwise (float* samples, int count) noexcept;

    static constexpr int maxClosedFormCount = 64;

private:
    void drawRandomTarget() noexcept;
    /** processAllpass in closed form, with the eight-lane loop when wide (AVX2). */
    template <bool wide>
    void processAllpassClosedForm (float* samples, int count) noexcept;
    void processAllpassWide (float* samples, int count) noexcept;
    static float allpassSample (float x, float effectiveLength, float g, float* s, int n2, int& w) noexcept;
    void allowLongerReads (int samplesWritten) noexcept;

    ZeroedFloats storage;
    bool written = false;       ///< false while the storage holds only zeros (nothing to clear)
    bool warm = false;          ///< every page written by this program since the storage was mapped
    float longestSeconds = 1.0f;
    std::int32_t capacity = 0;  ///< samples per half of the storage; the ring uses size of them
    std::int32_t writePos = 0;
    std::int32_t size = 0;
    float rateFactor = 1.0f;
    std::uint32_t generatorA = 12345, generatorB = 12346;
    float randomTarget = 0.0f, randomStage1 = 0.0f, randomStage2 = 0.0f;
    float smoothing = 0.0001f;
    float smoothedLength = 1.0f, smoothedDepth = 0.0f;
    float length = 1.0f;
    float modulationDepth = 0.0f;
    float allpassGain = 0.0f;
    float countdown = 0.0f;
    /** Longest effective length a read may use: the line minus one, less after a partial clear. */
    float readLimit = 1.0f;
    /** (1 - c)^(n + 1): the smoothing's decay after n + 1 samples. */
    float smoothingDecay[maxClosedFormCount] {};
};
