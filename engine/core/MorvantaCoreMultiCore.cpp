#include "engine/core/MorvantaCore.h"

#include <algorithm>
#include <chrono>

// The block render with the voice and layer work spread over the worker threads.

namespace MORVANTA
{

void MorvantaCore::renderMultiThreaded (float* const* outputs, int numSamples) noexcept
{
    render (outputs, numSamples, threadPool->getNumWorkers() > 0);
}

void MorvantaCore::estimateWork (int count, double& units, double& criticalUnits) const noexcept
{
    double voices = 0.0, heaviestGroup = 0.0, layerWork = 0.0, heaviestLayer = 0.0;
    for (const auto& layer : layers)
    {
        for (int g = 0; g < SynthLayer::numVoiceGroups; ++g)
        {
            const double cost = layer->getVoiceGroupCost (g);
            voices += cost;
            heaviestGroup = std::max (heaviestGroup, cost);
        }
        const double cost = layer->getRenderCost();
        layerWork += cost;
        heaviestLayer = std::max (heaviestLayer, cost);
    }

    // Each element has a fixed cost besides its samples (setup, chunk entry): about 16 samples' worth.
    const double samples = count + 16.0;
    units = samples * (voices + layerWork);
    criticalUnits = samples * (std::max (voices / threadPool->getNumVoiceTasks(), heaviestGroup)
                               + std::max (layerWork / threadPool->getNumLayerTasks(), heaviestLayer));
}

void MorvantaCore::renderVoicesAndLayersWherePaying (int count) noexcept
{
    double units = 0.0, criticalUnits = 0.0;
    estimateWork (count, units, criticalUnits);
    const bool toWorkers = alwaysHandOff || handOff.shouldHandOff (units, criticalUnits);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    if (toWorkers)
        renderVoicesAndLayersOnWorkers (count);
    else
        renderVoicesAndLayersHere (count);
    const double nanoseconds = std::chrono::duration<double, std::nano> (Clock::now() - start).count();

    ++multiThreadedPieces;
    if (toWorkers)
    {
        ++handedOutPieces;
        handOff.recordWorkers (nanoseconds, criticalUnits);
    }
    else
    {
        handOff.recordCallingThread (nanoseconds, units);
    }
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
