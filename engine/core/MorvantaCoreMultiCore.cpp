#include "engine/core/MorvantaCore.h"

#include <algorithm>
#include <chrono>

// The block render with the voice and layer work spread over the worker threads.

namespace MORVANTA
{

namespace
{
    // Work is counted as cost times samples, plus a fixed cost of each element (set-up, chunk
    // entry) of about 16 samples' worth.
    constexpr double fixedSamplesPerPiece = 16.0;
}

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

    const double samples = count + fixedSamplesPerPiece;
    units = samples * (voices + layerWork);
    criticalUnits = samples * (std::max (voices / threadPool->getNumVoiceTasks(), heaviestGroup)
                               + std::max (layerWork / threadPool->getNumLayerTasks(), heaviestLayer));
}

void MorvantaCore::renderVoicesAndLayersWherePaying (int count) noexcept
{
    // Counting the work visits every voice; a piece far too small to pay, judged by the last
    // count's work per sample, skips it (a fresh count every few pieces follows new notes).
    double units = 0.0, criticalUnits = 0.0;
    const double samples = count + fixedSamplesPerPiece;
    bool toWorkers = alwaysHandOff;
    if (! toWorkers && piecesSinceWorkCount < 8 && handOff.isFarTooSmall (unitsPerSample * samples))
    {
        units = unitsPerSample * samples;
        ++piecesSinceWorkCount;
    }
    else
    {
        estimateWork (count, units, criticalUnits);
        unitsPerSample = units / samples;
        piecesSinceWorkCount = 0;
        toWorkers = toWorkers || handOff.shouldHandOff (units, criticalUnits);
    }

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
