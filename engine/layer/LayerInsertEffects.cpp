/*
 * Keeps the settings of every insert effect kind for one layer and runs the chosen kind on the
 * layer's signal. Choosing a type clears the active flags, then calls that kind's activation
 * method, which writes the stored settings into its block; process reads the flags to pick the
 * block. The setters store first and then forward, for many values only while their kind is
 * active. One chorus block serves chorus, flanger and string ensemble, and one phaser block serves
 * the phaser and the ensemble's phaser stage, so an activation has to rewrite what another kind
 * left there. prepare has to come before clearState, which copies back the resting objects built
 * there.
 */
#include "engine/layer/LayerInsertEffects.h"

#include <type_traits>

#include "engine/effects/ChorusRoles.h"

namespace
{
    // The chorus roles take the dispatcher's raw value; a choice i of n steps is i / n.
    float choiceValue (int choice, int steps) noexcept { return (float) choice / (float) steps; }
}

LayerInsertEffects::LayerInsertEffects()
{
    // Puts the five vowels into the slots in order, the same layout as the defaults in
    // vowelSettings.slots.
    for (int slot = 0; slot < VowelFilterEffect::numSlots; ++slot)
        vowelFilterEffect.setVowel (slot, slot);
    // Goes through the method instead of the flag because switching off also resynchronises the
    // chorus phases.
    setChorusActive (false);
    flangerSettings.active = ensembleSettings.active = phaserSettings.active = false;
    vowelSettings.active = distortionSettings.active = decimatorSettings.active = tremoloSettings.active = false;
}

void LayerInsertEffects::prepare (int blockSize, double sampleRate)
{
    // The blocks below take the rate from the context, not the argument, so they and the mix
    // smoothing work from one value.
    context.setSampleRate (sampleRate);
    chorusEffect.prepare (blockSize, context.sampleRate);
    phaserEffect.prepare (context.sampleRate);
    vowelFilterEffect.prepare (context.sampleRate);
    distortionEffect.prepare (context.sampleRate);
    decimatorEffect.prepare (context.sampleRate);
    // The tremolo's increments follow the rate as well.
    tremoloEffect.prepare (context.sampleRate);
    // The first note starts at the set mix rather than fading in from dry.
    chorusSettings.smoothedDryWet = chorusSettings.dryWet;
    flangerSettings.smoothedMix = flangerSettings.mix;

    // Fresh objects prepared for the rate, off the audio thread.
    const auto freshAtRate = [rate = context.sampleRate] (auto& effect)
    {
        // The deduced type is a reference; decay strips it so that a new object can be constructed
        // and assigned.
        effect = std::decay_t<decltype (effect)>();
        effect.prepare (rate);
    };
    // The chorus block has no resting copy, since clearState calls its reset instead.
    freshAtRate (restingPhaser);
    freshAtRate (restingVowelFilter);
    freshAtRate (restingDistortion);
    freshAtRate (restingDecimator);
    freshAtRate (restingTremolo);
}

void LayerInsertEffects::clearState() noexcept
{
    chorusEffect.reset();
    // The resting copies carry default parameters as well as empty state, so these assignments
    // wipe the settings in the blocks too. The ensemble is among the kinds activated again below
    // because its phaser stage uses the block replaced here.
    phaserEffect = restingPhaser;
    vowelFilterEffect = restingVowelFilter;
    distortionEffect = restingDistortion;
    decimatorEffect = restingDecimator;
    tremoloEffect = restingTremolo;

    // The active kind takes its settings again, as when it was chosen.
    if (ensembleSettings.active)
        setStringEnsembleActive (true);
    // A kind that is not active needs nothing at this point: its activation writes the stored
    // settings when it is next chosen.
    if (phaserSettings.active)
        setPhaserActive (true);
    if (vowelSettings.active)
        setVowelFilterActive (true);
    if (distortionSettings.active)
        setDistortionActive (true);
    if (decimatorSettings.active)
        setDecimatorActive (true);
    if (tremoloSettings.active)
        setTremoloActive (true);
    // From the resting copies' zeros the settings would fade the next note in.
    phaserEffect.settle();
    // Has to follow the activation above, which sets the position without a jump; settling then
    // moves the smoothed formants straight to it.
    vowelFilterEffect.settle();
    distortionEffect.settle();
}

void LayerInsertEffects::setType (int newType) noexcept
{
    // The number is stored before the range check, so getType can report a type that is not
    // running. With chorus playing, a call with 12 leaves chorus playing, while getType returns 12
    // and isEffectSelected returns false.
    type = newType;
    if (newType < bypass || newType > tremolo)
        return;

    // Choosing chorus while it is already running skips the switch-off, and with it the phase
    // resynchronisation.
    if (newType != chorus)
        setChorusActive (false);

    // For these kinds switching off does nothing but lower the flag, so the flags are cleared
    // directly. Afterwards the activation below raises the flag of the chosen kind alone.
    flangerSettings.active = ensembleSettings.active = phaserSettings.active = false;
    vowelSettings.active = distortionSettings.active = decimatorSettings.active = tremoloSettings.active = false;

    switch (newType)
    {
        case chorus:         setChorusActive (true); break;
        case flanger:        setFlangerActive (true); break;
        case stringEnsemble: setStringEnsembleActive (true); break;
        case phaser:         setPhaserActive (true); break;
        case vowelFilter:    setVowelFilterActive (true); break;
        case distortion:     setDistortionActive (true); break;
        case decimator:      setDecimatorActive (true); break;
        case tremolo:        setTremoloActive (true); break;
        // Bypass ends here with every flag down, so process leaves the signal as it is.
        default: break;
    }
}

void LayerInsertEffects::setChorusActive (bool on) noexcept
{
    chorusSettings.active = on;
    if (! on)
    {
        // Runs even if chorus was not active before, so selecting any other valid type passes
        // through here before that type is activated.
        chorusEffect.resyncPhases();
        return;
    }
    // Speed has the choices 0, 1 and 2, hence the two steps: speed 1 is passed as 1 / 2 = 0.5 and
    // speed 2 as 1. The dry/wet amount is not passed, because process does the mixing itself.
    ChorusRoles::activateChorus (chorusEffect, choiceValue (chorusSettings.speed, 2),
                                 (float) chorusSettings.mode, chorusSettings.stereo);
}

void LayerInsertEffects::setFlangerActive (bool on) noexcept
{
    flangerSettings.active = on;
    // Writes all four flanger values, since chorus or ensemble may have used the block last. The
    // mix stays out of the block and is applied by mixWet.
    if (on)
        ChorusRoles::activateFlanger (chorusEffect, (float) flangerSettings.depth, (float) flangerSettings.rate,
                                      (float) flangerSettings.feedback, flangerSettings.invert ? 1.0f : 0.0f);
}

void LayerInsertEffects::setStringEnsembleActive (bool on) noexcept
{
    // The flag has to be up before the phaser calls below, because those setters forward to the
    // phaser block only while the ensemble is active.
    ensembleSettings.active = on;
    if (! on)
        return;
    ChorusRoles::activateEnsemble (chorusEffect, (float) ensembleSettings.mode, (float) ensembleSettings.stereo);
    // The rate reaches the phaser block even while the ensemble's phaser stage is off, so
    // switching the stage on later finds it in place.
    setStringEnsemblePhaserRate ((float) ensembleSettings.phaserRate);
    setStringEnsemblePhaser (ensembleSettings.phaserOn);
}

void LayerInsertEffects::setPhaserActive (bool on) noexcept
{
    phaserSettings.active = on;
    if (! on)
        return;
    phaserEffect.prepare (context.sampleRate);
    // The ensemble writes its own depth, sweep base and output gain into this same block, so the
    // plain phaser has to set them again on each activation.
    phaserEffect.setLfoDepth (0.7);
    phaserEffect.setSweepBase (0.12);
    phaserEffect.setLfoRate2 (0.8);
    phaserEffect.setOutputGain (0.5);
    // These setters forward because the flag is already up. The stored doubles were floats when
    // they arrived, so the casts back lose nothing.
    setPhaserSpeed ((float) phaserSettings.speed);
    setPhaserMode (phaserSettings.mode);
    setPhaserStereo ((float) phaserSettings.stereo);
    setPhaserFeedback ((float) phaserSettings.feedback);
}

void LayerInsertEffects::setVowelFilterActive (bool on) noexcept
{
    vowelSettings.active = on;
    if (! on)
        return;
    // The type has to come before the slot loop: it loads the block's slots with a, e, i, o, u and
    // would otherwise overwrite the layer's own choice of vowels.
    vowelFilterEffect.setVocalType (vowelSettings.vocalType);
    vowelFilterEffect.setPosition (false, vowelSettings.position);
    vowelFilterEffect.setLfoDepth (vowelSettings.lfoDepth);
    vowelFilterEffect.setLfoRate (vowelSettings.lfoRate);
    vowelFilterEffect.setResonance (vowelSettings.resonance);
    for (int slot = 0; slot < VowelFilterEffect::numSlots; ++slot)
        vowelFilterEffect.setVowel (slot, vowelSettings.slots[slot]);
}

void LayerInsertEffects::setDistortionActive (bool on) noexcept
{
    distortionSettings.active = on;
    if (! on)
        return;
    distortionEffect.setDynamics (distortionSettings.dynamics);
    distortionEffect.setPreamp (distortionSettings.preamp);
    distortionEffect.setThreshold (distortionSettings.threshold);
    distortionEffect.setShape (distortionSettings.shape);
}

void LayerInsertEffects::setDecimatorActive (bool on) noexcept
{
    decimatorSettings.active = on;
    if (! on)
        return;
    decimatorEffect.prepare (context.sampleRate);
    decimatorEffect.setPreamp (decimatorSettings.preamp);
    // The mode re-applies whatever frequency the block holds at that moment, so the stored
    // frequency follows on the next line.
    decimatorEffect.setAntiAliasMode (decimatorSettings.antiAlias);
    decimatorEffect.setFrequency (decimatorSettings.frequency);
    decimatorEffect.setQuantize (decimatorSettings.quantize);
}

void LayerInsertEffects::setTremoloActive (bool on) noexcept
{
    tremoloSettings.active = on;
    if (! on)
        return;
    tremoloEffect.prepare (context.sampleRate);
    // The tremolo setters write to the block even while it is inactive, but clearState may since
    // have replaced it with a resting copy, so activation sends the values again.
    setTremoloRate (tremoloSettings.rate);
    setTremoloWaveform (tremoloSettings.waveform);
    setTremoloDepth (tremoloSettings.depth);
    setTremoloStereoSpread (tremoloSettings.stereoSpread);
}

void LayerInsertEffects::setChorusSpeed (int speed) noexcept
{
    chorusSettings.speed = speed;
    // While chorus is inactive the value is only stored, because flanger or ensemble may be using
    // the shared block and would be changed by it. The flanger and ensemble setters test their
    // flags for the same reason.
    if (chorusSettings.active)
        ChorusRoles::setChorusSpeed (chorusEffect, choiceValue (speed, 2));
}

void LayerInsertEffects::setChorusMode (int mode) noexcept
{
    chorusSettings.mode = mode;
    if (chorusSettings.active)
        ChorusRoles::setChorusMode (chorusEffect, (float) mode);
}

void LayerInsertEffects::setChorusStereo (float v) noexcept
{
    chorusSettings.stereo = v;
    // While chorus is inactive the stereo value does not reach the block, except that exactly 0
    // resynchronises the phases, even if flanger or ensemble is using the block then.
    if (chorusSettings.active)
        ChorusRoles::setChorusStereo (chorusEffect, v);
    else if (v == 0.0f)
        chorusEffect.resyncPhases();
}

void LayerInsertEffects::setFlangerDepth (float v) noexcept
{
    flangerSettings.depth = v;
    if (flangerSettings.active)
        ChorusRoles::setFlangerDepth (chorusEffect, v);
}

void LayerInsertEffects::setFlangerRate (float v) noexcept
{
    flangerSettings.rate = v;
    if (flangerSettings.active)
        ChorusRoles::setFlangerRate (chorusEffect, v);
}

void LayerInsertEffects::setFlangerFeedback (float v) noexcept
{
    flangerSettings.feedback = v;
    if (flangerSettings.active)
        ChorusRoles::setFlangerFeedback (chorusEffect, v);
}

void LayerInsertEffects::setFlangerInvert (bool on) noexcept
{
    flangerSettings.invert = on;
    if (flangerSettings.active)
        ChorusRoles::setFlangerInvert (chorusEffect, on ? 1.0f : 0.0f);
}

void LayerInsertEffects::setStringEnsembleMode (int mode) noexcept
{
    ensembleSettings.mode = mode;
    if (ensembleSettings.active)
        ChorusRoles::setEnsembleMode (chorusEffect, (float) mode);
}

void LayerInsertEffects::setStringEnsembleStereo (float v) noexcept
{
    ensembleSettings.stereo = v;
    if (ensembleSettings.active)
        ChorusRoles::setEnsembleStereo (chorusEffect, v);
}

void LayerInsertEffects::setStringEnsemblePhaser (bool on) noexcept
{
    // Switching the stage off writes nothing to the phaser, because process skips it as soon as
    // this flag is down.
    ensembleSettings.phaserOn = on;
    applyEnsemblePhaser();
}

void LayerInsertEffects::applyEnsemblePhaser() noexcept
{
    // Needs both flags: with the ensemble inactive the block may belong to the plain phaser, whose
    // values must not change.
    if (! (ensembleSettings.phaserOn && ensembleSettings.active))
        return;
    // Colour selects between two fixed sets. With it the feedback is 0.8 instead of 0 and the
    // depth 1.0 from a sweep base of 0, while the output gain drops from 0.5 to 0.35.
    const bool colour = ensembleSettings.colour;
    phaserEffect.setFeedback (colour ? 0.8 : 0.0);
    phaserEffect.setStereo (0.056);
    phaserEffect.setLfoDepth (colour ? 1.0 : 0.792);
    phaserEffect.setSweepBase (colour ? 0.0 : 0.048);
    // Clears the 0.1 that phaser mode 1 may have left in the shared block.
    phaserEffect.setLfoDepth2 (0.0);
    phaserEffect.setOutputGain (colour ? 0.35 : 0.5);
}

void LayerInsertEffects::setStringEnsemblePhaserRate (float v) noexcept
{
    ensembleSettings.phaserRate = v;
    applyEnsemblePhaser();
    // The fixed sets in applyEnsemblePhaser do not include the rate, so it is sent separately,
    // whether or not the phaser stage is on.
    if (ensembleSettings.active)
        phaserEffect.setLfoRate (v);
}

void LayerInsertEffects::setStringEnsembleColor (bool on) noexcept
{
    ensembleSettings.colour = on;
    applyEnsemblePhaser();
}

void LayerInsertEffects::setPhaserSpeed (float v) noexcept
{
    phaserSettings.speed = v;
    if (phaserSettings.active)
        phaserEffect.setLfoRate (v);
}

void LayerInsertEffects::setPhaserMode (int mode) noexcept
{
    phaserSettings.mode = mode;
    // The mode acts as a switch: 1 or more gives a second depth of 0.1, anything lower removes it.
    if (phaserSettings.active)
        phaserEffect.setLfoDepth2 (mode >= 1 ? 0.1 : 0.0);
}

void LayerInsertEffects::setPhaserStereo (float v) noexcept
{
    phaserSettings.stereo = v;
    if (phaserSettings.active)
        phaserEffect.setStereo (v);
}

void LayerInsertEffects::setPhaserFeedback (float v) noexcept
{
    phaserSettings.feedback = v;
    if (phaserSettings.active)
        phaserEffect.setFeedback (v);
}

void LayerInsertEffects::setVowelResonance (float v) noexcept
{
    vowelSettings.resonance = v;
    if (vowelSettings.active)
        vowelFilterEffect.setResonance (v);
}

void LayerInsertEffects::setVowelLfoRate (float v) noexcept
{
    vowelSettings.lfoRate = v;
    if (vowelSettings.active)
        vowelFilterEffect.setLfoRate (v);
}

void LayerInsertEffects::setVowelLfoDepth (float v) noexcept
{
    vowelSettings.lfoDepth = v;
    if (vowelSettings.active)
        vowelFilterEffect.setLfoDepth (v);
}

void LayerInsertEffects::setVowelPosition (float v, bool immediate) noexcept
{
    vowelSettings.position = v;
    // The immediate flag is not remembered. If the filter is inactive only the position is kept,
    // and activation later applies it without a jump.
    if (vowelSettings.active)
        vowelFilterEffect.setPosition (immediate, v);
}

void LayerInsertEffects::setVowel (int slot, int vowel) noexcept
{
    // Keeps the write inside the slots array. The vowel number is stored unchecked; the block
    // ignores one outside 0..4.
    if (slot < 0 || slot >= VowelFilterEffect::numSlots)
        return;
    vowelSettings.slots[slot] = vowel;
    if (vowelSettings.active)
        vowelFilterEffect.setVowel (slot, vowel);
}

void LayerInsertEffects::setVocalType (int vocalType) noexcept
{
    vowelSettings.vocalType = vocalType;
    if (vowelSettings.active)
        vowelFilterEffect.setVocalType (vocalType);
}

void LayerInsertEffects::setDistortionDynamics (float v) noexcept
{
    distortionSettings.dynamics = v;
    if (distortionSettings.active)
        distortionEffect.setDynamics (v);
}

void LayerInsertEffects::setDistortionPreamp (float v) noexcept
{
    distortionSettings.preamp = v;
    if (distortionSettings.active)
        distortionEffect.setPreamp (v);
}

void LayerInsertEffects::setDistortionThreshold (float v) noexcept
{
    distortionSettings.threshold = v;
    if (distortionSettings.active)
        distortionEffect.setThreshold (v);
}

void LayerInsertEffects::setDistortionShape (float v) noexcept
{
    distortionSettings.shape = v;
    if (distortionSettings.active)
        distortionEffect.setShape (v);
}

void LayerInsertEffects::setDecimatorPreamp (float v) noexcept
{
    decimatorSettings.preamp = v;
    if (decimatorSettings.active)
        decimatorEffect.setPreamp (v);   // the block maps it to 10^(48 v / 20)
}

void LayerInsertEffects::setDecimatorAAMode (bool on) noexcept
{
    decimatorSettings.antiAlias = on;
    // Sent without testing the flag: no other kind uses the decimator block, so writing to it
    // while inactive disturbs nothing. The preamp, by contrast, waits for activation.
    decimatorEffect.setAntiAliasMode (on);   // re-applies the frequency itself
}

void LayerInsertEffects::setDecimatorFrequency (float v) noexcept
{
    decimatorSettings.frequency = v;
    decimatorEffect.setFrequency (v);
}

void LayerInsertEffects::setDecimatorQuantize (float v) noexcept
{
    decimatorSettings.quantize = v;
    decimatorEffect.setQuantize (v);   // 2^(round(16 v) + 1) - 1 levels
}

void LayerInsertEffects::setTremoloRate (float v) noexcept
{
    tremoloSettings.rate = v;
    // Maps 0..1 onto 0.5..1, so 0.4 becomes 0.7. The unmapped value is what gets stored, and
    // activation comes back through this setter, so the mapping is applied once.
    tremoloEffect.setRate (0.5 * v + 0.5);
}

void LayerInsertEffects::setTremoloDepth (float v) noexcept
{
    tremoloSettings.depth = v;
    tremoloEffect.setDepth (v);
}

void LayerInsertEffects::setTremoloWaveform (bool on) noexcept
{
    tremoloSettings.waveform = on;
    tremoloEffect.setWaveform (on);
}

void LayerInsertEffects::setTremoloStereoSpread (float v) noexcept
{
    tremoloSettings.stereoSpread = v;
    tremoloEffect.setStereoSpread (v);
}

// Crossfades from dry to wet in place while the mix amount glides to its target. An amount of 0
// leaves the dry signal and 1 gives the wet one; dry 0.2, wet 0.6 and an amount of 0.25 give 0.3.
void LayerInsertEffects::mixWet (float* left, float* right, const float* wetLeft, const float* wetRight, int count,
                                 float target, float& smoothed) noexcept
{
    const float c = context.slowSmoothingF;
    float m = smoothed;
    for (int n = 0; n < count; ++n)
    {
        // Each sample covers the fraction c of the remaining distance, so a changed setting does
        // not step audibly. The tiny constant keeps a mix fading towards 0 out of the denormal
        // range, where float arithmetic can be very slow.
        m = m - ((m - target) * c + 1.0e-20f);
        left[n] += (wetLeft[n] - left[n]) * m;
        right[n] += (wetRight[n] - right[n]) * m;
    }
    // Written back through the reference so that the next block continues the glide; chorus and
    // flanger each pass their own variable.
    smoothed = m;
}

void LayerInsertEffects::process (float* left, float* right, float* copyLeft, float* copyRight, int count) noexcept
{
    // The chain runs one branch at most. Should several flags be raised through the public
    // activation methods, this order decides which kind is heard.
    if (chorusSettings.active)
    {
        // The block works on the copies, so left and right still hold the dry signal for the mix.
        // The copies must contain the layer's signal on entry and hold the wet one afterwards.
        chorusEffect.process (copyLeft, copyRight, count);
        mixWet (left, right, copyLeft, copyRight, count, chorusSettings.dryWet, chorusSettings.smoothedDryWet);
    }
    else if (ensembleSettings.active)
    {
        chorusEffect.process (copyLeft, copyRight, count);
        for (int n = 0; n < count; ++n)
        {
            // The ensemble has no mix setting, so the wet share is fixed at 82 percent and needs
            // no glide: dry 1.0 and wet 0.5 give 0.59.
            left[n] += (copyLeft[n] - left[n]) * 0.82f;
            right[n] += (copyRight[n] - right[n]) * 0.82f;
        }
        // Runs after the mix, so the phaser acts on the dry and wet parts together.
        if (ensembleSettings.phaserOn)
            phaserEffect.process (left, right, count);
    }
    else if (phaserSettings.active)
        phaserEffect.process (left, right, count);
    else if (flangerSettings.active)
    {
        chorusEffect.process (copyLeft, copyRight, count);
        mixWet (left, right, copyLeft, copyRight, count, flangerSettings.mix, flangerSettings.smoothedMix);
    }
    else if (vowelSettings.active)
        vowelFilterEffect.process (left, right, count);
    else if (distortionSettings.active)
        distortionEffect.process (left, right, count);
    else if (decimatorSettings.active)
        decimatorEffect.process (left, right, count);

    // Stands outside the chain, so a raised tremolo flag takes effect even after another kind has
    // run; setType raises it alone.
    if (tremoloSettings.active)
        tremoloEffect.process (left, right, count);
}
