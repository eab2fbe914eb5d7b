/*
 * Runs a layer's voices block by block. beginBlock splits the block at clock ticks, decides which
 * silent voices may skip it and orders the voices into groups; renderVoiceGroup then renders the
 * groups, and updateOutputActive reads the activity they report. A skipping voice is not rendered:
 * it owes the blocks counted in skippedRuns, and the catch-up functions advance it by them later.
 * The setters here settle that debt first, so blocks already passed run with the old values. While
 * voicesResting is set, the previous block's order and activity stand, until catchUpSilentVoices
 * or wakeSilentVoice clears it.
 */
#include "engine/layer/SynthLayer.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/LookupTables.h"

namespace
{
    constexpr double twoPi = 6.283185307179586476925;
}

SynthLayer::SynthLayer (const float* bandLimitedStep, double stepOffset)
    : random (FastRandom::freshSeed())
{
    clock1.setBpm (tempo);
    clock2.setBpm (tempo);
    clock1.setTicksPerBeat (noteRateMultiplier[0]);
    clock2.setTicksPerBeat (noteRateMultiplier[1]);

    std::fill (std::begin (voicePan), std::end (voicePan), 0.5f);

    for (auto& voice : voices)
    {
        voice = std::make_unique<SynthVoice> (bandLimitedStep, (float) stepOffset);
        voice->setSettings (settings);
        // Seeds come from the layer's own generator, so each voice draws its own random sequence.
        voice->setRandomSeed (random.nextUInt64());
        // A fixed tuning scatter per voice: 0 to 0.099 semitones in steps of 0.001.
        voice->setTuningScatter ((float) (random.nextUInt32() % 100u) * 0.001f);
    }

    voicesInUse = numVoices;
    unisonVoices = 1;
    monoMode = false;
    setUnisonCutoffSpread (1.0f);

    // Gives the buffers and the header a valid size before the owner calls prepare. It walks the
    // voices, so they must exist by now.
    prepare (4096, 44100.0);

    clock1.setName ("Layer Clock1");
    clock2.setName ("Layer Clock2");
}

SynthLayer::~SynthLayer()
{
    clock1.stop();
    clock2.stop();
}

void SynthLayer::setSharedTables (const LookupTables& tables)
{
    catchUpSilentVoices();
    sharedTables = &tables;
    envelopeCurveA = tables.envelopeRateA.data();
    envelopeCurveB = tables.envelopeRateB.data();
    strip.setTables (tables.amplitudeToDb.data(), tables.attenuation.data(), tables.eqGain.data(),
                     tables.inverseEqGain.data(), tables.cosineTerm.data(), tables.bandwidthTerm.data());

    const auto voiceTables = VoiceLookupTables::of (tables);
    for (auto& voice : voices)
        voice->setLookupTables (voiceTables);
}

void SynthLayer::setVoiceSettings (VoiceSettings* newSettings) noexcept
{
    catchUpSilentVoices();
    // The pointer is kept and handed to the voices, not copied: the object must stay alive while
    // it is set. Null falls back to the layer's own settings.
    settings = newSettings != nullptr ? newSettings : &ownSettings;
    for (auto& voice : voices)
        voice->setSettings (settings);
}

void SynthLayer::prepare (int blockSize, double sampleRate)
{
    // Debts are settled at the old rate, and the recorded block lengths are dropped with the
    // skipping flags.
    stopSkippingSilentVoices();
    blockSize = std::max (1, blockSize);
    context.setSampleRate (sampleRate);
    const double rate = context.sampleRate;   // an unusable rate keeps the previous one
    // beginBlock clamps its count to this, which keeps the arrays below large enough.
    preparedBlockSize = blockSize;

    for (Clock* clock : { &clock1, &clock2 })
    {
        clock->setSampleRate (rate);
        clock->stop();
        clock->start (0.0);
    }

    // One sub-block, plus one per sample at which a clock can tick.
    subBlockLengths.assign ((size_t) blockSize + 1, 0);
    // The extra entry is for a tick on the first sample, which leaves an empty first sub-block:
    // four samples that all tick give the lengths 0, 1, 1, 1, 1.
    restartLfo1.assign ((size_t) blockSize + 1, 0);
    restartLfo2.assign ((size_t) blockSize + 1, 0);
    // The header holds raw pointers into these arrays, and assign may move their storage, so they
    // are set again each time.
    header.subBlockLengths = subBlockLengths.data();
    header.restartLfo1 = restartLfo1.data();
    header.restartLfo2 = restartLfo2.data();
    header.subBlockCount = 1;
    subBlockLengths[0] = 0;

    for (auto& voice : voices)
    {
        voice->prepare (blockSize, rate);
        voice->requestRestBeforeNextNote();
    }
    effectCopy.setSize (blockSize);
    output.setSize (blockSize);
    outputCleared = false;

    strip.prepare (rate);
    inserts.prepare (blockSize, rate);

    setPortamentoTime (portamentoValue);
    for (int lfo = 0; lfo < 2; ++lfo)
        applyLfoRate (lfo);
    resetNotes();
}

void SynthLayer::reset() noexcept
{
    catchUpSilentVoices();
    effectCopy.clear();
    output.clear();
    strip.reset();
    resetNotes();
}

// Goes further than reset: it also clears the inserts and silences every voice, including those
// beyond voicesInUse, which resetNotes leaves alone.
void SynthLayer::silence() noexcept
{
    catchUpSilentVoices();
    reset();
    inserts.clearState();
    for (auto& voice : voices)
    {
        voice->silence();
        voice->requestRestBeforeNextNote();
    }
    // Cleared here because the flags would otherwise report the last rendered block until the next
    // beginBlock.
    std::fill (std::begin (voiceActivity), std::end (voiceActivity), (uint8_t) 0);
    outputActive = false;
}

void SynthLayer::resetNotes() noexcept
{
    catchUpSilentVoices();
    std::fill (std::begin (keyDown), std::end (keyDown), (uint8_t) 0);
    heldKeyCount = 0;
    activeVoiceCount = 0;
    stampCounter = 0;
    for (int i = 0; i < voicesInUse; ++i)
        voices[i]->reset();
    setSustain (false);
}

void SynthLayer::resetVoices() noexcept
{
    catchUpSilentVoices();
    for (auto& voice : voices)
    {
        // A new sound follows (a preset): its oscillators' offsets are not those the voice
        // rests with.
        voice->requestRestBeforeNextNote();
        auto& m = voice->modulation;
        m.amplitudeScale = 1.0f;
        m.pitchModDepth = m.syncPitch = m.syncMix = 0.0f;
        m.sawLevel = m.pulseLevel = m.subLevel = m.noiseLevel = 0.0f;
        m.pulseWidth = m.pulseWidthModDepth = 0.0f;
        for (auto* e : { &m.envelope1, &m.envelope2 })
            e->attack = e->decay = e->sustain = e->release = 0.0f;
        m.cutoff = m.envelope1CutoffDepth = m.lfo1CutoffDepth = m.envelope2CutoffDepth = m.lfo2CutoffDepth = 0.0f;
        m.resonance = m.envelope2ResonanceDepth = m.lfo2ResonanceDepth = 0.0f;
    }
}

void SynthLayer::setFilterMode (int mode) noexcept
{
    catchUpSilentVoices();
    filterMode = mode;
    // Mode 0 runs the ladder with its input and output gain compensation.
    for (auto& voice : voices)
    {
        voice->setFilterGainCompensation (mode == 0);
        voice->requestRestBeforeNextNote();
    }
}

void SynthLayer::setTempo (double bpm) noexcept
{
    catchUpSilentVoices();
    tempo = bpm;
    clock1.setBpm (bpm);
    clock2.setBpm (bpm);
    // A free-running LFO does not depend on the tempo, so its rate stays as it is.
    for (int lfo = 0; lfo < 2; ++lfo)
        if (lfoSettings (lfo).tempoSync)
            applyLfoRate (lfo);
}

// Sets the LFOs with trigger mode 2 to the phase reached between the two song positions. With a
// multiplier of 2 and a distance of 1.75, cycles is 3.5, the fraction 0.5 and the phase pi.
void SynthLayer::syncLfoPhases (double fromPpq, double toPpq) noexcept
{
    catchUpSilentVoices();
    for (int lfo = 0; lfo < 2; ++lfo)
    {
        if (lfoSettings (lfo).triggerMode != 2)
            continue;
        (lfo == 0 ? clock1 : clock2).reset();
        // Far into a song the phase is many cycles: reduce it once here, not by the voice's
        // single wrap per sample.
        const double cycles = noteRateMultiplier[lfo] * (toPpq - fromPpq);
        // floor keeps the fraction positive when the distance is negative: -0.25 cycles become
        // 0.75. A non-finite product gives phase 0.
        const double fraction = std::isfinite (cycles) ? cycles - std::floor (cycles) : 0.0;
        // A fraction just below 1 could round up to the float above two pi; the limit is the float
        // below it. The tiny offset keeps the phase above zero.
        const float value = std::min ((float) (fraction * twoPi + 1.0e-20), 6.2831850f);
        for (auto& voice : voices)
        {
            if (lfo == 0)
                voice->setLfo1Phase (value);
            else
                voice->setLfo2Phase (value);
        }
    }
}

// Must run before the block's voices are rendered: it fills the header they read and settles who
// skips. The order of the steps matters, as each reads what the one before has set.
void SynthLayer::beginBlock (int count) noexcept
{
    count = std::clamp (count, 0, preparedBlockSize);

    header.handOverLfo1 = settings->lfo1.sharedPhase;
    header.handOverLfo2 = settings->lfo2.sharedPhase;
    header.syncVariant = settings->hardSync;

    const bool synced = settings->lfo1.tempoSync || settings->lfo2.tempoSync;
    const bool clockLocked = settings->lfo1.triggerMode == 2 || settings->lfo2.triggerMode == 2;
    int blocks = 0;
    restartLfo1[0] = restartLfo2[0] = 0;
    if (synced && clockLocked)
    {
        int start = 0;
        for (int n = 0; n < count; ++n)
        {
            // Both clocks advance on every sample, and ticks on the same sample share one
            // sub-block. With 8 samples and a tick of clock 1 at sample 3, the lengths are 3 and 5
            // and restartLfo1 is 0, 1.
            const bool tick1 = clock1.processSample() && clock1.isGateOn();
            const bool tick2 = clock2.processSample() && clock2.isGateOn();
            if (tick1 || tick2)
            {
                subBlockLengths[(size_t) blocks] = n - start;
                ++blocks;
                restartLfo1[(size_t) blocks] = tick1 ? 1 : 0;
                restartLfo2[(size_t) blocks] = tick2 ? 1 : 0;
                start = n;
            }
        }
        // The rest after the last tick; without a tick, the whole block.
        subBlockLengths[(size_t) blocks] = count - start;
        ++blocks;
    }
    else
    {
        subBlockLengths[0] = count;
        blocks = 1;
    }
    header.subBlockCount = blocks;

    // Reads the sub-block count and the hand-over flags, so the header must be filled first.
    const bool canSkip = canSkipSilentVoices (count);
    if (canSkip)
        noteSkippedBlockLength (count);
    else
        stopSkippingSilentVoices();

    // Read after any catch-up: the voices take the phases over only when no voice skips.
    const SynthVoice& source = *voices[(size_t) std::clamp (currentVoice, 0, numVoices - 1)];
    header.lfo1Phase = source.getLfoPhase (0);
    header.lfo1Increment = source.getLfoIncrement (0);
    header.lfo2Phase = source.getLfoPhase (1);
    header.lfo2Increment = source.getLfoIncrement (1);

    // Resting, every allocated voice skipping and nothing changed: order and activity stay.
    if (! voicesResting)
    {
        for (int i = 0; i < numVoices; ++i)
        {
            // Voices that are not rendered report nothing, so their flag has to be zero
            // beforehand.
            voiceActivity[i] = 0;
            voices[i]->setAllocated (i < voicesInUse);
        }
        // Needs the allocation just set, and the run begun above, but comes before the block is
        // counted.
        updateSkippingVoices (canSkip);
        // From here on, blocks bypass this branch, so a voice started while resting goes unnoticed
        // unless voicesResting is cleared.
        voicesResting = skippingCount == voicesInUse;

        // Sounding voices first, so that they fill whole groups and share the vector lanes.
        int next = 0;
        // Two passes keep the index order within each half and list every voice once: of four
        // voices with 1 and 3 sounding, the order is 1, 3, 0, 2.
        for (int i = 0; i < numVoices; ++i)
            if (voices[i]->isAllocated() && voices[i]->isSounding())
                voiceGroupOrder[next++] = i;
        for (int i = 0; i < numVoices; ++i)
            if (! (voices[i]->isAllocated() && voices[i]->isSounding()))
                voiceGroupOrder[next++] = i;
    }

    if (canSkip)
    {
        // Counted last, so a voice that began skipping in this block owes it too.
        skippedRuns.countBlock();
        // Caught up every 64 blocks: what a note start may have to catch up stays small.
        if ((++blockCounter & 63u) == 0)
        {
            advanceSkippingVoices();
            // Older runs may go only because every skipping voice has just been brought up to now.
            skippedRuns.keepLast();
        }
    }
}

bool SynthLayer::canSkipSilentVoices (int count) const noexcept
{
    // A debt records nothing but block lengths. A block with LFO restarts inside, or with phases
    // handed over from another voice, cannot be made up from that and has to be rendered.
    return silenceSkipping && count > 0 && header.subBlockCount == 1 && ! header.handOverLfo1 && ! header.handOverLfo2;
}

void SynthLayer::noteSkippedBlockLength (int count) noexcept
{
    if (skippedRuns.isFullFor (count))
    {
        advanceSkippingVoices();   // nobody owes the older runs any more
        // Clears the runs but not the block count, so the voices' skippedFrom positions stay
        // valid.
        skippedRuns.clear();
    }
    skippedRuns.begin (count);
}

// Moves voices in and out of skipping and recounts them. An allocated voice that is not sounding
// skips; one that no longer qualifies is caught up before its flag drops, as the catch-up ignores
// voices without it.
void SynthLayer::updateSkippingVoices (bool canSkip) noexcept
{
    // Before the block is counted: a voice that sounds again owes only the blocks before it.
    int n = 0;
    for (int i = 0; i < numVoices; ++i)
    {
        const bool skip = canSkip && voices[i]->isAllocated() && ! voices[i]->isSounding();
        if (skip && ! skipping[i])
        {
            skippedFrom[i] = skippedRuns.now();
            // Once is enough: nothing renders into the output while the voice skips, so it stays
            // silent.
            voices[i]->clearOutput();
        }
        else if (! skip && skipping[i])
            catchUpSilentVoice (i);
        skipping[i] = skip ? 1 : 0;
        n += skip ? 1 : 0;
    }
    skippingCount = n;
}

// Advances one voice by what it owes and leaves it skipping, now owing nothing. With runs of
// length 64 from block 0 and 32 from block 10, a voice skipping from block 8 owes, at block 12,
// two blocks of 64, then two of 32.
void SynthLayer::catchUpSilentVoice (int i, SynthVoice::SilentLfoRun* runs) const noexcept
{
    if (i < 0 || i >= numVoices || ! skipping[i])
        return;
    SynthVoice::SkippedBlocks owed[SkippedBlockRuns::maxRuns];
    const int n = skippedRuns.owedSince (skippedFrom[i], owed);
    voices[i]->advanceSkippedBlocks (owed, n, runs);
    skippedFrom[i] = skippedRuns.now();
}

void SynthLayer::advanceSkippingVoices() const noexcept
{
    if (skippingCount == 0)
        return;
    // Free-running LFOs of voices never restarted stay in step: one computes, the rest copy.
    SynthVoice::SilentLfoRun runs[2];
    for (int i = 0; i < numVoices; ++i)
        catchUpSilentVoice (i, runs);
}

// Clearing voicesResting makes the next beginBlock work out allocation, skipping and order afresh,
// as the caller is about to change something they may depend on.
void SynthLayer::catchUpSilentVoices() const noexcept
{
    voicesResting = false;
    advanceSkippingVoices();
}

void SynthLayer::stopSkippingSilentVoices() noexcept
{
    // Has to come first: the catch-up needs both the flags and the runs cleared below.
    catchUpSilentVoices();
    std::fill (std::begin (skipping), std::end (skipping), (uint8_t) 0);
    skippingCount = 0;
    skippedRuns.clear();
}

// Settles the debt of this voice alone, so starting a note does not pay for the others. The
// skipping flag stays set until the next beginBlock sees the voice sounding.
void SynthLayer::wakeSilentVoice (int i) const noexcept
{
    catchUpSilentVoice (i);
    voicesResting = false;
}

float SynthLayer::getDisplayLfoPhase (int lfo) const noexcept
{
    // A light that blinks with the LFO needs no fresher phase than the editor's tick.
    if (skipping[0] && (skippedRuns.now() - skippedFrom[0]) * (uint64_t) skippedRuns.lastLength() >= 1024)
        catchUpSilentVoice (0);
    return voices[0]->getLfoPhase (lfo);
}

// Renders the group's voices that do not skip, packed together without gaps; members maps each
// result back to its voice. It writes activity for its own voices only.
void SynthLayer::renderVoiceGroup (int g) noexcept
{
    constexpr int size = SynthVoice::maxGroupSize;
    if (g < 0 || g >= numVoiceGroups)
        return;
    const int* const order = voiceGroupOrder + g * size;
    SynthVoice* group[size];
    int members[size];
    uint8_t results[size] {};
    int count = 0;
    for (int k = 0; k < size; ++k)
        if (! skipping[order[k]])
        {
            members[count] = order[k];
            group[count++] = voices[order[k]].get();
        }
    if (count == 0)
        return;
    SynthVoice::renderGroup (group, count, &header, results);
    for (int k = 0; k < count; ++k)
        voiceActivity[members[k]] = results[k];
}

void SynthLayer::renderVoices() noexcept
{
    if (voicesResting)
        return;
    for (int g = 0; g < numVoiceGroups; ++g)
        renderVoiceGroup (g);
}

// Estimates the work of a group for the current header, so it is meaningful after beginBlock.
// Skipping voices and groups out of range cost 0.
int SynthLayer::getVoiceGroupCost (int g) const noexcept
{
    int cost = 0;
    if (g >= 0 && g < numVoiceGroups)
        for (int k = 0; k < SynthVoice::maxGroupSize; ++k)
        {
            const int i = voiceGroupOrder[g * SynthVoice::maxGroupSize + k];
            cost += skipping[i] ? 0 : voices[i]->getRenderCost (&header);
        }
    return cost;
}

// Call after the block's groups are rendered, since it reads the activity they wrote. While
// resting, nothing was rendered and the output counts as inactive.
void SynthLayer::updateOutputActive() noexcept
{
    bool any = false;
    if (! voicesResting)
        for (int i = 0; i < voicesInUse; ++i)
            any = any || voiceActivity[i] != 0;
    outputActive = any;
}
