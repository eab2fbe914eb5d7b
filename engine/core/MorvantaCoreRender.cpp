/*
 * Renders a block by cutting it into pieces no longer than the prepared size and taking each piece
 * through the same stages. Layers render first, their outputs feed the effect inputs, the effects
 * run in their own buffers, and layers and returns are then added to the outputs. The order
 * matters, as each stage reads what the one before left in shared buffers and flags. Single and
 * multi-threaded calls share this path and differ in who renders the voices, layers and effects.
 * Meters and signal flags are published once per call, after the last piece.
 */
#include "engine/core/MorvantaCore.h"

#include <algorithm>
#include <cstring>
#include <juce_audio_basics/juce_audio_basics.h>

// The block render on the calling thread: layers, sends, global effects, mixing and meters.

namespace MORVANTA
{

namespace
{
    /** out += in * gain, and times the ramp of an all-sound-off fade when one runs. */
    void addScaled (float* out, const float* in, float gain, const float* ramp, int count) noexcept
    {
        // The ramp is indexed from the start of the piece, while out has already been moved on by
        // the piece's offset.
        if (ramp != nullptr)
            for (int i = 0; i < count; ++i)
                out[i] += in[i] * gain * ramp[i];
        else
            for (int i = 0; i < count; ++i)
                out[i] += in[i] * gain;
    }
}

void MorvantaCore::renderSingleThreaded (float* const* outputs, int numSamples) noexcept
{
    render (outputs, numSamples, false);
}

// With a prepared size of 512, a call for 1000 samples runs as 512 and 488. The prepared size must
// be above 0 or the loop would not advance. A call for 0 samples renders nothing but still
// publishes meters and flags.
void MorvantaCore::render (float* const* outputs, int numSamples, bool useWorkers) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    // A null table is replaced by one full of null channels, which the mixing skips one by one.
    // Voices, effects and meters still advance without an output.
    static float* const noOutputs[numOutputChannels] {};
    if (outputs == nullptr)
        outputs = noOutputs;

    // The layers' and effects' buffers hold the prepared size: longer calls go in pieces.
    for (int offset = 0; offset < numSamples; offset += preparedBlockSize)
        renderPiece (outputs, offset, std::min (preparedBlockSize, numSamples - offset), useWorkers);

    meters.publish();
    publishSignalFlags();
}

void MorvantaCore::renderPiece (float* const* outputs, int offset, int count, bool useWorkers) noexcept
{
    beginLayerBlocks (count);
    // With workers allowed, this call renders the voices and layers itself, even when it decides
    // against handing out, and returns true just when the workers took part. Hence the next test
    // looks at useWorkers, not at shared: testing shared would render a small piece twice.
    const bool shared = useWorkers && renderVoicesAndLayersWherePaying (count);
    if (! useWorkers)
        renderVoicesAndLayersHere (count);
    fillEffectInputs (count);
    if (shared)
        processEffectsOnWorkers (count);
    else
        processEffects (count);

    // Noted before the ramp is filled, so that the check at the end can tell a fade that ended in
    // this piece from no fade at all; fadeRemaining is 0 in both cases.
    const bool fading = fadeRemaining > 0;
    pieceRamp = fading ? fadeRamp.data() : nullptr;
    if (fading)
        fillFadeRamp (count);
    mixLayers (outputs, offset, count);
    mixEffectReturns (outputs, offset, count);
    pieceRamp = nullptr;

    // Faded out: what still rings inside goes, and the next piece starts from silence.
    if (fading && fadeRemaining == 0)
        silenceEverything();
}

void MorvantaCore::renderVoicesAndLayersHere (int count) noexcept
{
    for (int l = 0; l < numLayers; ++l)
    {
        // The voices come first, then the activity flag, then the layer's own render. The flag is
        // what the later stages read to skip silent layers.
        renderLayerVoices (l);
        layers[l]->updateOutputActive();
        renderLayer (l, count);
    }
}

void MorvantaCore::beginLayerBlocks (int count) noexcept
{
    for (auto& layer : layers)
        layer->beginBlock (count);
}

void MorvantaCore::renderLayerVoices (int layer) noexcept
{
    layers[layer]->renderVoices();
}

void MorvantaCore::renderLayer (int layer, int count) noexcept
{
    layers[layer]->render (count);
}

void MorvantaCore::fillEffectInputs (int count) noexcept
{
    // Ordered so that effect j and side c sit at 2 * j + c: the delay's right side is 2 * 1 + 1 =
    // 3.
    float* fx[6] = { reverb->getBuffer().getLeft(), reverb->getBuffer().getRight(),
                     delay->getBuffer().getLeft(), delay->getBuffer().getRight(),
                     chorus->getBuffer().getLeft(), chorus->getBuffer().getRight() };

    // The first active layer writes the effect inputs, later ones add; with no active layer
    // the inputs are cleared, so the effects still run and their tails go on sounding.
    bool first = true;
    for (bool& fed : effectFed)
        fed = false;
    for (int l = 0; l < numLayers; ++l)
    {
        const SynthLayer& layer = *layers[l];
        if (! layer.isOutputActive())
            continue;

        const float* in[2] = { layer.getOutputLeft(), layer.getOutputRight() };
        for (int j = 0; j < CoreMixer::numEffects; ++j)
        {
            const float s = mixer.getEffectiveSend (l, j);
            // One active layer with a non-zero send is enough to mark the effect as fed; the tail
            // gate uses this to decide whether it must run.
            effectFed[j] = effectFed[j] || s != 0.0f;
            for (int c = 0; c < 2; ++c)
            {
                const float* x = in[c];
                float* y = fx[2 * j + c];
                // The first active layer writes even with a send of 0, since it has to replace
                // what the last piece left in the buffer. Later layers can skip a zero send.
                if (first)
                    for (int i = 0; i < count; ++i)
                        y[i] = x[i] * s + 1.0e-20f;
                else if (s != 0.0f)
                    for (int i = 0; i < count; ++i)
                        y[i] += x[i] * s + 1.0e-20f;
            }
        }
        first = false;

        const float g = mixer.getLayerLevel (l);
        // The meter takes the piece's last sample, after the layer's level but before the master
        // gain.
        meters.takeLayerPeak (l, in[0][count - 1] * g, in[1][count - 1] * g);
    }

    if (first)
        for (float* y : fx)
            std::memset (y, 0, sizeof (float) * (size_t) count);
}

void MorvantaCore::processEffects (int count) noexcept
{
    for (int j = 0; j < CoreMixer::numEffects; ++j)
        processEffect (j, count);
}

void MorvantaCore::processEffect (int effect, int count) noexcept
{
    EffectTailGate& gate = effectGates[effect];
    const bool fed = effectFed[effect];
    // With silence skipping off the effect runs regardless and the gate is not asked. The result
    // is kept because mixEffectReturns must leave out an effect that did not run.
    effectRan[effect] = ! silenceSkipping || gate.shouldRun (fed);
    if (! effectRan[effect])
        return;

    switch (effect)
    {
        case 0:  reverb->process (count); break;
        case 1:  delay->process (count); break;
        default: chorus->processOwnBuffer (count); break;
    }

    // Cleared as it stops, so that it starts again as from a reset.
    StereoSampleBuffer& buffer = effectBuffer (effect);
    // The gate looks at the processed output, so this has to come after the switch and before the
    // returns are panned in place.
    if (silenceSkipping && gate.follow (buffer.getLeft(), buffer.getRight(), count, fed))
        resetEffect (effect);
}

void MorvantaCore::mixLayers (float* const* outputs, int offset, int count) noexcept
{
    // The layer's level and the master gain in one factor; the layer's buffer stays as rendered.
    for (int l = 0; l < numLayers; ++l)
    {
        const SynthLayer& layer = *layers[l];
        // Layer l owns the output pair 2l and 2l + 1, so layer 3 goes to 6 and 7. If either side
        // is null, the whole pair is skipped.
        float* outLeft = outputs[2 * l];
        float* outRight = outputs[2 * l + 1];
        if (! layer.isOutputActive() || outLeft == nullptr || outRight == nullptr)
            continue;

        const float gain = mixer.getLayerLevel (l) * masterGain;
        const float* x = layer.getOutputLeft();
        const float* y = layer.getOutputRight();
        addScaled (outLeft + offset, x, gain, pieceRamp, count);
        addScaled (outRight + offset, y, gain, pieceRamp, count);
    }
}

void MorvantaCore::mixEffectReturns (float* const* outputs, int offset, int count) noexcept
{
    const float m = masterGain;
    // Entries stay null for effects that did not run, and the meters are handed the table in that
    // state.
    const float* returns[6] {};
    for (int j = 0; j < CoreMixer::numEffects; ++j)
    {
        if (! effectRan[j])
            continue;
        StereoSampleBuffer& buffer = effectBuffer (j);
        float* left = buffer.getLeft();
        float* right = buffer.getRight();
        returns[2 * j] = left;
        returns[2 * j + 1] = right;

        // Pan 1 passes both sides, 0 folds both into the left, 2 into the right.
        const auto r = mixer.getReturnMatrix (j);
        for (int i = 0; i < count; ++i)
        {
            // Both sides are copied first, because the left sample is overwritten before the right
            // one is worked out from it.
            const float x = left[i], y = right[i];
            left[i] = r.leftFromLeft * x + r.leftFromRight * y + 1.0e-20f;
            right[i] = r.rightFromLeft * x + r.rightFromRight * y + 1.0e-20f;
        }

        // The effect pairs follow the eight layer pairs: the delay, j = 1, goes to 18 and 19.
        // Panning is done before this check, so the meters get the panned return even when the
        // pair is not connected.
        float* outLeft = outputs[2 * (8 + j)];
        float* outRight = outputs[2 * (8 + j) + 1];
        if (outLeft == nullptr || outRight == nullptr)
            continue;
        addScaled (outLeft + offset, left, m, pieceRamp, count);
        addScaled (outRight + offset, right, m, pieceRamp, count);
    }

    meters.advance (returns, count);
}

void MorvantaCore::publishSignalFlags() noexcept
{
    constexpr float pi = 3.14159265358979f;
    for (int l = 0; l < numLayers; ++l)
    {
        // Layer 3's second LFO lands at 2 * 3 + 1 = 7, and a phase below pi is stored as 1.
        // Relaxed order is enough for flags read one by one; it gives no promise that several of
        // them come from the same block.
        for (int lfo = 0; lfo < 2; ++lfo)
            publishedSignalFlags[2 * l + lfo].store (layers[l]->getDisplayLfoPhase (lfo) < pi ? 1 : 0, std::memory_order_relaxed);
    }
}

} // namespace MORVANTA
