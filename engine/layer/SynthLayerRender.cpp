#include "engine/layer/SynthLayer.h"

#include <algorithm>
#include <juce_audio_basics/juce_audio_basics.h>

// The layer's block render: voice mix, layer filter, insert, equaliser, dynamics, pan and volume.

void SynthLayer::render (int count) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    count = std::clamp (count, 0, preparedBlockSize);
    noteOffSeen = false;

    float* left = output.getLeft();
    float* right = output.getRight();

    // Voice mix through the unison pan table; the first sounding voice writes. Resting, no
    // voice rendered.
    bool first = true;
    for (int i = 0; i < (voicesResting ? 0 : voicesInUse); ++i)
    {
        if (voiceActivity[i] == 0)
            continue;
        const float* x = voices[i]->getOutput();
        const float a = voicePan[i], b = 1.0f - voicePan[i];
        if (first)
        {
            for (int n = 0; n < count; ++n)
            {
                left[n] = a * x[n];
                right[n] = b * x[n];
            }
            first = false;
        }
        else
        {
            for (int n = 0; n < count; ++n)
            {
                left[n] += a * x[n];
                right[n] += b * x[n];
            }
        }
    }

    // The strip runs in place, so content left from an earlier block would pass through its
    // gain again every block; with make-up gain above 1 it would grow until it overflowed.
    if (first)
    {
        // Settled and silent: the strip would change nothing, and the core mixes no silent layer.
        if (silenceSkipping && ! outputActive && strip.isSettledInSilence())
        {
            if (! outputCleared)
                output.clear();
            outputCleared = true;
            return;
        }
        output.clear();
    }
    outputCleared = false;

    if (outputActive)
    {
        strip.processLayerFilter (left, right, effectCopy.getLeft(), effectCopy.getRight(), count);
        inserts.process (left, right, effectCopy.getLeft(), effectCopy.getRight(), count);
        if (strip.isEqEnabled() && strip.isEqBeforeDynamics())
            strip.processEqualiser (left, right, count);
    }

    strip.processStrip (left, right, count);

    if (outputActive && strip.isEqEnabled() && ! strip.isEqBeforeDynamics())
        strip.processEqualiser (left, right, count);
}

int SynthLayer::getRenderCost() const noexcept
{
    if (! outputActive)
        return 12;
    int sounding = 0;
    for (int i = 0; i < voicesInUse; ++i)
        sounding += voiceActivity[i] != 0 ? 1 : 0;
    return (inserts.isEffectSelected() ? 70 : 0) + (int) (1.25 * sounding)
         + (strip.isEqEnabled() ? 120 : 0) + (strip.isDynamicsEnabled() ? 10 : 0);
}
