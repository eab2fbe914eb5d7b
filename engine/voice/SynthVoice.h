#pragma once

#include <cmath>
#include <cstdint>

#include "engine/dsp/FastRandom.h"
#include "engine/dsp/SampleBuffer.h"
#include "engine/dsp/SampleRateContext.h"
#include "engine/voice/BandLimitedStepRing.h"
#include "engine/voice/VoiceBlockHeader.h"
#include "engine/voice/VoiceLadderFilter.h"
#include "engine/voice/VoiceLookupTables.h"
#include "engine/voice/VoiceSettings.h"

/** Per-voice modulation the layer writes: the matrix offsets of the modulatable voice
    parameters and, where a parameter is scaled per voice, the effective value too. */
struct VoiceModulation
{
    struct Envelope
    {
        float attack = 0.0f, attackCoefficient = 0.0f;
        float decay = 0.0f, decayCoefficient = 0.0f;
        float sustain = 0.0f, sustainLevel = 0.0f;
        float release = 0.0f, releaseCoefficient = 0.0f;
    };

    float amplitudeScale = 1.0f;
    float pitchModDepth = 0.0f;
    float syncPitch = 0.0f;
    float syncMix = 0.0f, syncMixEffective = 0.0f;
    float sawLevel = 0.0f, pulseLevel = 0.0f, subLevel = 0.0f, noiseLevel = 0.0f;
    float sawLevelEffective = 0.0f, pulseLevelEffective = 0.0f, subLevelEffective = 0.0f, noiseLevelEffective = 0.0f;
    float pulseWidth = 0.0f, pulseWidthEffective = 0.0f;
    float pulseWidthModDepth = 0.0f;
    Envelope envelope1, envelope2;
    float cutoff = 0.0f, envelope1CutoffDepth = 0.0f, lfo1CutoffDepth = 0.0f;
    float envelope2CutoffDepth = 0.0f, lfo2CutoffDepth = 0.0f;
    float resonance = 0.0f, envelope2ResonanceDepth = 0.0f, lfo2ResonanceDepth = 0.0f;
};

/** One voice of a layer: pitch and glide, band-limited saw, pulse and sub-oscillator,
    eight-saw stack, coloured noise, ladder filter, two envelopes and two LFOs, rendered
    into a mono work buffer. Not thread-safe: one thread renders it at a time. */
class SynthVoice
{
public:
    /** The knob values every voice glides towards once per sample. */
    enum Knob
    {
        pitchBendKnob, modWheelKnob, cutoffKnob, resonanceKnob, masterTuneKnob, fixedPitchKnob,
        pitchModDepthKnob, pulseWidthKnob, pulseWidthModDepthKnob, envelope2ResonanceKnob,
        lfo2ResonanceKnob, envelope1CutoffKnob, envelope2CutoffKnob, lfo1CutoffKnob, lfo2CutoffKnob,
        syncPitchKnob, knobCount
    };

    SynthVoice (const float* stepTable, float dcSlope);

    void setLookupTables (const VoiceLookupTables& t) noexcept { tables = t; }
    void setSettings (const VoiceSettings* newSettings) noexcept { settings = newSettings; }
    void setRandomSeed (uint64_t seed) noexcept { random.setSeed (seed); }

    void prepare (int blockSize, double sampleRate);

    void noteOn (int note, uint32_t stamp, bool legato, bool glide, int retriggerMode, float velocity) noexcept;
    void noteOff (int ignored, int stamp) noexcept;
    void reset() noexcept;

    void restartOscillators() noexcept;
    void randomizePhases() noexcept;

    void setPortamentoCoefficient (float c) noexcept { glideCoefficient = c; }
    void setUnisonDetune (float semitones) noexcept { unisonDetune = semitones; }
    void setCutoffSpread (float value) noexcept { cutoffSpread = value * 24.0f; }
    void setSubOscillatorMode (int value) noexcept;
    void setMasterTune (float semitones) noexcept { masterTune = semitones; }
    void setTuningScatter (float semitones) noexcept { tuningScatter = semitones; }
    /** Flag on: input gain 0.56 and output gain 1.778 with resonance compensation. */
    void setFilterGainCompensation (bool on) noexcept;
    void clearFilterTypeState() noexcept { filter.clearHighPassChain(); }
    /** The filter's state no longer rests where the filter's fixed offset leads on a silent
        input (cleared, or another type or gain): the voice's next note first settles it
        there (see settleAtRest). */
    void requestRestBeforeNextNote() noexcept { restRequested = 1; }

    void resetLfo1Phase() noexcept { setLfoPhase (0, 0.0f); }
    void resetLfo2Phase() noexcept { setLfoPhase (1, 0.0f); }
    void setLfo1Phase (float phase) noexcept { setLfoPhase (0, phase); }
    void setLfo2Phase (float phase) noexcept { setLfoPhase (1, phase); }
    void setLfoIncrement (int lfo, float radiansPerSample) noexcept { lfos[lfo].increment = radiansPerSample; }
    /** Takes over an LFO's phase and increment as they are: a copy, so no envelope starts. */
    void setLfoState (int lfo, float phase, float radiansPerSample) noexcept
    {
        lfos[lfo].phase = phase;
        lfos[lfo].increment = radiansPerSample;
    }
    float getLfoPhase (int lfo) const noexcept { return lfos[lfo].phase; }
    float getLfoIncrement (int lfo) const noexcept { return lfos[lfo].increment; }
    float getLfoRandomValue (int lfo) const noexcept { return lfos[lfo].randomValue; }
    void setLfoRandomValue (int lfo, float v) noexcept { lfos[lfo].randomValue = v; }

    /** A knob's running value, for setters that jump instead of gliding. */
    void setKnobValue (Knob knob, float value) noexcept { knobs[knob] = value; }
    float getKnobValue (Knob knob) const noexcept { return knobs[knob]; }

    void setAllocated (bool isAllocated) noexcept { allocated = isAllocated ? 1 : 0; }
    bool isAllocated() const noexcept { return allocated != 0; }
    /** Stops at once: note, envelopes, filter and blockers cleared, output silent. Only for
        a voice already faded out (all sound off); a plain reset lets the voice ring down. */
    void silence() noexcept;
    bool isSounding() const noexcept { return sounding != 0; }
    int getNote() const noexcept { return note; }
    int getStamp() const noexcept { return stamp; }
    float getVelocity() const noexcept { return velocity; }
    float getEnvelopeValue (int envelope) const noexcept { return envelopes[envelope].value; }
    int getEnvelopeStage (int envelope) const noexcept { return envelopes[envelope].stage; }
    float getGate() const noexcept { return gate.value; }
    float getLastWarpedCutoff() const noexcept { return filter.getLastWarpedCutoff(); }
    float getAmplitude() const noexcept { return amplitude; }
    float getGlidePitch() const noexcept { return glidePitch; }
    int getSubOscillatorMode() const noexcept { return subMode; }
    float getMasterTune() const noexcept { return masterTune; }
    double getMainPhase() const noexcept { return saw.phase; }
    double getSubPhase() const noexcept { return subSaw.phase; }

    /** Oscillator frequency of a pitch in semitones: table-clamped and capped below half the rate. */
    float oscillatorFrequency (float semitones) const noexcept
    {
        const float f = VoiceLadderFilter::pitchToFrequency (semitones, tables);
        return f < maxFrequency ? f : maxFrequency;
    }

    /** Radians from the pulse edge to the saw's wrap for the width term w; kept off 0 and pi. */
    static float pulseEdgeDistance (float w) noexcept
    {
        constexpr float pi = 3.14159265f;
        const float theta = pi * w;
        return theta > pi * 1.0e-5f ? (theta < pi * 0.99999f ? theta : pi * 0.99999f) : pi * 1.0e-5f;
    }

    /** LFO output for a waveform (0..5) at a phase in [0, 2 pi]. */
    static float lfoWaveform (int waveform, float phase, float randomValue, float noise) noexcept
    {
        constexpr float pi = 3.14159265f;
        switch (waveform)
        {
            case 1:  return phase < pi ? 1.0f : -1.0f;
            case 2:  return phase * (1.0f / pi) - 1.0f;
            case 3:  return (2.0f * pi - phase) * (1.0f / pi) - 1.0f;
            case 4:  return randomValue;
            case 5:  return noise;
            default: return triangle (phase);
        }
    }

    /** The triangle LFO: -1 at 0, +1 at pi. */
    static float triangle (float phase) noexcept
    {
        constexpr float pi = 3.14159265f;
        return (pi - std::abs (phase - pi)) * (2.0f / pi) - 1.0f;
    }

    /** The block entry: renders every sub-block the header describes; returns (and stores
        in result) whether the voice is allocated and still sounding. */
    bool render (const VoiceBlockHeader* header, uint8_t* result) noexcept;

    /** The most voices renderGroup takes at once. */
    static constexpr int maxGroupSize = 8;

    /** Renders up to maxGroupSize voices of one layer against the same header, as render
        would one by one, with the filters of the sounding ones run side by side in vector
        lanes. results[v] receives voice v's result. */
    static void renderGroup (SynthVoice* const* voices, int count, const VoiceBlockHeader* header, uint8_t* results) noexcept;
    int getRenderCost (const VoiceBlockHeader* header) const noexcept;

    /** A silent LFO's run over some samples, for the voices of a layer that start it alike:
        the same phase, increment and length end in the same phase after the same wraps. */
    struct SilentLfoRun
    {
        float phase = 0.0f, increment = 0.0f, endPhase = 0.0f;
        uint64_t samples = 0, wraps = 0;
        bool valid = false;
    };

    /** Some blocks of one length that a layer did not render. */
    struct SkippedBlocks
    {
        int length = 0;
        uint64_t blocks = 0;
    };

    /** Brings a silent voice through the blocks its layer did not render, in order, to the very
        state rendering them one by one would leave: the LFOs with their wrap events and the
        knobs' glide (the output stays as it is: silent). For headers of one sub-block without
        LFO hand-over, while nothing changes the voice's settings, modulation or allocation.
        lfoRuns (two, or null) carries the LFO runs from one voice to the next. */
    void advanceSkippedBlocks (const SkippedBlocks* skipped, int count, SilentLfoRun* lfoRuns) noexcept;
    /** Zeroes the work buffer, for a voice whose blocks will be skipped. */
    void clearOutput() noexcept { output.clear(); }

    const float* getOutput() const noexcept { return output.get(); }
    const SampleRateContext& getRateContext() const noexcept { return rate; }

    VoiceModulation modulation;

private:
    struct Envelope
    {
        float value = 0.0f, target = 0.0f, coefficient = 0.0f;
        int stage = 0;
    };

    struct Follower
    {
        float value = 0.0f, target = 0.0f, coefficient = 0.0f;
    };

    /** The two-word generator of the noise, LFOs and drift. */
    struct Generator
    {
        uint32_t a = 0x67452301u, b = 0xEFCDAB89u;
        int32_t next() noexcept
        {
            const uint32_t t = a ^ b;
            a = t;
            const int32_t out = (int32_t) b;
            b = t + b;
            return out;
        }
    };

    struct Lfo
    {
        float phase = 0.0f, increment = 0.0f, randomValue = 0.0f;
        Generator generator;
    };

    /** One oscillator phase (radians) with its accumulator and step corrections. */
    struct Phase
    {
        double phase = 0.0;
        BandLimitedStepRing ring;
    };

    void setLfoPhase (int lfo, float phase) noexcept;
    void startEnvelope (int index) noexcept;
    void releaseEnvelope (int index) noexcept;
    void setPhases (double fraction, bool sameForStack) noexcept;
    void beginSubBlock() noexcept;
    void advanceSilent (float* out, int n) noexcept;
    void followSilentLfoRate (int lfo) noexcept;
    void silentLfoWrapped (int lfo) noexcept;
    void advanceKnobs (int n) noexcept;
    void advanceLfoSilently (int lfo, uint64_t samples, SilentLfoRun* run) noexcept;
    void smoothKnobs() noexcept;
    bool knobsSettled() const noexcept;
    void takeOverLfos (const VoiceBlockHeader* header) noexcept;
    /** The sources, modulation and filter coefficients of the next chunk (at most
        Control::size samples) of a sounding voice, into `chunk`. */
    void renderChunkSources (bool syncVariant, int count) noexcept;
    template <bool syncVariant, bool economy, int filterType> void renderSources (int count) noexcept;
    /** The chunk through this voice's own filter. */
    void filterChunk (int count) noexcept;
    /** Output stage of the filtered chunk; stops the voice once it has decayed to silence
        (the rest of the chunk is then zero). */
    void finishChunk (float* out, int count) noexcept;
    void settleAtRest() noexcept;
    /** The mean of the source mix at the start of a note, before the filter. */
    float restingMixLevel() const noexcept;
    /** Filters the chunks of several sounding voices, in vector lanes where they share the fine path. */
    static void filterChunks (SynthVoice* const* voices, int count, int samples) noexcept;

    // Event requests, consumed at the next sub-block start.
    uint8_t startEnvelopeRequest[2] {}, releaseEnvelopeRequest[2] {}, restartLfoRequest[2] {};

    int note = -1;
    float velocity = 0.0f;
    int stamp = -1;

    SampleRateContext rate;
    VoiceLookupTables tables;
    const VoiceSettings* settings = nullptr;

    float inputGain = 1.0f, outputGain = 1.0f;
    uint8_t gainCompensation = 0;

    const float* stepTable;
    float dcSlope;

    float knobs[knobCount] {};
    float knobTargets[knobCount] {};
    float smoothedLfo[2] {};
    float amplitude = 0.0f;
    float glidePitch = 0.0f;

    float driftRandom = 0.0f, drift = 0.0f, driftSmoothed = 0.0f, driftCoefficient = 0.0f;
    Generator driftGenerator, noiseGenerator;

    float masterTune = 0.0f, unisonDetune = 0.0f, tuningScatter = 0.0f, targetPitch = 0.0f;

    // Main saw and pulse edge, the sub-oscillator's saw, edge and third phase, the sync
    // master's saw and edge; the stack runs in single precision.
    Phase saw, edge, subSaw, subEdge, subThird, masterSaw, masterEdge;
    double subPulseOffset = 3.14159265358979323846;
    float stackPhases[8] {};
    BandLimitedStepRing stackRings[8];
    float syncJumpSaw = 0.0f, syncJumpEdge = 0.0f;

    int subMode = 0;
    float subRatio = 0.5f, subRatioInverse = 2.0f;

    float darkNoise[4] {}, brightNoiseY[2] {}, brightNoiseX[2] {};
    float darkPole1 = 0.0f, darkPole2 = 0.0f, brightPole = 0.0f, brightGain = 0.0f;

    float dcMain = 0.0f, dcSub = 0.0f, dcMaster = 0.0f, dcCoefficient = 0.0f;
    float blockerInput = 0.0f, blockerOutput = 0.0f, blockerCoefficient = 0.0f;
    uint8_t restRequested = 0;
    Follower gate;
    Envelope envelopes[2];
    float gateAttack = 0.0f, gateRelease = 0.0f, glideCoefficient = 1.0f;

    Lfo lfos[2];
    float smoothingCoefficient = 0.0f;  ///< LFO and amplitude smoothing
    float cutoffSpread = 0.0f;
    float lastFrequency = 0.0f;
    float maxFrequency = 22050.0f;      ///< min(22050, 0.49 rate): keeps the phase step below half a cycle

    VoiceLadderFilter filter;

    /** One chunk between its steps: what the sources hand to the filter and the output stage. */
    struct Chunk
    {
        VoiceLadderFilter::Control control;
        float compensation[VoiceLadderFilter::Control::size];  ///< output gain per sample, while the resonance moves
        float ampCurve[VoiceLadderFilter::Control::size];
        float filtered[VoiceLadderFilter::Control::size];
        float outputCompensation = 1.0f;                       ///< output gain while the resonance holds
        bool filterMoves = false, compensationMoves = false, economy = false;
        int filterType = 0;
    } chunk;

    float peakDecay = 0.0f, peak = 0.0f;
    uint8_t sounding = 0;
    uint8_t allocated = 0;

    FastRandom random;
    SampleBuffer output;
};
