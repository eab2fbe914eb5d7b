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
    // Every voice of every layer first: a voice touches only its own state, its activity
    // byte and its layer's per-block context, so they may run in any order and at once.
    for (int l = 0; l < numLayers; ++l)
        for (int v = 0; v < SynthLayer::numVoices; ++v)
        {
            auto& element = voiceElements[l * SynthLayer::numVoices + v];
            element.set (*layers[l], v);
            voiceElementOrder[l * SynthLayer::numVoices + v] = &element;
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
