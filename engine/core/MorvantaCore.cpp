/*
 * Builds the eight layers, the three global effects and the worker pool, and carries settings,
 * notes, tempo and resets to them. A new sample rate flows from prepare through the context to the
 * lookup tables, then to the layers and effects that read them. The effects go by number (0
 * reverb, 1 delay, 2 chorus), and each has a gate that must be told when its effect is cleared.
 * allSoundOff only arms a fade; fillFadeRamp counts it down and silenceEverything does the
 * clearing.
 */
#include "engine/core/MorvantaCore.h"

#include <algorithm>
#include <cmath>

namespace MORVANTA
{

MorvantaCore::MorvantaCore (int processorCores)
{
    for (auto& flag : publishedSignalFlags)
        flag.store (0);

    for (int l = 0; l < numLayers; ++l)
    {
        // setQualityFlags later writes to these objects without calling the layers, which reach
        // them through the pointer handed over below. The member order destroys the layers before
        // their settings.
        auto settings = std::make_unique<VoiceSettings>();
        settings->economyFilter = 1;      // quality mode 0 (Economy) until told otherwise
        settings->keyboardTracking = 1;
        settings->pulseLevel = 1.0f;
        voiceSettings[l] = std::move (settings);

        layers[l] = std::make_unique<SynthLayer> (tables->bandLimitedStep.data(), tables->bandLimitedStepOffset);
        layers[l]->setSharedTables (*tables);
        layers[l]->setVoiceSettings (voiceSettings[l].get());
        // The filter-mode cache starts at 0, so mode 0 would never be passed on: apply it here
        // so that the layer's gain compensation matches the cache from the start.
        layers[l]->setFilterMode (0);
    }

    const float* eq[4] = { tables->eqGain.data(), tables->inverseEqGain.data(),
                           tables->cosineTerm.data(), tables->bandwidthTerm.data() };
    delay = std::make_unique<DelayEffect> (eq[0], eq[1], eq[2], eq[3]);
    reverb = std::make_unique<ReverbCore> (eq[0], eq[1], eq[2], eq[3]);
    chorus = std::make_unique<ChorusEffect> (eq[0], eq[1], eq[2], eq[3]);

    // setTempo ignores an unchanged tempo, so the starting 120 would never reach the clocks.
    pushTempo (tempo);
    // All layers and effects must exist by now, since prepare calls each of them and may hand them
    // new tables. It also leaves the core usable before a host's own block size and rate arrive.
    prepare (4096, 44100.0);

    // The index becomes the effect number a worker passes to processEffect, so it has to match the
    // numbering in resetEffect and effectBuffer.
    for (int j = 0; j < CoreMixer::numEffects; ++j)
    {
        effectElements[j].core = this;
        effectElements[j].effect = j;
        effectElementOrder[j] = &effectElements[j];
    }

    threadPool = std::make_unique<CoreThreadPool> (processorCores);
    threadCount.store (threadPool->getNumWorkers());
    multiCoreAvailable.store (threadPool->getNumWorkers() > 0 ? 1 : 0);
}

MorvantaCore::~MorvantaCore() = default;

void MorvantaCore::prepare (int blockSize, double sampleRate)
{
    blockSize = std::max (1, blockSize);
    context.setSampleRate (sampleRate);      // an unusable rate keeps the previous one
    // Read back from the context, not taken from the argument, so a refused rate still prepares
    // everything at the previous one.
    const double rate = context.sampleRate;
    preparedBlockSize = blockSize;

    // Tables first: the layers and effects read them while they prepare.
    const LookupTables& prepared = LookupTables::shared (*tables, rate);
    if (&prepared != tables)
    {
        tables = &prepared;
        handOutTables();
    }
    for (auto& layer : layers)
        layer->prepare (blockSize, rate);
    delay->prepare (blockSize, rate);
    reverb->prepare (blockSize, rate);
    chorus->prepare (blockSize, rate);
    meters.prepare (context);
    setEffectHolds();

    // Short enough to be silent within 10 ms, long enough not to click.
    fadeLength = std::max (1, (int) (0.005 * rate));
    fadeRemaining = 0;
    // One gain per sample of the largest piece, so fillFadeRamp can write without allocating. At
    // 44100 Hz the fade is 220.5 cut to 220 samples.
    fadeRamp.assign ((size_t) blockSize, 1.0f);
}

void MorvantaCore::setEffectHolds() noexcept
{
    // The longest way a sound can travel inside each effect before it comes out: the reverb's
    // pre-delay, early and late lines stay well under 2 s; the delay and chorus lines hold at
    // most their whole length.
    effectGates[0].setHold ((int) (2.0 * context.sampleRate));
    // Gates count in samples, so the reverb's 2 s become 88200 at 44100 Hz, while the two line
    // lengths are the same at every rate.
    effectGates[1].setHold (DelayEffect::lineSize);
    effectGates[2].setHold (ChorusEffect::lineSize);
    for (auto& gate : effectGates)
        gate.effectCleared();
}

void MorvantaCore::setSilenceSkipping (bool on) noexcept
{
    silenceSkipping = on;
    // A woken gate counts its quiet samples from zero, so an effect that was idle runs again and
    // must stay quiet for its whole hold before it can stop.
    for (auto& gate : effectGates)
        gate.wake();
    for (auto& layer : layers)
        layer->setSilenceSkipping (on);
}

void MorvantaCore::allSoundOff() noexcept
{
    // A repeated call during a fade does not restart it, which would make the gain jump back up to
    // 1.
    if (fadeRemaining == 0)
        fadeRemaining = fadeLength;
}

void MorvantaCore::fillFadeRamp (int count) noexcept
{
    // A half cosine from 1 to 0, then zeros to the end of the piece.
    constexpr double pi = 3.14159265358979323846;
    int i = 0;
    // The countdown outlives the call, so a fade may span pieces. With a length of 220 the first
    // gain is 1 and the one with 110 left is 0.5; pieces of 64 take 64, 64, 64 and 28 steps, the
    // last followed by 36 zeros.
    for (; i < count && fadeRemaining > 0; ++i, --fadeRemaining)
        fadeRamp[(size_t) i] = (float) (0.5 - 0.5 * std::cos (pi * (double) fadeRemaining / (double) fadeLength));
    for (int k = i; k < count; ++k)
        fadeRamp[(size_t) k] = 0.0f;
}

void MorvantaCore::silenceEverything() noexcept
{
    for (auto& layer : layers)
        layer->silence();
    for (int j = 0; j < CoreMixer::numEffects; ++j)
    {
        // Reset, buffer and gate go together: an idle gate stands for an effect with nothing left
        // inside.
        resetEffect (j);
        effectBuffer (j).clear();
        effectGates[j].effectCleared();
    }
}

void MorvantaCore::resetEffect (int effect) noexcept
{
    switch (effect)
    {
        case 0:  reverb->reset(); break;
        case 1:  delay->reset(); break;
        default: chorus->reset(); break;
    }
}

void MorvantaCore::handOutTables() noexcept
{
    // These are raw pointers into the tables, so this has to run whenever the tables member
    // changes, and before anything prepares for the new rate.
    for (auto& layer : layers)
        layer->setSharedTables (*tables);
    const float* eq[4] = { tables->eqGain.data(), tables->inverseEqGain.data(),
                           tables->cosineTerm.data(), tables->bandwidthTerm.data() };
    delay->setReturnEqTables (eq[0], eq[1], eq[2], eq[3]);
    reverb->setReturnEqTables (eq[0], eq[1], eq[2], eq[3]);
    chorus->setReturnEqTables (eq[0], eq[1], eq[2], eq[3]);
}

//==============================================================================
void MorvantaCore::setTempo (double beatsPerMinute) noexcept
{
    if (beatsPerMinute == tempo)
        return;
    pushTempo (beatsPerMinute);
}

void MorvantaCore::pushTempo (double beatsPerMinute) noexcept
{
    tempo = beatsPerMinute;
    for (auto& layer : layers)
        layer->setTempo (beatsPerMinute);   // both clocks and the tempo-synced LFOs
    delay->setTempo (beatsPerMinute);
}

void MorvantaCore::setPlayPosition (double quarterNotes) noexcept
{
    for (auto& layer : layers)
    {
        layer->getClock (0).setPosition (quarterNotes);
        layer->getClock (1).setPosition (quarterNotes);
    }
}

void MorvantaCore::syncLayerLfos (int layer, double fromQuarterNotes, double toQuarterNotes) noexcept
{
    layers[layer]->syncLfoPhases (fromQuarterNotes, toQuarterNotes);
}

//==============================================================================
bool MorvantaCore::noteOn (int layer, int note, float velocity) noexcept
{
    return layers[layer]->noteOn (note, velocity);
}

void MorvantaCore::noteOff (int layer, int note) noexcept { layers[layer]->noteOff (note); }
void MorvantaCore::resetLayerNotes (int layer) noexcept { layers[layer]->resetNotes(); }
void MorvantaCore::setLayerSustain (int layer, bool down) noexcept { layers[layer]->setSustain (down); }
void MorvantaCore::setLayerPitchBend (int layer, float value) noexcept { layers[layer]->setPitchBend (value); }
void MorvantaCore::setLayerModWheel (int layer, float value) noexcept { layers[layer]->setModWheel (value); }
void MorvantaCore::setLayerArpeggiatorEnabled (int layer, bool on) noexcept { layers[layer]->setArpeggiatorOn (on); }

//==============================================================================
void MorvantaCore::resetAll() noexcept
{
    reverb->reset();
    delay->reset();
    chorus->reset();
    for (auto& layer : layers)
    {
        layer->resetVoices();
        layer->reset();
    }
    reverb->getBuffer().clear();
    delay->getBuffer().clear();
    chorus->getBuffer().clear();
    for (auto& gate : effectGates)
        gate.effectCleared();
}

void MorvantaCore::resetLayer (int layer) noexcept
{
    // Only the voices and the insert chorus are addressed; the layer's own reset, which resetAll
    // adds, is left out.
    layers[layer]->resetVoices();
    layers[layer]->getInsertEffects().getChorusEffect().reset();
}

void MorvantaCore::resetReverb() noexcept
{
    reverb->reset();
    // Without this the gate would go on counting quiet samples and keep running an effect that is
    // already empty.
    effectGates[0].effectCleared();
}

void MorvantaCore::resetDelay() noexcept
{
    delay->reset();
    effectGates[1].effectCleared();
}

//==============================================================================
void MorvantaCore::setLayerVoiceCount (int layer, int voicesInUse) noexcept { layers[layer]->setVoiceCount (voicesInUse); }
void MorvantaCore::setLayerVowel (int layer, int slot, int vowel) noexcept { layers[layer]->setVowel (slot, vowel); }
void MorvantaCore::setLayerVocalType (int layer, int type) noexcept { layers[layer]->setVocalType (type); }

void MorvantaCore::setLayerFilterMode (int layer, int mode) noexcept
{
    if (filterMode[layer] == mode)
        return;
    filterMode[layer] = mode;
    layers[layer]->setFilterMode (mode);
}

void MorvantaCore::setLayerPolyphonyMode (int layer, int mode) noexcept
{
    if (polyphonyMode[layer] == mode)
        return;
    polyphonyMode[layer] = mode;
    layers[layer]->setPolyphonyMode (mode);
}

void MorvantaCore::setLayerOscillatorsHardRestart (int layer, bool on) noexcept
{
    const uint8_t flag = on ? 1 : 0;
    if (hardRestart[layer] == flag)
        return;
    hardRestart[layer] = flag;
    layers[layer]->setOscillatorsHardRestart (on);
}

void MorvantaCore::setSoundQuality (int mode) noexcept
{
    if (mode == qualityMode)
        return;
    qualityMode = mode;
    // The flag runs opposite to the mode: mode 0 sets economy to 1, mode 1 sets it to 0. Another
    // number is stored but leaves the flags as they are.
    if (mode == 0)
        setQualityFlags (1);
    else if (mode == 1)
        setQualityFlags (0);
}

void MorvantaCore::handleQualityCommand (int command) noexcept
{
    if (command == 10000)
        setQualityFlags (1);
    else if (command == 10001)
        setQualityFlags (0);
}

void MorvantaCore::setQualityFlags (uint8_t economy) noexcept
{
    for (auto& settings : voiceSettings)
        settings->economyFilter = economy;
}

void MorvantaCore::setRetriggerMode (int mode) noexcept
{
    if (mode != 0 && mode != 1)
        return;
    for (auto& layer : layers)
        layer->setRetriggerMode (mode);
}

//==============================================================================
void MorvantaCore::getLayerSignalFlags (uint8_t* out16) const noexcept
{
    // Relaxed loads suffice because each flag stands alone; a reader may see flags published at
    // different moments. The caller's array needs room for 2 x 8 = 16 bytes.
    for (int i = 0; i < 2 * numLayers; ++i)
        out16[i] = publishedSignalFlags[i].load (std::memory_order_relaxed) == 1 ? 1 : 0;
}

StereoSampleBuffer& MorvantaCore::effectBuffer (int effect) noexcept
{
    // Numbers other than 0 and 1 mean the chorus, as in resetEffect.
    return effect == 0 ? reverb->getBuffer() : (effect == 1 ? delay->getBuffer() : chorus->getBuffer());
}

} // namespace MORVANTA
