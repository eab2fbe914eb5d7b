#pragma once

#include <vector>

#include "engine/dsp/BiquadFilter.h"
#include "engine/dsp/SampleRateContext.h"

/** Insert effect "Vowel Filter": per side four formant band-passes (two identical sections
    each) morphing through five vowel slots, moved by a triangle LFO, plus a little low-passed
    dry signal. Processes in place and returns the full result. */
class VowelFilterEffect
{
public:
    static constexpr int numSlots = 5;
    static constexpr int numFormants = 4;
    static constexpr int trigTableSize = 32768;

    VowelFilterEffect();

    void prepare (double sampleRate);
    /** The smoothed formants jump to the position's values (without the LFO). */
    void settle() noexcept;

    /** Loads the five slots with the vowels a, e, i, o, u of type t (0..5); other t are ignored. */
    void setVocalType (int t) noexcept;
    /** Loads one slot (0..4) with a vowel (0..4) of the current type; out-of-range values are ignored. */
    void setVowel (int slot, int vowel) noexcept;
    /** Position 0..1 through the slots; immediate jumps the smoothed formants there (without the LFO). */
    void setPosition (bool immediate, float p) noexcept;
    void setResonance (float v) noexcept;
    void setLfoRate (float v) noexcept;
    void setLfoDepth (float v) noexcept;

    void process (float* left, float* right, int count) noexcept;

    int getVocalType() const noexcept { return vocalType; }
    float getSmoothedFrequency (int formant) const noexcept { return smoothedFrequency[formant]; }
    float getSmoothedQ (int formant) const noexcept { return smoothedQ[formant]; }
    float getSmoothedAmplitude (int formant) const noexcept { return smoothedAmplitude[formant]; }

private:
    struct Formant { float frequency, q, amplitude; };
    struct Section { float x1 = 0, x2 = 0, y1 = 0, y2 = 0; };

    void computeTargets (float p, float* frequency, float* q, float* amplitude) const noexcept;
    void updateIncrement() noexcept;

    SampleRateContext context;
    int vocalType = 0;
    /** Sine and cosine of each formant frequency step at the rate: shared by every instance. */
    struct TrigTables { std::vector<float> sine, cosine; };
    static TrigTables buildTrigTables (double sampleRate);
    const float* sineTable = nullptr;
    const float* cosineTable = nullptr;
    Formant slots[numSlots][numFormants] {};
    BiquadFilter dryLeft, dryRight;

    float lfoRateValue = 0.0f;
    double lfoPhase = 0.0, lfoIncrement = 0.0;
    float lfoDepth = 0.0f;
    float resonance = 0.5f, position = 0.0f;

    float smoothedFrequency[numFormants] {}, smoothedQ[numFormants] {}, smoothedAmplitude[numFormants] {};
    Section sections[2][numFormants][2] {};
};
