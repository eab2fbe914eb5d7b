#include "engine/core/MorvantaCore.h"

// The block render with the voice and layer work spread over the worker threads.

namespace MORVANTA
{

void MorvantaCore::renderMultiThreaded (float* const* outputs, int numSamples) noexcept
{
    render (outputs, numSamples, threadPool->getNumWorkers() > 0);
}

void MorvantaCore::renderVoicesAndLayersOnWorkers (int count) noexcept
{
    // Every voice group of every layer first: a voice touches only its own state, its activity
    // byte and its layer's per-block context, so the groups may run in any order and at once.
    for (int l = 0; l < numLayers; ++l)
        for (int g = 0; g < SynthLayer::numVoiceGroups; ++g)
        {
            auto& element = voiceElements[l * SynthLayer::numVoiceGroups + g];
            element.set (*layers[l], g);
            voiceElementOrder[l * SynthLayer::numVoiceGroups + g] = &element;
        }
    threadPool->runVoiceElements (voiceElementOrder, numVoiceElements);

    for (auto& layer : layers)
        layer->updateOutputActive();

    // Then the layers, each reading only its own voices' outputs.
    for (int l = 0; l < numLayers; ++l)
    {
        layerElements[l].set (*layers[l], count);
        layerElementOrder[l] = &layerElements[l];
    }
    threadPool->runLayerElements (layerElementOrder, numLayers);
}

} // namespace MORVANTA
