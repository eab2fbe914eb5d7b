#include "engine/voice/SynthVoice.h"

#include "engine/dsp/RepeatedAddition.h"
#include "engine/dsp/InlineLambda.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
    constexpr double twoPi = 6.283185307179586476925;
    constexpr float twoPiF = 6.2831855f;
    constexpr double threeHalfPi = 4.712388980384689858;
    constexpr float lfoScale = 4.656613e-10f;   // 2^-31
    constexpr float noiseScale = 9.313226e-10f; // 2^-30

    /** Table position (1/1024 sample) of a jump that happened `overshoot` radians ago. */
    inline int jumpPosition (double overshoot, double increment) noexcept
    {
        const double position = overshoot / increment * 1024.0;
        return position < 76018.0 ? (int) position : 76018;
    }

    inline float clampUnit (float x) noexcept { return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x); }

    /** Reduces a start phase into [0, 2 pi) and its accumulator into [0, 1) alike. */
    inline double wrappedFraction (double cycles) noexcept { return cycles - std::floor (cycles); }
}

SynthVoice::SynthVoice (const float* stepTableToUse, float dcSlopeToUse)
    : stepTable (stepTableToUse), dcSlope (dcSlopeToUse)
{
}

void SynthVoice::prepare (int blockSize, double sampleRate)
{
    if (! (sampleRate > 0.0))
        sampleRate = 44100.0;
    output.setSize (std::max (blockSize, 1));
    rate.setSampleRate (sampleRate);
    // Coefficients written for 44100 Hz, converted so their times in seconds hold at this rate.
    const auto perSample = [this] (double c) { return (float) rate.timeConstantCoefficient (c); };

    dcCoefficient = perSample (0.5);
    dcMain = dcSub = dcMaster = 0.0f;
    smoothingCoefficient = perSample (0.05);
    driftCoefficient = perSample (5.0e-5);
    peakDecay = blockerCoefficient = 1.0f - perSample (0.0001);
    blockerInput = blockerOutput = 0.0f;

    std::fill (std::begin (darkNoise), std::end (darkNoise), 0.0f);
    std::fill (std::begin (brightNoiseX), std::end (brightNoiseX), 0.0f);
    std::fill (std::begin (brightNoiseY), std::end (brightNoiseY), 0.0f);
    darkPole1 = (float) std::exp (-twoPi * 107.48852 / sampleRate);
    darkPole2 = (float) std::exp (-twoPi * 1280.00021 / sampleRate);
    brightPole = (float) std::exp (-twoPi * 960.0 / sampleRate);
    brightGain = (brightPole + 1.0f) * 0.5f;

    lfos[0].generator = Generator();
    lfos[1].generator = Generator();
    driftGenerator = Generator();
    driftGenerator.a += (uint32_t) random.nextInt (1000);
    driftGenerator.b += (uint32_t) random.nextInt (1000);
    noiseGenerator = Generator();
    noiseGenerator.a += (uint32_t) random.nextInt (1000);
    noiseGenerator.b += (uint32_t) random.nextInt (1000);

    gateAttack = perSample (0.1);
    gateRelease = perSample (0.06);
    maxFrequency = (float) std::min (22050.0, 0.49 * sampleRate);

    randomizePhases();
    filter.clear();
}

void SynthVoice::noteOn (int newNote, uint32_t newStamp, bool legato, bool glide, int retriggerMode, float newVelocity) noexcept
{
    note = newNote;
    velocity = newVelocity;
    stamp = (int) newStamp;

    const int portamentoMode = settings->portamentoMode;
    const bool glides = (portamentoMode == 1 && glide) || (portamentoMode == 2 && glide && legato);
    if (! glides)
        glidePitch = (float) newNote;

    sounding = 1;
    peak = 1.0f;
    targetPitch = (float) newNote;
    gate.target = 1.0f;
    gate.coefficient = gateAttack;
    releaseEnvelopeRequest[0] = releaseEnvelopeRequest[1] = 0;

    const EnvelopeSettings* env[2] = { &settings->envelope1, &settings->envelope2 };
    const LfoSettings* lfo[2] = { &settings->lfo1, &settings->lfo2 };

    if (retriggerMode == 1)
        for (int i = 0; i < 2; ++i)
        {
            if (env[i]->triggerMode == 0)
                startEnvelopeRequest[i] = 1;
            if (lfo[i]->triggerMode == 0)
                restartLfoRequest[i] = 1;
        }

    if (! (legato && glide))
        for (int i = 0; i < 2; ++i)
            if (env[i]->triggerMode == 0 || env[i]->triggerMode == 1)
                startEnvelopeRequest[i] = 1;

    for (int i = 0; i < 2; ++i)
    {
        const int m = lfo[i]->triggerMode;
        const bool restart = glide ? (m == 1 && ! legato)
                                   : ! (m == 3 || (legato && m != 0 && lfo[i]->sharedPhase != 0));
        if (restart)
            restartLfoRequest[i] = 1;
    }

    // Only after a clear, a new sound or a change of filter type or gain, which broke the
    // filter's continuity already (a voice still ringing out takes it at its next note too);
    // from the pitch and LFO phases the note starts with.
    if (restRequested != 0)
        settleAtRest();
}

void SynthVoice::noteOff (int, int newStamp) noexcept
{
    note = -1;
    if (newStamp != -1)
        stamp = newStamp;
    gate.target = 0.0f;
    gate.coefficient = gateRelease;
    // Envelopes triggered by an LFO keep running.
    const int modes[2] = { settings->envelope1.triggerMode, settings->envelope2.triggerMode };
    for (int i = 0; i < 2; ++i)
        if (modes[i] == 0 || modes[i] == 1)
            releaseEnvelopeRequest[i] = 1;
}

void SynthVoice::reset() noexcept
{
    note = -1;
    velocity = 0.0f;
    stamp = -1;
    gate.value = gate.target = 0.0f;
    for (auto& e : envelopes)
    {
        e.value = e.target = 0.0f;
        e.stage = 4;
    }
    // A reset voice must not start its envelopes at the next block.
    for (int i = 0; i < 2; ++i)
        startEnvelopeRequest[i] = releaseEnvelopeRequest[i] = restartLfoRequest[i] = 0;
    glidePitch = 0.0f;
    randomizePhases();
}

void SynthVoice::silence() noexcept
{
    reset();
    filter.clear();
    dcMain = dcSub = dcMaster = 0.0f;
    blockerInput = blockerOutput = 0.0f;
    peak = 0.0f;
    sounding = 0;
    output.clear();
}

void SynthVoice::setPhases (double r, bool sameForStack) noexcept
{
    // The main phase is the sub's divided by its ratio, so the two start locked.
    const double mainCycles = wrappedFraction (r / (double) subRatio);
    for (Phase* p : { &saw, &edge, &masterSaw, &masterEdge })
    {
        p->phase = twoPi * mainCycles;
        p->ring.accumulator = (float) mainCycles;
    }
    for (Phase* p : { &subSaw, &subEdge, &subThird })
    {
        p->phase = twoPi * r;
        p->ring.accumulator = (float) r;
    }
    for (int i = 0; i < 8; ++i)
    {
        const double ri = sameForStack ? r : random.nextInt (1000) / 1000.0;
        stackPhases[i] = sameForStack ? 5.6548667f : (float) (twoPi * ri);
        stackRings[i].accumulator = (float) ri;
    }
}

void SynthVoice::randomizePhases() noexcept
{
    setPhases (random.nextInt (1000) / 1000.0, false);
}

void SynthVoice::restartOscillators() noexcept
{
    setPhases (0.9, true);
}

void SynthVoice::setSubOscillatorMode (int value) noexcept
{
    value = std::clamp (value, 0, 4);
    const int newMode = 4 - value;
    subRatio = newMode > 1 ? 0.25f : 0.5f;
    subRatioInverse = newMode > 1 ? 4.0f : 2.0f;
    subPulseOffset = value == 0 ? 0.5 * 3.14159265358979323846 : 3.14159265358979323846;
    if (newMode == subMode)
        return;
    subMode = newMode;
    // The third phase's corrections are read only in mode 4; older ones are stale by now.
    if (newMode == 4)
        subThird.ring.clear();
    // Restart the sub from the main saw's phase so it stays locked; the accumulators
    // follow their phases so the waveform keeps its level.
    const double locked = saw.phase * (double) subRatio;
    for (Phase* p : { &subSaw, &subEdge, &subThird })
    {
        p->ring.accumulator += (float) ((locked - p->phase) / twoPi);
        p->phase = locked;
    }
}

namespace
{
    /** Integral of the fractional part from 0 to x (x >= 0). */
    inline double fractionIntegral (double x) noexcept
    {
        const double whole = std::floor (x), part = x - whole;
        return 0.5 * (whole + part * part);
    }

    /** Mean over one master cycle of a slave saw restarted by the master: the slave runs
        `ratio` of its cycles per master cycle, its wraps shifted by `shift` cycles. */
    inline double restartedSawMean (double ratio, double shift) noexcept
    {
        return (fractionIntegral (ratio + shift) - fractionIntegral (shift)) / ratio;
    }
}

float SynthVoice::restingMixLevel() const noexcept
{
    // What the mix averages to over a cycle at the note's start, from the oscillators' own
    // offsets: a saw keeps a tenth of its DC tracker's target (stack copies none, apart from
    // their detuned slopes), a pulse the share of its cycle spent high, less one half; the sub
    // and the noise average to nothing. The steps' corrections add the tracker's slope term.
    const VoiceSettings& s = *settings;
    const bool tracking = s.keyboardTracking != 0;
    const float pitch = knobs[pitchBendKnob] * s.bendPitchRange
                      + (tracking ? knobs[masterTuneKnob] + tuningScatter + glidePitch + s.transpose : knobs[fixedPitchKnob])
                      + unisonDetune;
    const double slope = (double) dcSlope, offset = 0.031961;
    const double p = (double) (oscillatorFrequency (pitch) * rate.samplePeriodF);

    const float E1 = envelopes[0].value, E2 = envelopes[1].value;
    const float e1 = s.envelope1.positive != 0 ? E1 : 1.0f - E1;
    const float e2 = s.envelope2.positive != 0 ? E2 : 1.0f - E2;
    // The smoothed LFOs reach the LFOs' values within a few samples: those of the phases
    // the note starts them at.
    const auto lfoAtStart = [this, &s] (int l)
    {
        const float phase = restartLfoRequest[l] != 0 ? 0.0f : lfos[l].phase;
        return lfoWaveform ((l == 0 ? s.lfo1 : s.lfo2).waveform, phase, lfos[l].randomValue, 0.0f);
    };
    float w;
    switch (s.pulseWidthModSource)
    {
        case 1:  w = lfoAtStart (1) * 0.5f + 0.5f; break;
        case 2:  w = e1; break;
        case 3:  w = e2; break;
        default: w = lfoAtStart (0) * 0.5f + 0.5f; break;
    }
    w *= knobs[pulseWidthModDepthKnob] + modulation.pulseWidthModDepth;
    const double high = (double) pulseEdgeDistance ((1.0f - w) * 0.96f + 0.04f - knobs[pulseWidthKnob]) / twoPi;

    // The free-running oscillators, and the sync master at the played pitch.
    double saw = 0.1 * slope * p - 0.9 * offset;
    double pulse = high - 0.5 + 0.1 * (slope * p + offset);
    if (s.hardSync == 0)
    {
        if (s.stackOn != 0)
            for (int k = 0; k < 8; ++k)
                saw += (double) s.stackLevels[k] * (slope * p * ((double) s.stackRatios[k] - 1.0) - offset);
    }
    else
    {
        // The slave restarts with the master: its saw's mean follows the ratio of the two.
        const double slavePitch = (double) (oscillatorFrequency (pitch + knobs[syncPitchKnob] + modulation.syncPitch) * rate.samplePeriodF);
        const double ratio = std::max (slavePitch / std::max (p, 1.0e-9), 1.0e-3);
        const double slaveSaw = restartedSawMean (ratio, 0.0) - 0.5;
        const double slavePulse = slaveSaw - restartedSawMean (ratio, high) + high;
        const double mix = (double) modulation.syncMixEffective;
        saw = slaveSaw + (saw - slaveSaw) * mix;
        pulse = slavePulse + (pulse - slavePulse) * mix;
    }

    const double sawLevel = modulation.sawLevelEffective * (s.sawFollowsEnvelope1 ? e1 : 1.0f) * s.sawGain;
    const double pulseLevel = modulation.pulseLevelEffective * (s.pulseFollowsEnvelope1 ? e1 : 1.0f);
    return (float) (sawLevel * saw + pulseLevel * pulse);
}

void SynthVoice::settleAtRest() noexcept
{
    // The filter adds a fixed offset to its input and the output stage takes another off;
    // the oscillators have offsets of their own (a pulse off its middle width most). The DC
    // blocker removes what remains only while the voice sounds, and the amplitude curve
    // comes after it. A voice that played before rests where its last note left the filter
    // and the blocker, with those offsets in them; a filter cleared to zero (or left at
    // another type's, gain's or path's rest) would glide there during the next note, and
    // that step, shaped by a short envelope, is a thump below hearing. So the filter runs on
    // the mix's mean first, at a high cutoff where it settles within a few samples (on a
    // steady input its rest hardly depends on the cutoff: only through the resonance's
    // factors), and the blocker starts from the output that rest gives.
    restRequested = 0;
    const auto& s = *settings;
    const bool economy = s.economyFilter != 0;
    const int type = s.filterType;
    const float resonance = std::min (std::max (4.0f * (knobs[resonanceKnob] + modulation.resonance), 0.0f), 4.0f);
    constexpr float settlingCutoff = 120.0f;   // semitones: about 8.4 kHz
    const auto poles = VoiceLadderFilter::coefficients (settlingCutoff, tables,
                                                        economy ? tables.coarseDecay : tables.quarterCoarseDecay,
                                                        economy ? tables.fineDecay : tables.quarterFineDecay, type != 0);
    const auto factors = economy ? VoiceLadderFilter::economyFactors (poles.warped, settlingCutoff, resonance, type, rate.rateIndex, tables)
                                 : VoiceLadderFilter::fineFactors (settlingCutoff, resonance, type, tables);

    const float input = restingMixLevel() * inputGain;
    VoiceLadderFilter::Control control;
    for (int i = 0; i < VoiceLadderFilter::Control::size; ++i)
        control.set (i, input, poles, factors);
    float y[VoiceLadderFilter::Control::size];
    // The half-band sections' slowest pole (0.9585) sets the time: after four chunks a negligible part is left.
    for (int pass = 0; pass < 4; ++pass)
        filter.process (control, y, VoiceLadderFilter::Control::size, type, economy, tables.saturation);

    const float compensation = 2.0f * outputGain
                             * (gainCompensation != 0 ? resonance / (resonance * -0.30918828f + 3.9338067f) + 1.0f : 1.0f);
    blockerInput = compensation * y[VoiceLadderFilter::Control::size - 1] - 0.056f;
    blockerOutput = 0.0f;
}

void SynthVoice::setFilterGainCompensation (bool on) noexcept
{
    gainCompensation = on ? 1 : 0;
    inputGain = on ? 0.56f : 1.0f;
    outputGain = on ? 1.778f : 1.0f;
}

void SynthVoice::setLfoPhase (int lfo, float phase) noexcept
{
    // A host position far into the song would otherwise take many samples to wrap down.
    if (! (phase >= 0.0f && phase < twoPiF))
    {
        phase = std::fmod (phase, twoPiF);
        phase = phase < 0.0f ? phase + twoPiF : (phase >= 0.0f ? phase : 0.0f);
    }
    lfos[lfo].phase = phase;
    const int mode = lfo == 0 ? 2 : 3;
    if (settings != nullptr)
    {
        if (settings->envelope1.triggerMode == mode)
            startEnvelope (0);
        if (settings->envelope2.triggerMode == mode)
            startEnvelope (1);
    }
}

void SynthVoice::startEnvelope (int index) noexcept
{
    auto& e = envelopes[index];
    e.stage = 1;
    e.target = 2.0f;
    e.coefficient = (index == 0 ? modulation.envelope1 : modulation.envelope2).attackCoefficient;
}

void SynthVoice::releaseEnvelope (int index) noexcept
{
    auto& e = envelopes[index];
    e.stage = 4;
    e.target = 0.0f;
    e.coefficient = (index == 0 ? modulation.envelope1 : modulation.envelope2).releaseCoefficient;
}

void SynthVoice::beginSubBlock() noexcept
{
    for (int i = 0; i < 2; ++i)
        if (startEnvelopeRequest[i])
            startEnvelope (i);
    if (restartLfoRequest[0])
        resetLfo1Phase();
    if (restartLfoRequest[1])
        resetLfo2Phase();
    for (int i = 0; i < 2; ++i)
        if (releaseEnvelopeRequest[i])
            releaseEnvelope (i);
    for (int i = 0; i < 2; ++i)
        startEnvelopeRequest[i] = releaseEnvelopeRequest[i] = restartLfoRequest[i] = 0;

    // Modulation may have changed the coefficients since the stage began.
    for (int i = 0; i < 2; ++i)
    {
        auto& e = envelopes[i];
        const auto& m = i == 0 ? modulation.envelope1 : modulation.envelope2;
        if (e.stage == 4)
            e.coefficient = m.releaseCoefficient;
        else if (e.stage == 2)
        {
            e.coefficient = m.decayCoefficient;
            e.target = m.sustainLevel;
        }
        else if (e.stage == 1)
            e.coefficient = m.attackCoefficient;
    }

    const VoiceSettings& s = *settings;
    knobTargets[pitchBendKnob] = s.pitchBend;
    knobTargets[modWheelKnob] = s.modWheel;
    knobTargets[cutoffKnob] = s.cutoff;
    knobTargets[resonanceKnob] = s.resonance;
    knobTargets[masterTuneKnob] = masterTune;
    knobTargets[fixedPitchKnob] = s.fixedPitch;
    knobTargets[pitchModDepthKnob] = s.pitchModDepth;
    knobTargets[pulseWidthKnob] = modulation.pulseWidthEffective;
    knobTargets[pulseWidthModDepthKnob] = s.pulseWidthModDepth;
    knobTargets[envelope2ResonanceKnob] = s.envelope2ResonanceDepth;
    knobTargets[lfo2ResonanceKnob] = s.lfo2ResonanceDepth;
    knobTargets[envelope1CutoffKnob] = s.envelope1CutoffDepth;
    knobTargets[envelope2CutoffKnob] = s.envelope2CutoffDepth;
    knobTargets[lfo1CutoffKnob] = s.lfo1CutoffDepth;
    knobTargets[lfo2CutoffKnob] = s.lfo2CutoffDepth;
    knobTargets[syncPitchKnob] = s.syncPitch;
}

bool SynthVoice::render (const VoiceBlockHeader* header, uint8_t* result) noexcept
{
    SynthVoice* self = this;
    uint8_t stillSounding = 0;
    renderGroup (&self, 1, header, &stillSounding);
    if (result != nullptr)
        *result = stillSounding;
    return stillSounding != 0;
}

void SynthVoice::takeOverLfos (const VoiceBlockHeader* header) noexcept
{
    if (header->handOverLfo1)
    {
        lfos[0].phase = header->lfo1Phase;
        lfos[0].increment = header->lfo1Increment;
    }
    if (header->handOverLfo2)
    {
        lfos[1].phase = header->lfo2Phase;
        lfos[1].increment = header->lfo2Increment;
    }
}

void SynthVoice::renderGroup (SynthVoice* const* voices, int count, const VoiceBlockHeader* header, uint8_t* results) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    count = std::clamp (count, 0, maxGroupSize);

    // The voices go through the header's sub-blocks in step, chunk by chunk; a voice with a
    // smaller work buffer than the others renders on its own.
    int capacity = count > 0 ? voices[0]->output.getSize() : 0;
    for (int v = 1; v < count; ++v)
        if (voices[v]->output.getSize() != capacity)
        {
            for (int w = 0; w < count; ++w)
                results[w] = voices[w]->render (header, nullptr) ? 1 : 0;
            return;
        }

    for (int v = 0; v < count; ++v)
        voices[v]->takeOverLfos (header);

    int offset = 0;
    for (int i = 0; i < header->subBlockCount; ++i)
    {
        // Never write past the work buffers, whatever the header claims.
        const int n = std::clamp (header->subBlockLengths[i], 0, capacity - offset);
        int active[maxGroupSize];   // the voices still sounding, by index
        int activeCount = 0;
        int done[maxGroupSize] {};  // samples each voice has rendered sounding
        for (int v = 0; v < count; ++v)
        {
            SynthVoice& voice = *voices[v];
            if (i > 0)
            {
                if (header->restartLfo1 != nullptr && header->restartLfo1[i] != 0)
                    voice.resetLfo1Phase();
                if (header->restartLfo2 != nullptr && header->restartLfo2[i] != 0)
                    voice.resetLfo2Phase();
            }
            if (voice.allocated && n > 0)
            {
                voice.beginSubBlock();
                if (voice.sounding)
                    active[activeCount++] = v;
            }
        }

        // Sources, filters and output stages chunk by chunk, while any voice still sounds.
        for (int position = 0; position < n && activeCount > 0;)
        {
            const int samples = std::min (n - position, VoiceLadderFilter::Control::size);
            SynthVoice* chunkVoices[maxGroupSize];
            for (int a = 0; a < activeCount; ++a)
            {
                chunkVoices[a] = voices[active[a]];
                chunkVoices[a]->renderChunkSources (header->syncVariant != 0, samples);
            }
            filterChunks (chunkVoices, activeCount, samples);

            int kept = 0;
            for (int a = 0; a < activeCount; ++a)
            {
                SynthVoice& voice = *chunkVoices[a];
                voice.finishChunk (voice.output.get() + offset + position, samples);
                done[active[a]] = position + samples;
                if (voice.sounding)
                    active[kept++] = active[a];
            }
            activeCount = kept;
            position += samples;
        }

        // What is left of the sub-block runs silent: LFOs and knobs go on.
        for (int v = 0; v < count; ++v)
        {
            SynthVoice& voice = *voices[v];
            if (voice.allocated && n > 0 && done[v] < n)
                voice.advanceSilent (voice.output.get() + offset + done[v], n - done[v]);
        }
        offset += n;
    }

    for (int v = 0; v < count; ++v)
        results[v] = voices[v]->sounding != 0 && voices[v]->allocated != 0 ? 1 : 0;
}

int SynthVoice::getRenderCost (const VoiceBlockHeader* header) const noexcept
{
    if (! allocated)
        return 1;
    if (! sounding)
        return 6;
    if (header->syncVariant)
        return 245;
    return settings->stackOn ? 328 : 190;
}

void SynthVoice::smoothKnobs() noexcept
{
    const float c = rate.mediumSmoothingF;
    for (int k = 0; k < knobCount; ++k)
        knobs[k] = knobs[k] - ((knobs[k] - knobTargets[k]) * c - 1.0e-20f);
}

void SynthVoice::advanceKnobs (int n) noexcept
{
    // n steps of the one-pole glide at once: (1 - c)^n by repeated squaring.
    float factor = 1.0f, base = 1.0f - rate.mediumSmoothingF;
    for (int m = n; m > 0; m >>= 1)
    {
        if (m & 1)
            factor *= base;
        base *= base;
    }
    for (int k = 0; k < knobCount; ++k)
        knobs[k] = knobTargets[k] + (knobs[k] - knobTargets[k]) * factor;
}

void SynthVoice::followSilentLfoRate (int l) noexcept
{
    const LfoSettings& ls = l == 0 ? settings->lfo1 : settings->lfo2;
    if (ls.rateFollowsNote && ! ls.tempoSync)
        lfos[l].increment = (std::min (lastFrequency, 22050.0f) * ls.rate * rate.samplePeriodF + 1.0e-20f) * twoPiF;
}

void SynthVoice::silentLfoWrapped (int l) noexcept
{
    const int mode = l == 0 ? 2 : 3;
    lfos[l].randomValue = (float) lfos[l].generator.next() * lfoScale + 1.0e-20f;
    if (settings->envelope1.triggerMode == mode)
        startEnvelope (0);
    if (settings->envelope2.triggerMode == mode)
        startEnvelope (1);
}

void SynthVoice::advanceLfoSilently (int l, uint64_t samples, SilentLfoRun* run) noexcept
{
    followSilentLfoRate (l);
    Lfo& lfo = lfos[l];
    const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof a) == 0; };
    if (run != nullptr && run->valid && run->samples == samples && sameBits (run->phase, lfo.phase)
        && sameBits (run->increment, lfo.increment))
    {
        lfo.phase = run->endPhase;
        for (uint64_t w = 0; w < run->wraps; ++w)
            silentLfoWrapped (l);
        return;
    }

    const float start = lfo.phase;
    uint64_t wraps = 0;
    for (uint64_t left = samples; left > 0;)
    {
        const int n = (int) std::min<uint64_t> (left, 1u << 30);
        for (int i = 0; i < n;)
        {
            i += addRepeatedly (lfo.phase, lfo.increment, n - i, twoPiF);
            if (lfo.phase > twoPiF)
            {
                lfo.phase -= twoPiF;
                silentLfoWrapped (l);
                ++wraps;
            }
        }
        left -= (uint64_t) n;
    }
    if (run != nullptr)
        *run = { start, lfo.increment, lfo.phase, samples, wraps, true };
}

void SynthVoice::advanceSilent (float* out, int n) noexcept
{
    std::fill (out, out + n, 0.0f);
    // A silent voice keeps its LFOs running, with their wrap events; the two never
    // interact, so each runs through the whole stretch on its own, wrap to wrap.
    for (int l = 0; l < 2; ++l)
        advanceLfoSilently (l, (uint64_t) n, nullptr);
    advanceKnobs (n);
}

void SynthVoice::advanceSkippedBlocks (const SkippedBlocks* skipped, int count, SilentLfoRun* lfoRuns) noexcept
{
    uint64_t samples = 0;
    for (int r = 0; r < count; ++r)
        samples += skipped[r].blocks * (uint64_t) std::clamp (skipped[r].length, 0, output.getSize());
    if (samples == 0 || ! allocated)
        return;
    juce::ScopedNoDenormals noDenormals;

    // Every skipped block would start the same way: after the first, the block start only
    // rewrites what it wrote before. The LFO additions run on across block boundaries and
    // the glide of the knobs goes block by block until a block no longer moves it.
    beginSubBlock();
    for (int l = 0; l < 2; ++l)
        advanceLfoSilently (l, samples, lfoRuns != nullptr ? lfoRuns + l : nullptr);
    if (std::memcmp (knobs, knobTargets, sizeof knobs) == 0)
        return;
    for (int r = 0; r < count; ++r)
    {
        const int length = std::clamp (skipped[r].length, 0, output.getSize());
        for (uint64_t b = 0; b < skipped[r].blocks; ++b)
        {
            float before[knobCount];
            std::copy (std::begin (knobs), std::end (knobs), before);
            advanceKnobs (length);
            if (std::memcmp (knobs, before, sizeof knobs) == 0)
                break;
        }
    }
}

void SynthVoice::renderChunkSources (bool syncVariant, int count) noexcept
{
    const bool economy = settings->economyFilter != 0;
    const int type = settings->filterType == 1 || settings->filterType == 2 ? settings->filterType : 0;
    chunk.economy = economy;
    chunk.filterType = type;
    // Path, filter type and loop variant chosen once per chunk, so the loops inside hold no such test.
    const int variant = (syncVariant ? 6 : 0) + (economy ? 3 : 0) + type;
    switch (variant)
    {
        case 0:  renderSources<false, false, 0> (count); break;
        case 1:  renderSources<false, false, 1> (count); break;
        case 2:  renderSources<false, false, 2> (count); break;
        case 3:  renderSources<false, true, 0> (count); break;
        case 4:  renderSources<false, true, 1> (count); break;
        case 5:  renderSources<false, true, 2> (count); break;
        case 6:  renderSources<true, false, 0> (count); break;
        case 7:  renderSources<true, false, 1> (count); break;
        case 8:  renderSources<true, false, 2> (count); break;
        case 9:  renderSources<true, true, 0> (count); break;
        case 10: renderSources<true, true, 1> (count); break;
        default: renderSources<true, true, 2> (count); break;
    }
}

void SynthVoice::filterChunk (int count) noexcept
{
    const auto& c = chunk.control;
    float* const y = chunk.filtered;
    const float* const saturation = tables.saturation;
    const bool steady = ! chunk.filterMoves;
    if (chunk.economy)
        switch (chunk.filterType)
        {
            case 1:  steady ? filter.processEconomy<1, true> (c, y, count, saturation) : filter.processEconomy<1, false> (c, y, count, saturation); break;
            case 2:  steady ? filter.processEconomy<2, true> (c, y, count, saturation) : filter.processEconomy<2, false> (c, y, count, saturation); break;
            default: steady ? filter.processEconomy<0, true> (c, y, count, saturation) : filter.processEconomy<0, false> (c, y, count, saturation); break;
        }
    else
        switch (chunk.filterType)
        {
            case 1:  steady ? filter.processFine<1, true> (c, y, count, saturation) : filter.processFine<1, false> (c, y, count, saturation); break;
            case 2:  steady ? filter.processFine<2, true> (c, y, count, saturation) : filter.processFine<2, false> (c, y, count, saturation); break;
            default: steady ? filter.processFine<0, true> (c, y, count, saturation) : filter.processFine<0, false> (c, y, count, saturation); break;
        }
}

void SynthVoice::filterChunks (SynthVoice* const* voices, int count, int samples) noexcept
{
    // Two or more voices on one path with one filter type share the vector lanes.
    const bool economy = voices[0]->chunk.economy;
    bool lanes = count > 1;
    for (int v = 0; v < count && lanes; ++v)
        lanes = voices[v]->chunk.economy == economy && voices[v]->chunk.filterType == voices[0]->chunk.filterType;
    if (! lanes)
    {
        for (int v = 0; v < count; ++v)
            voices[v]->filterChunk (samples);
        return;
    }

    VoiceLadderFilter* filters[maxGroupSize] {};
    const VoiceLadderFilter::Control* controls[maxGroupSize] {};
    bool steady[maxGroupSize] {};
    float* outputs[maxGroupSize] {};
    for (int v = 0; v < count; ++v)
    {
        SynthVoice& voice = *voices[v];
        filters[v] = &voice.filter;
        controls[v] = &voice.chunk.control;
        steady[v] = ! voice.chunk.filterMoves;
        outputs[v] = voice.chunk.filtered;
    }
    const float* const saturation = voices[0]->tables.saturation;
    const auto run = [&] (auto lanesOfWidth)
    {
        using V = decltype (lanesOfWidth);
        if (economy)
            switch (voices[0]->chunk.filterType)
            {
                case 1:  VoiceLadderFilter::processEconomyLanes<1, V> (filters, controls, steady, outputs, samples, saturation); break;
                case 2:  VoiceLadderFilter::processEconomyLanes<2, V> (filters, controls, steady, outputs, samples, saturation); break;
                default: VoiceLadderFilter::processEconomyLanes<0, V> (filters, controls, steady, outputs, samples, saturation); break;
            }
        else
            switch (voices[0]->chunk.filterType)
            {
                case 1:  VoiceLadderFilter::processFineLanes<1, V> (filters, controls, steady, outputs, samples, saturation); break;
                case 2:  VoiceLadderFilter::processFineLanes<2, V> (filters, controls, steady, outputs, samples, saturation); break;
                default: VoiceLadderFilter::processFineLanes<0, V> (filters, controls, steady, outputs, samples, saturation); break;
            }
    };
    // Up to four voices fill one vector; more run as two, whose chains the processor overlaps.
    if (count <= Float4::lanes)
        run (Float4());
    else
        run (Float8());
}

void SynthVoice::finishChunk (float* out, int count) noexcept
{
    // Output stage: fixed offset, DC blocker, amplitude curve, signed peak follower.
    const float blockerCoef = blockerCoefficient, decay = peakDecay + 1.0e-20f;
    float blockIn = blockerInput, blockOut = blockerOutput, pk = peak;
    const float* const compensation = chunk.compensation;
    const float* const ampCurve = chunk.ampCurve;
    const float* const filtered = chunk.filtered;
    const bool compensationMoves = chunk.compensationMoves;
    const float outputCompensation = chunk.outputCompensation;
    for (int j = 0; j < count; ++j)
    {
        const float o = (compensationMoves ? compensation[j] : outputCompensation) * filtered[j] - 0.056f;
        blockOut = blockerCoef * blockOut + (o - blockIn) + 1.0e-20f;
        blockIn = o;
        const float value = blockOut * ampCurve[j] + 1.0e-20f;
        pk = std::max (value, pk * decay);
        out[j] = value;
        if (pk < 2.0e-5f)
        {
            // The rest of this chunk's sources already ran; it plays silence.
            sounding = 0;
            std::fill (out + j + 1, out + count, 0.0f);
            break;
        }
    }
    blockerInput = blockIn;
    blockerOutput = blockOut;
    peak = pk;
}

bool SynthVoice::knobsSettled() const noexcept
{
    // A knob whose next glide step leaves it unchanged stays put for the whole sub-block.
    const float c = rate.mediumSmoothingF;
    for (int k = 0; k < knobCount; ++k)
        if (knobs[k] - ((knobs[k] - knobTargets[k]) * c - 1.0e-20f) != knobs[k])
            return false;
    return true;
}

template <bool syncVariant, bool economy, int filterType>
void SynthVoice::renderSources (int count) noexcept
{
    const VoiceSettings& s = *settings;
    const VoiceLookupTables& t = tables;
    const float* const steps = stepTable;
    const float* const coarsePoles = economy ? t.coarseDecay : t.quarterCoarseDecay;
    const float* const finePoles = economy ? t.fineDecay : t.quarterFineDecay;
    const float invRate = rate.samplePeriodF;
    const float smooth = smoothingCoefficient;
    const float slope = dcSlope, dcCoef = dcCoefficient;
    const int rateIndex = rate.rateIndex;

    const bool drifting = ! syncVariant && s.driftAmount != 0.0f;
    const bool positive1 = s.envelope1.positive != 0, positive2 = s.envelope2.positive != 0;
    const int amplitudeSource = s.amplitudeSource, pitchModSource = s.pitchModSource;
    const int pwmSource = s.pulseWidthModSource, noiseColour = s.noiseColour;
    const int waveform1 = s.lfo1.waveform, waveform2 = s.lfo2.waveform;
    const bool env1OnLfo1 = s.envelope1.triggerMode == 2, env2OnLfo1 = s.envelope2.triggerMode == 2;
    const bool env1OnLfo2 = s.envelope1.triggerMode == 3, env2OnLfo2 = s.envelope2.triggerMode == 3;
    const bool lfo1FollowsNote = s.lfo1.rateFollowsNote && ! s.lfo1.tempoSync;
    const bool lfo2FollowsNote = s.lfo2.rateFollowsNote && ! s.lfo2.tempoSync;
    const float lfo1Rate = s.lfo1.rate, lfo2Rate = s.lfo2.rate;
    const bool stackOn = ! syncVariant && s.stackOn != 0;
    // The noise generator runs only while something listens to it.
    const bool needsNoise = modulation.noiseLevelEffective != 0.0f || waveform1 == 5 || waveform2 == 5;
    const bool tracking = s.keyboardTracking != 0;
    const float keyFollow = s.keyFollow;
    const float ampScale = modulation.amplitudeScale, glideCoef = glideCoefficient, target = targetPitch;
    const float syncMix = modulation.syncMixEffective;
    const auto& m1 = modulation.envelope1;
    const auto& m2 = modulation.envelope2;
    const float attack1 = m1.attackCoefficient, decay1 = m1.decayCoefficient, sustain1 = m1.sustainLevel;
    const float attack2 = m2.attackCoefficient, decay2 = m2.decayCoefficient, sustain2 = m2.sustainLevel;
    const float sawLevel = modulation.sawLevelEffective, pulseLevel = modulation.pulseLevelEffective;
    const float subLevel = modulation.subLevelEffective, noiseLevel = modulation.noiseLevelEffective;
    const bool sawFollows = s.sawFollowsEnvelope1, pulseFollows = s.pulseFollowsEnvelope1;
    const bool subFollows = s.subFollowsEnvelope1, noiseFollows = s.noiseFollowsEnvelope1;
    const float sawGain = s.sawGain;
    const double subOffset = subPulseOffset;
    const int mode = subMode;
    const float ratio = subRatio;
    const float inGain = inputGain, outGain = outputGain;
    const bool compensate = gainCompensation != 0;
    float stackRatios[8], stackLevels[8];
    for (int k = 0; k < 8; ++k)
    {
        stackRatios[k] = s.stackRatios[k];
        stackLevels[k] = s.stackLevels[k];
    }

    // Knob-derived terms: recomputed per sample only while a knob still glides.
    const bool smoothing = ! knobsSettled();
    struct Derived
    {
        float bendPitch, vibrato, wheelCutoff, pitchModDepth, trackedBase, pwmDepth, pulseWidth;
        float lfo1Cutoff, lfo2Cutoff, env1Cutoff, env2Cutoff, cutoffBase;
        float lfo2Resonance, env2Resonance, resonanceBase, syncPitch;
    } d {};
    auto derive = [&]
    {
        const auto& m = modulation;
        d.bendPitch = knobs[pitchBendKnob] * s.bendPitchRange;
        d.vibrato = knobs[modWheelKnob] * s.wheelVibratoDepth;
        d.wheelCutoff = knobs[modWheelKnob] * s.wheelCutoffDepth;
        d.pitchModDepth = knobs[pitchModDepthKnob] + m.pitchModDepth;
        d.trackedBase = tracking ? knobs[masterTuneKnob] + unisonDetune + tuningScatter : knobs[fixedPitchKnob] + unisonDetune;
        d.pwmDepth = knobs[pulseWidthModDepthKnob] + m.pulseWidthModDepth;
        d.pulseWidth = knobs[pulseWidthKnob];
        d.lfo1Cutoff = 90.0f * (knobs[lfo1CutoffKnob] + m.lfo1CutoffDepth);
        d.lfo2Cutoff = 90.0f * (knobs[lfo2CutoffKnob] + m.lfo2CutoffDepth);
        d.env1Cutoff = knobs[envelope1CutoffKnob] + m.envelope1CutoffDepth;
        d.env2Cutoff = knobs[envelope2CutoffKnob] + m.envelope2CutoffDepth;
        d.cutoffBase = knobs[pitchBendKnob] * s.bendCutoffRange + cutoffSpread + knobs[cutoffKnob] + m.cutoff
                     - s.keyFollowOffset + (s.transposeMovesCutoff ? s.transpose : 0.0f);
        d.lfo2Resonance = 4.0f * (knobs[lfo2ResonanceKnob] + m.lfo2ResonanceDepth);
        d.env2Resonance = 4.0f * (knobs[envelope2ResonanceKnob] + m.envelope2ResonanceDepth);
        d.resonanceBase = 4.0f * (knobs[resonanceKnob] + m.resonance);
        d.syncPitch = knobs[syncPitchKnob] + m.syncPitch;
    };
    derive();
    const float transposePitch = tracking ? s.transpose : 0.0f;

    // State in locals for the sub-block; written back below.
    Envelope en1 = envelopes[0], en2 = envelopes[1];
    Follower g = gate;
    Lfo lfo1 = lfos[0], lfo2 = lfos[1];
    Generator noiseGen = noiseGenerator;
    float smLfo1 = smoothedLfo[0], smLfo2 = smoothedLfo[1], amp = amplitude, glide = glidePitch;
    float dcM = dcMain, dcS = dcSub, dcMaster_ = dcMaster;
    float dark0 = darkNoise[0], dark1 = darkNoise[1], dark2 = darkNoise[2], dark3 = darkNoise[3];
    float brightY0 = brightNoiseY[0], brightY1 = brightNoiseY[1], brightX0 = brightNoiseX[0], brightX1 = brightNoiseX[1];
    double sawPh = saw.phase, edgePh = edge.phase;
    double subPh = subSaw.phase, subEdgePh = subEdge.phase, subThirdPh = subThird.phase;
    float sawAcc = saw.ring.accumulator, edgeAcc = edge.ring.accumulator;
    float subAcc = subSaw.ring.accumulator, subEdgeAcc = subEdge.ring.accumulator, subThirdAcc = subThird.ring.accumulator;
    float frequency = lastFrequency;

    // Values looked up again only when their inputs change.
    float lastPitch = std::numeric_limits<float>::quiet_NaN(), lastSlavePitch = lastPitch;
    float lastCutoff = lastPitch, lastResonance = lastPitch;
    float pitchCycles = 0.0f, masterCycles = 0.0f, slavePitchCycles = 0.0f, lastCycles = lastPitch;
    double increment = 0.0;
    float stackIncrements[8] {};
    VoiceLadderFilter::Coefficients poles {};
    VoiceLadderFilter::Factors factors {};
    float outputCompensation = 1.0f, resonanceGain = 1.0f;

    // The chunk's filter input and coefficients, read by the filter and the output stage next.
    VoiceLadderFilter::Control& control = chunk.control;
    float* const compensation = chunk.compensation;
    float* const ampCurve = chunk.ampCurve;
    float cycles[VoiceLadderFilter::Control::size], slaveCycles[VoiceLadderFilter::Control::size];
    float thetas[VoiceLadderFilter::Control::size], env1s[VoiceLadderFilter::Control::size];
    float noises[VoiceLadderFilter::Control::size];
    float cutoffs[VoiceLadderFilter::Control::size], resonances[VoiceLadderFilter::Control::size];
    float resonanceGains[VoiceLadderFilter::Control::size];
    const float* const amplitudeCurve = t.amplitudeCurve;

    auto startOnWrap = [] (Envelope& e, float attack)
    {
        e.stage = 1;
        e.target = 2.0f;
        e.coefficient = attack;
    };

    // With every modulation depth on cutoff and resonance negligible (a knob at rest at 0 sits
    // at the smoother's 1e-20 floor, about 2e-18) or its envelope at rest, no knob gliding and
    // the glide at rest (a step leaves it unchanged), both sums hold their value for the whole
    // chunk; the terms left out would move the cutoff by less than a billionth of a semitone.
    const auto negligible = [] (float depth) { return std::abs (depth) < 1.0e-9f; };
    const bool glideHolds = ! tracking || glide + ((target - glide) * glideCoef + 1.0e-20f) == glide;
    // An envelope rests when its next step leaves it unchanged; only a restart moves it then,
    // and one triggered by an LFO may restart on any sample.
    const auto rests = [] (const Envelope& e, bool lfoTriggered)
    {
        return ! lfoTriggered && e.stage != 1 && e.value + ((e.target - e.value) * e.coefficient + 1.0e-20f) == e.value;
    };
    const bool env1Rests = rests (en1, env1OnLfo1 || env1OnLfo2), env2Rests = rests (en2, env2OnLfo1 || env2OnLfo2);
    const bool filterMoves = smoothing || ! negligible (d.wheelCutoff) || ! negligible (d.lfo2Cutoff)
                          || ! negligible (d.lfo1Cutoff) || ! (negligible (d.env2Cutoff) || env2Rests)
                          || ! (negligible (d.env1Cutoff) || env1Rests)
                          || ! negligible (d.lfo2Resonance) || ! (negligible (d.env2Resonance) || env2Rests)
                          || (keyFollow != 0.0f && (! negligible (d.pitchModDepth) || ! glideHolds))
                          || ! std::isfinite (smLfo1) || ! std::isfinite (smLfo2);
    // The resonance alone may hold while the cutoff moves.
    const bool resonanceMoves = smoothing || ! negligible (d.lfo2Resonance) || ! (negligible (d.env2Resonance) || env2Rests)
                             || ! std::isfinite (smLfo2);
    // What depends on the resonance alone, looked up again when it moves.
    auto retuneResonance = [&] (float newResonance) PLIX_INLINE_LAMBDA
    {
        if (newResonance != lastResonance)
        {
            lastResonance = newResonance;
            if constexpr (! economy)
                resonanceGain = VoiceLadderFilter::resonanceGain (newResonance, t);
            outputCompensation = 2.0f * outGain
                               * (compensate ? newResonance / (newResonance * -0.30918828f + 3.9338067f) + 1.0f : 1.0f);
        }
    };
    // New poles and factors for a cutoff or resonance that moved.
    auto retune = [&] (float newCutoff, float newResonance) PLIX_INLINE_LAMBDA
    {
        if (newCutoff != lastCutoff || newResonance != lastResonance)
        {
            if (newCutoff != lastCutoff)
                poles = VoiceLadderFilter::coefficients (newCutoff, t, coarsePoles, finePoles, filterType != 0);
            lastCutoff = newCutoff;
            retuneResonance (newResonance);
            if constexpr (economy)
                factors = VoiceLadderFilter::economyFactors (poles.warped, newCutoff, newResonance, filterType, rateIndex, t);
            else
                factors = VoiceLadderFilter::fineFactors (newCutoff, newResonance, resonanceGain, filterType, t);
        }
    };

    float cutoff = 0.0f, resonance = 0.0f;
    if (! filterMoves)
    {
        // The per-sample sums with the negligible terms left out, in the same order.
        const float tracked = d.trackedBase + (tracking ? glide : 0.0f);
        const float e1 = positive1 ? en1.value : 1.0f - en1.value, e2 = positive2 ? en2.value : 1.0f - en2.value;
        cutoff = d.env2Cutoff * e2 + d.env1Cutoff * e1 + d.cutoffBase + keyFollow * tracked;
        resonance = std::min (e2 * d.env2Resonance + d.resonanceBase, 4.0f);
        retune (cutoff, resonance);
        control.setFor<economy, filterType> (0, poles, factors);
    }
    else if (! resonanceMoves)
    {
        const float e2 = positive2 ? en2.value : 1.0f - en2.value;
        resonance = std::min (e2 * d.env2Resonance + d.resonanceBase, 4.0f);
        retuneResonance (resonance);
        resonances[0] = resonance;
        resonanceGains[0] = resonanceGain;
    }

    // The same for the oscillator pitch (free-running loop) and the pulse edge: without
    // vibrato, pitch modulation, drift, gliding knobs or a moving glide, and without pulse-width
    // modulation, each is the value its per-sample formula gives with the modulated terms at zero.
    const bool pitchHolds = ! syncVariant && ! smoothing && ! drifting && negligible (d.vibrato)
                         && negligible (d.pitchModDepth) && glideHolds;
    const bool pulseHolds = ! smoothing && negligible (d.pwmDepth);
    if (pitchHolds)
    {
        lastPitch = d.bendPitch + (d.trackedBase + (tracking ? glide : 0.0f)) + transposePitch;
        frequency = oscillatorFrequency (lastPitch);
        pitchCycles = frequency * invRate;
    }
    const float heldTheta = pulseEdgeDistance ((1.0f - 0.0f) * 0.96f + 0.04f - d.pulseWidth);

    // Sources and modulation, then the oscillators and the mixer, sample by sample.
    for (int j = 0; j < count; ++j)
    {
        // LFOs and their wrap events.
        if (lfo1FollowsNote)
            lfo1.increment = (std::min (frequency, 22050.0f) * lfo1Rate * invRate + 1.0e-20f) * twoPiF;
        if (lfo2FollowsNote)
            lfo2.increment = (std::min (frequency, 22050.0f) * lfo2Rate * invRate + 1.0e-20f) * twoPiF;
        lfo1.phase += lfo1.increment;
        if (lfo1.phase > twoPiF)
        {
            lfo1.phase -= twoPiF;
            lfo1.randomValue = (float) lfo1.generator.next() * lfoScale + 1.0e-20f;
            if (env1OnLfo1)
                startOnWrap (en1, attack1);
            if (env2OnLfo1)
                startOnWrap (en2, attack2);
        }
        lfo2.phase += lfo2.increment;
        if (lfo2.phase > twoPiF)
        {
            lfo2.phase -= twoPiF;
            lfo2.randomValue = (float) lfo2.generator.next() * lfoScale + 1.0e-20f;
            if (env1OnLfo2)
                startOnWrap (en1, attack1);
            if (env2OnLfo2)
                startOnWrap (en2, attack2);
            if (drifting)
                driftRandom = (float) driftGenerator.next() * lfoScale;
        }
        if (drifting)
        {
            driftRandom = (lfo1.randomValue + lfo2.randomValue + driftRandom) * 0.3765244f;
            driftSmoothed = driftSmoothed - ((driftSmoothed - driftRandom) * driftCoefficient + 1.0e-20f);
        }

        // Gate follower and envelopes.
        g.value += (g.target - g.value) * g.coefficient + 1.0e-20f;
        en1.value += (en1.target - en1.value) * en1.coefficient + 1.0e-20f;
        if (en1.stage == 1 && en1.value >= 1.0f)
        {
            en1.stage = 2;
            en1.value = 1.0f;
            en1.coefficient = decay1;
            en1.target = sustain1;
        }
        en2.value += (en2.target - en2.value) * en2.coefficient + 1.0e-20f;
        if (en2.stage == 1 && en2.value >= 1.0f)
        {
            en2.stage = 2;
            en2.value = 1.0f;
            en2.coefficient = decay2;
            en2.target = sustain2;
        }
        const float E1 = en1.value, E2 = en2.value;
        const float e1 = positive1 ? E1 : 1.0f - E1;
        const float e2 = positive2 ? E2 : 1.0f - E2;

        if (smoothing)
        {
            smoothKnobs();
            derive();
        }

        // Noise.
        float noise = 0.0f;
        if (needsNoise)
        {
            const float white = (float) noiseGen.next() * noiseScale;
            noise = white;
            if (noiseColour == 2)
            {
                dark0 = white - (white - dark0) * darkPole1 + 1.0e-20f;
                dark1 = dark0 - (dark0 - dark1) * darkPole1 + 1.0e-20f;
                dark2 = white - (white - dark2) * darkPole2 + 1.0e-20f;
                dark3 = dark2 - (dark2 - dark3) * darkPole2 + 1.0e-20f;
                noise = (dark1 + 0.244f * dark3) * 4.0f;
            }
            else if (noiseColour == 1)
            {
                brightY0 = brightPole * brightY0 + (white - brightX0) * brightGain + 1.0e-20f;
                brightX0 = white;
                brightY1 = brightPole * brightY1 + (brightY0 - brightX1) * brightGain + 1.0e-20f;
                brightX1 = brightY0;
                noise = brightY1;
            }
        }

        // LFO waveforms; the vibrato always takes LFO 1's triangle.
        float triangle1 = triangle (lfo1.phase);
        float lfo1Out = waveform1 == 0 ? triangle1 : lfoWaveform (waveform1, lfo1.phase, lfo1.randomValue, noise);
        float lfo2Out = lfoWaveform (waveform2, lfo2.phase, lfo2.randomValue, noise);
        if constexpr (syncVariant)
        {
            lfo1Out = clampUnit (lfo1Out);
            lfo2Out = clampUnit (lfo2Out);
            triangle1 = clampUnit (triangle1);
        }

        float source;
        switch (amplitudeSource)
        {
            case 1:  source = positive2 ? E2 : g.value * (1.0f - E2); break;
            case 2:  source = g.value; break;
            case 3:  source = (smLfo2 + 1.0f) * E2 * 0.5f; break;
            default: source = positive1 ? E1 : g.value * (1.0f - E1); break;
        }

        float modSource;
        switch (pitchModSource)
        {
            case 1:  modSource = syncVariant ? (lfo2Out + 1.0f) * 24.0f : lfo2Out * 12.0f; break;
            case 2:  modSource = e1 * 48.0f; break;
            case 3:  modSource = e2 * 48.0f; break;
            default: modSource = syncVariant ? (lfo1Out + 1.0f) * 24.0f : lfo1Out * 12.0f; break;
        }
        const float pitchMod = modSource * d.pitchModDepth;

        smLfo1 = smLfo1 - ((smLfo1 - lfo1Out) * smooth + 1.0e-20f);
        smLfo2 = smLfo2 - ((smLfo2 - lfo2Out) * smooth + 1.0e-20f);
        amp = amp - ((amp - source * ampScale) * smooth + 1.0e-20f);
        glide += (target - glide) * glideCoef + 1.0e-20f;

        // Computed only where a moving pitch or cutoff reads them.
        auto trackedPitch = [&] { return d.trackedBase + (tracking ? glide : 0.0f); };
        auto basePitchOf = [&] (float tracked) { return d.bendPitch + d.vibrato * triangle1 + tracked + transposePitch; };

        float theta = heldTheta;
        if (! pulseHolds)
        {
            float w;
            switch (pwmSource)
            {
                case 1:  w = d.pwmDepth * (smLfo2 * 0.5f + 0.5f); break;
                case 2:  w = d.pwmDepth * e1; break;
                case 3:  w = d.pwmDepth * e2; break;
                default: w = d.pwmDepth * (smLfo1 * 0.5f + 0.5f); break;
            }
            theta = pulseEdgeDistance ((1.0f - w) * 0.96f + 0.04f - d.pulseWidth);
        }

        // Pitch to cycles per sample, looked up again only when the pitch moves.
        if constexpr (! syncVariant)
        {
            if (! pitchHolds)
            {
                const float pitch = basePitchOf (trackedPitch()) + pitchMod + (drifting ? driftSmoothed * 48.0f * s.driftAmount : 0.0f);
                if (pitch != lastPitch)
                {
                    lastPitch = pitch;
                    frequency = oscillatorFrequency (pitch);
                    pitchCycles = frequency * invRate;
                }
            }
            cycles[j] = pitchCycles;
        }
        else
        {
            // The master runs at the played pitch; the slave adds the modulation and the sync offset.
            const float basePitch = basePitchOf (trackedPitch());
            if (basePitch != lastPitch)
            {
                lastPitch = basePitch;
                masterCycles = oscillatorFrequency (basePitch) * invRate;
            }
            const float slavePitch = basePitch + pitchMod + d.syncPitch;
            if (slavePitch != lastSlavePitch)
            {
                lastSlavePitch = slavePitch;
                frequency = oscillatorFrequency (slavePitch);
                slavePitchCycles = frequency * invRate;
            }
            cycles[j] = masterCycles;
            slaveCycles[j] = slavePitchCycles;
        }
        thetas[j] = theta;
        env1s[j] = e1;
        noises[j] = noise;

        // Cutoff in semitones and resonance.
        if (filterMoves)
        {
            cutoff = d.wheelCutoff * triangle1 + d.lfo2Cutoff * smLfo2 + d.lfo1Cutoff * smLfo1
                   + d.env2Cutoff * e2 + d.env1Cutoff * e1 + d.cutoffBase + keyFollow * (pitchMod + trackedPitch());
            if (resonanceMoves)
            {
                resonance = std::min ((smLfo2 * 0.5f + 0.5f) * d.lfo2Resonance + e2 * d.env2Resonance + d.resonanceBase, 4.0f);
                retuneResonance (resonance);
                compensation[j] = outputCompensation;
            }

            if constexpr (economy)
            {
                retune (cutoff, resonance);
                control.setFor<economy, filterType> (j, poles, factors);
            }
            else
            {
                // The fine path's coefficients follow for the whole chunk at once, below.
                cutoffs[j] = cutoff;
                if (resonanceMoves)
                {
                    resonances[j] = resonance;
                    resonanceGains[j] = resonanceGain;
                }
            }
        }
        ampCurve[j] = amplitudeCurve[clampedTableIndex (amp * 32767.0f, 32767)];
    }

    if constexpr (! economy)
        if (filterMoves)
            VoiceLadderFilter::fineControls<filterType> (control, cutoffs, resonances, resonanceGains, ! resonanceMoves, count, t);

    // An oscillator at level 0 adds exactly nothing to the mix (its channel is finite): its
    // corrections are not summed, and its ring catches up on the samples it skipped before
    // each new jump and at the chunk's end, so it is where it would be had they been read.
    const bool pulseSilent = ! syncVariant && pulseLevel == 0.0f;
    const bool subSilent = subLevel == 0.0f && mode != 4;
    int edgeDone = 0, subSawDone = 0, subEdgeDone = 0;
    const auto catchUp = [] (BandLimitedStepRing& ring, int& done, int now)
    {
        ring.advance (now - done);
        done = now;
    };

    // Oscillators, stack, sub-oscillator and mixer.
    for (int j = 0; j < count; ++j)
    {
        const double theta = (double) thetas[j];
        const float e1 = env1s[j];
        float sawChannel, pulseChannel, subCycles;
        double subIncrement;

        if constexpr (! syncVariant)
        {
            const float p = cycles[j];
            if (p != lastCycles)
            {
                lastCycles = p;
                increment = twoPi * (double) p;
                if (stackOn)
                    for (int k = 0; k < 8; ++k)
                        stackIncrements[k] = p * stackRatios[k];
            }

            dcM += (p * slope + 0.031961f - dcM) * dcCoef + 1.0e-20f;
            sawPh += increment;
            edgePh += increment;
            sawAcc += p;
            edgeAcc += p;
            if (edgePh + theta > twoPi)
            {
                if (pulseSilent)
                    catchUp (edge.ring, edgeDone, j);
                edge.ring.addJump (jumpPosition (edgePh + theta - twoPi, increment));
                edgePh = sawPh - twoPi;
                edgeAcc -= 1.0f;
            }
            if (sawPh > twoPi)
            {
                sawPh -= twoPi;
                saw.ring.addJump (jumpPosition (sawPh, increment));
                sawAcc -= 1.0f;
            }
            const float sawValue = saw.ring.nextCorrection (steps) + sawAcc - 0.5f - 0.9f * dcM;
            pulseChannel = 0.0f;
            if (! pulseSilent)
            {
                const float edgeValue = edge.ring.nextCorrection (steps) + edgeAcc - 0.5f - dcM;
                pulseChannel = sawValue - edgeValue - 0.5f;
            }

            float stack = 0.0f;
            if (stackOn)
            {
                for (int k = 0; k < 8; ++k)
                {
                    BandLimitedStepRing& ring = stackRings[k];
                    const float pk = stackIncrements[k];
                    stackPhases[k] += twoPiF * pk;
                    ring.accumulator += pk;
                    if (stackPhases[k] > twoPiF)
                    {
                        stackPhases[k] -= twoPiF;
                        ring.addJump ((int) std::min (stackPhases[k] / pk * 162.97466f, 76018.0f));
                        ring.accumulator -= 1.0f;
                    }
                    stack += stackLevels[k] * (ring.nextCorrection (steps) + ring.accumulator - 0.5f - dcM);
                }
            }
            sawChannel = (stack + sawValue) * sawGain;
            subIncrement = increment * (double) ratio;
            subCycles = p * ratio;
        }
        else
        {
            const float pm = cycles[j], ps = slaveCycles[j];
            const double incM = twoPi * (double) pm, incS = twoPi * (double) ps;

            dcMaster_ += (pm * slope + 0.031961f - dcMaster_) * dcCoef + 1.0e-20f;
            dcM += (ps * slope - dcM) * dcCoef + 1.0e-20f;

            masterSaw.phase += incM;
            masterEdge.phase += incM;
            masterSaw.ring.accumulator += pm;
            masterEdge.ring.accumulator += pm;
            if (masterEdge.phase + theta > twoPi)
            {
                masterEdge.ring.addJump (jumpPosition (masterEdge.phase + theta - twoPi, incM));
                masterEdge.phase = masterSaw.phase - twoPi;
                masterEdge.ring.accumulator -= 1.0f;
            }

            const double sawBefore = sawPh, edgeBefore = edgePh;
            sawPh += incS;
            edgePh += incS;
            sawAcc += ps;
            edgeAcc += ps;

            if (masterSaw.phase > twoPi)
            {
                const double mPhase = masterSaw.phase, mBefore = mPhase - incM;
                const double mOvershoot = mPhase - twoPi;
                const double speed = (double) pm / (double) ps;

                // A slave wrap that came after the master's restart in time never happened.
                auto keepsOwnWrap = [&] (double phase, double before, double overshoot)
                {
                    const bool drop = std::abs (phase - mPhase) > 1.0e-12
                                   && (phase < mPhase || (overshoot * speed < mOvershoot && before < mBefore));
                    return ! drop;
                };
                if (edgePh + theta > twoPi && keepsOwnWrap (edgePh + theta, edgeBefore + theta, edgePh + theta - twoPi))
                {
                    edge.ring.addJump (jumpPosition (edgePh + theta - twoPi, incS));
                    edgePh -= twoPi;
                    edgeAcc -= 1.0f;
                }
                if (sawPh > twoPi && keepsOwnWrap (sawPh, sawBefore, sawPh - twoPi))
                {
                    sawPh -= twoPi;
                    saw.ring.addJump (jumpPosition (sawPh, incS));
                    sawAcc -= 1.0f;
                }

                masterSaw.phase = mOvershoot;
                masterSaw.ring.addJump (jumpPosition (mOvershoot, incM));
                masterSaw.ring.accumulator -= 1.0f;

                const double restart = mOvershoot / speed;
                syncJumpSaw = (float) ((sawPh - restart) / twoPi);
                syncJumpEdge = (float) ((edgePh - restart) / twoPi);
                sawAcc -= syncJumpSaw;
                edgeAcc -= syncJumpEdge;
                sawPh = edgePh = restart;
            }
            else
            {
                if (edgePh + theta > twoPi)
                {
                    edge.ring.addJump (jumpPosition (edgePh + theta - twoPi, incS));
                    edgePh = sawPh - twoPi;
                    edgeAcc -= 1.0f;
                }
                if (sawPh > twoPi)
                {
                    sawPh -= twoPi;
                    saw.ring.addJump (jumpPosition (sawPh, incS));
                    sawAcc -= 1.0f;
                }
            }

            const float masterCorrection = masterSaw.ring.nextCorrection (steps);
            const float masterSawValue = masterCorrection + masterSaw.ring.accumulator - 0.5f - 0.9f * dcMaster_;
            const float masterPulse = masterSawValue
                                    - (masterEdge.ring.nextCorrection (steps) + masterEdge.ring.accumulator - 0.5f - dcMaster_)
                                    - 0.5f;
            const float slaveSaw = syncJumpSaw * masterCorrection + saw.ring.nextCorrection (steps) + sawAcc - 0.5f - dcM;
            const float slavePulse = slaveSaw
                                   - (syncJumpEdge * masterCorrection + edge.ring.nextCorrection (steps) + edgeAcc - 0.5f - dcM)
                                   - 0.5f;
            sawChannel = slaveSaw + (masterSawValue - slaveSaw) * syncMix;
            pulseChannel = slavePulse + (masterPulse - slavePulse) * syncMix;
            subIncrement = incM * (double) ratio;
            subCycles = pm * ratio;
        }

        // Sub-oscillator: saw, edge and a third phase for the mode-4 blend.
        dcS += (slope * subCycles - dcS) * dcCoef + 1.0e-20f;
        subPh += subIncrement;
        subEdgePh += subIncrement;
        subThirdPh += subIncrement;
        subAcc += subCycles;
        subEdgeAcc += subCycles;
        subThirdAcc += subCycles;
        if (subEdgePh + subOffset > twoPi)
        {
            if (subSilent)
                catchUp (subEdge.ring, subEdgeDone, j);
            subEdge.ring.addJump (jumpPosition (subEdgePh + subOffset - twoPi, subIncrement));
            subEdgePh -= twoPi;
            subEdgeAcc -= 1.0f;
        }
        if (subThirdPh + threeHalfPi > twoPi)
        {
            subThird.ring.addJump (jumpPosition (subThirdPh + threeHalfPi - twoPi, subIncrement));
            subThirdPh -= twoPi;
            subThirdAcc -= 1.0f;
        }
        if (subPh > twoPi)
        {
            subPh -= twoPi;
            if (subSilent)
                catchUp (subSaw.ring, subSawDone, j);
            subSaw.ring.addJump (jumpPosition (subPh, subIncrement));
            subAcc -= 1.0f;
            subEdgePh = subThirdPh = subPh;
        }
        float sub = 0.0f;
        if (! subSilent)
        {
            const float S = subSaw.ring.nextCorrection (steps) + subAcc - 0.5f - dcS;
            const float P = subEdge.ring.nextCorrection (steps) + subEdgeAcc - dcS;
            switch (mode)
            {
                case 1: case 3: sub = S; break;
                case 4:
                {
                    const float Q = subThird.ring.nextCorrection (steps) + subThirdAcc - dcS;
                    sub = (0.8f * (P - 0.25f) + 0.2f * (Q + 0.25f) - S) * 1.1648f;
                    break;
                }
                default: sub = P - S; break;
            }
        }

        const float mix = (sawFollows ? e1 : 1.0f) * sawLevel * sawChannel + 1.0e-20f
                        + (pulseFollows ? e1 : 1.0f) * pulseLevel * pulseChannel + 1.0e-20f
                        + (subFollows ? e1 : 1.0f) * subLevel * sub + 1.0e-20f
                        + (noiseFollows ? e1 : 1.0f) * noiseLevel * noises[j] + 1.0e-20f;
        control.input[j] = mix * inGain;
    }
    if (pulseSilent)
        catchUp (edge.ring, edgeDone, count);
    if (subSilent)
    {
        catchUp (subSaw.ring, subSawDone, count);
        catchUp (subEdge.ring, subEdgeDone, count);
    }


    chunk.filterMoves = filterMoves;
    chunk.compensationMoves = filterMoves && resonanceMoves;
    chunk.outputCompensation = outputCompensation;
    if constexpr (economy)
        filter.setLastWarpedCutoff (poles.warped);
    envelopes[0] = en1;
    envelopes[1] = en2;
    gate = g;
    lfos[0] = lfo1;
    lfos[1] = lfo2;
    noiseGenerator = noiseGen;
    smoothedLfo[0] = smLfo1;
    smoothedLfo[1] = smLfo2;
    amplitude = amp;
    glidePitch = glide;
    dcMain = dcM;
    dcSub = dcS;
    dcMaster = dcMaster_;
    darkNoise[0] = dark0; darkNoise[1] = dark1; darkNoise[2] = dark2; darkNoise[3] = dark3;
    brightNoiseY[0] = brightY0; brightNoiseY[1] = brightY1; brightNoiseX[0] = brightX0; brightNoiseX[1] = brightX1;
    saw.phase = sawPh;
    edge.phase = edgePh;
    subSaw.phase = subPh;
    subEdge.phase = subEdgePh;
    subThird.phase = subThirdPh;
    saw.ring.accumulator = sawAcc;
    edge.ring.accumulator = edgeAcc;
    subSaw.ring.accumulator = subAcc;
    subEdge.ring.accumulator = subEdgeAcc;
    subThird.ring.accumulator = subThirdAcc;
    lastFrequency = frequency;
}
