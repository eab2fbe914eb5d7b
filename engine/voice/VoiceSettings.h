#pragma once

#include <cstdint>

/** The envelope fields a voice reads (trigger mode 0 note, 1 note without legato, 2 LFO 1, 3 LFO 2). */
struct EnvelopeSettings
{
    uint8_t positive = 1;          ///< polarity: set = E, clear = 1 - E
    int triggerMode = 0;
    float attack = 0.0f, decay = 0.0f, sustain = 1.0f, release = 0.0f;  ///< normalised knob values
};

/** The LFO fields a voice reads; the layer turns the rate into every voice's phase increment. */
struct LfoSettings
{
    float rate = 0.1f;             ///< Hz, or the ratio to the note frequency when the rate follows the note
    float rateValue = 0.0f;        ///< the knob's normalised value
    int waveform = 0;              ///< 0 triangle, 1 square, 2 rising saw, 3 falling saw, 4 random steps, 5 noise
    uint8_t slowRange = 0;         ///< periods of seconds instead of the normal rate map (the layer's business)
    uint8_t tempoSync = 0;
    uint8_t rateFollowsNote = 0;   ///< no parameter sets it; kept so the voice path stays available
    int triggerMode = 0;           ///< 0 note, 1 note without legato, 2 tempo clock, 3 free
    uint8_t sharedPhase = 0;
};

/** The block of voice-level parameter values that a layer writes and its 32 voices read.
    Units are those the voice uses: semitones for pitches and cutoffs, plain factors elsewhere. */
struct VoiceSettings
{
    VoiceSettings() noexcept
    {
        setStackDetune (0.0f);
        setStackMix (0.0f);
    }

    uint8_t economyFilter = 0;        ///< 0: the 4x oversampled ladder; otherwise the corrected 1x ladder

    float pitchModDepth = 0.0f;
    int pitchModSource = 0;           ///< 0 LFO 1, 1 LFO 2, 2 envelope 1, 3 envelope 2
    float transpose = 0.0f;           ///< semitones: 0, 12, 24 or 36
    uint8_t transposeMovesCutoff = 0;

    // Source mixer knob values; each voice scales them into its own effective levels.
    float sawLevel = 0.0f, pulseLevel = 0.0f, subLevel = 0.0f, noiseLevel = 0.0f;
    uint8_t sawFollowsEnvelope1 = 0, pulseFollowsEnvelope1 = 0, subFollowsEnvelope1 = 0, noiseFollowsEnvelope1 = 0;

    uint8_t stackOn = 0;              ///< the eight detuned saws
    float stackDetune = 0.001f;       ///< semitones
    float stackMix = 0.0f;
    float stackRatios[8] {};          ///< copies -4..-1, +1..+4
    float stackLevels[8] {};
    float sawGain = 1.0f;

    int noiseColour = 0;              ///< 0 white, 1 bright, 2 dark

    uint8_t keyboardTracking = 1;
    float fixedPitch = 15.49f;        ///< semitones, played while keyboard tracking is off
    uint8_t hardSync = 0;
    float syncPitch = 0.0f;           ///< slave offset in semitones
    float syncMix = 0.0f;             ///< knob value; the voice holds the effective mix

    float pulseWidth = 0.0f;          ///< knob value; the voice holds the effective width
    float pulseWidthModDepth = 0.0f;
    int pulseWidthModSource = 0;      ///< as pitchModSource

    EnvelopeSettings envelope1, envelope2;
    int amplitudeSource = 0;          ///< 0 envelope 1, 1 envelope 2, 2 gate, 3 LFO 2 times envelope 2

    int filterType = 0;               ///< 0 low-pass, 1 band-pass, 2 high-pass
    float cutoff = 0.0f;              ///< semitones
    float envelope1CutoffDepth = 0.0f, envelope2CutoffDepth = 0.0f;  ///< semitones
    float lfo1CutoffDepth = 0.0f, lfo2CutoffDepth = 0.0f;            ///< times 90 semitones

    LfoSettings lfo1, lfo2;

    float bendPitchRange = 0.0f;      ///< semitones
    float bendCutoffRange = 0.0f;     ///< semitones
    float wheelVibratoDepth = 0.0f;
    float wheelCutoffDepth = 0.0f;
    float pitchBend = 0.0f;           ///< -1..1
    float modWheel = 0.0f;            ///< 9 x the wheel's 0..1

    float resonance = 0.0f, envelope2ResonanceDepth = 0.0f, lfo2ResonanceDepth = 0.0f;
    float keyFollow = 0.0f, keyFollowOffset = 0.0f;  ///< offset = 24 x amount

    int portamentoMode = 0;           ///< 0 never glides, 1 glides, 2 glides only legato
    float driftAmount = 0.0f;         ///< analogue drift; no parameter feeds it

    /** Detune value v (0..1): spread 3v^3 + 0.001 semitones and the eight copy ratios. */
    void setStackDetune (float v) noexcept;
    /** Mix value v (0..1): the inner pair is full at 0.5, the outermost at 0.875. */
    void setStackMix (float v) noexcept;
    void setStackOn (bool on) noexcept;
};
