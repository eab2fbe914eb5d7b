#include "engine/core/MorvantaCore.h"

#include <algorithm>
#include <chrono>

// The block render with the voice, layer and effect work shared between the calling thread
// and the workers.

namespace MORVANTA
{

namespace
{
    // Work is counted as cost times samples, plus a fixed cost of each element (set-up, chunk
    // entry) of about 16 samples' worth.
    constexpr double fixedSamplesPerPiece = 16.0;

    /** The threads a piece of this work is spread over: the caller and as many workers as
        the work keeps busy, never more than the layers (each participant owns whole layers). */
    int participantsForPiece (const WorkerHandOff& handOff, const CoreThreadPool& pool, double units, int maxParticipants) noexcept
    {
        return handOff.participantsFor (units, std::min (pool.getNumParticipants(), maxParticipants));
    }

    /** Insertion sort: a handful of items, and std::stable_sort may allocate. */
    template <typename T, typename Before>
    void sortStably (T* items, int n, Before before) noexcept
    {
        for (int i = 1; i < n; ++i)
            for (int j = i; j > 0 && before (items[j], items[j - 1]); --j)
                std::swap (items[j], items[j - 1]);
    }
}

void MorvantaCore::renderMultiThreaded (float* const* outputs, int numSamples) noexcept
{
    render (outputs, numSamples, threadPool->getNumWorkers() > 0);
}

void MorvantaCore::countWork (int count, double& units, double& criticalUnits) noexcept
{
    // The elements take their costs here, once: a piece handed out renders with them. A layer
    // mixes once all its voice groups are done, so the longest chain is one layer's heaviest
    // group followed by that layer's mix.
    double total = 0.0, longestChain = 0.0;
    for (int l = 0; l < numLayers; ++l)
    {
        auto& mix = layerElements[l];
        mix.set (*layers[l], count);
        double heaviestGroup = 0.0;
        for (int g = 0; g < SynthLayer::numVoiceGroups; ++g)
        {
            auto& group = voiceElements[l * SynthLayer::numVoiceGroups + g];
            group.set (*layers[l], g);
            total += group.cost;
            heaviestGroup = std::max (heaviestGroup, (double) group.cost);
        }
        total += mix.cost;
        longestChain = std::max (longestChain, heaviestGroup + mix.cost);
    }

    const double samples = count + fixedSamplesPerPiece;
    units = samples * total;
    const int participants = participantsForPiece (handOff, *threadPool, units, maxParticipants);
    criticalUnits = samples * std::max (total / participants, longestChain);
}

bool MorvantaCore::renderVoicesAndLayersWherePaying (int count) noexcept
{
    // Counting the work visits every voice; a piece far too small to pay, judged by the last
    // count's work per sample, skips it (a fresh count every few pieces follows new notes).
    double units = 0.0, criticalUnits = 0.0;
    const double samples = count + fixedSamplesPerPiece;
    bool toWorkers = alwaysHandOff;
    bool counted = false;
    if (! toWorkers && piecesSinceWorkCount < 8 && handOff.isFarTooSmall (unitsPerSample * samples))
    {
        units = unitsPerSample * samples;
        ++piecesSinceWorkCount;
    }
    else
    {
        countWork (count, units, criticalUnits);
        unitsPerSample = units / samples;
        piecesSinceWorkCount = 0;
        counted = true;
        toWorkers = toWorkers || handOff.shouldHandOff (units, criticalUnits);
    }

    ++multiThreadedPieces;
    if (! counted && ! toWorkers)
    {
        // Far too small to pay: rendered here untimed, like the count it skipped; the estimate
        // follows the pieces that are counted, one in nine.
        renderVoicesAndLayersHere (count);
        return false;
    }

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    if (toWorkers)
        renderVoicesAndLayersOnWorkers();
    else
        renderVoicesAndLayersHere (count);
    const double nanoseconds = std::chrono::duration<double, std::nano> (Clock::now() - start).count();

    if (toWorkers)
    {
        ++handedOutPieces;
        handOff.recordWorkers (nanoseconds, criticalUnits);
    }
    else
    {
        handOff.recordCallingThread (nanoseconds, units);
    }
    return toWorkers;
}

void MorvantaCore::renderVoicesAndLayersOnWorkers() noexcept
{
    // The elements hold this piece's layers, count and costs (countWork). A voice touches only
    // its own state, its activity byte and its layer's per-block context, so the groups may
    // run in any order and at once; each layer mixes as soon as its own groups are done, on
    // the thread that finished the last of them.
    int layerOrder[numLayers];
    double layerWork[numLayers];
    for (int l = 0; l < numLayers; ++l)
    {
        auto& mix = layerElements[l];
        mix.clearPredecessors();
        layerWork[l] = mix.cost;
        for (int g = 0; g < SynthLayer::numVoiceGroups; ++g)
        {
            auto& group = voiceElements[l * SynthLayer::numVoiceGroups + g];
            group.setSuccessor (&mix);
            layerWork[l] += group.cost;
        }
        layerOrder[l] = l;
    }

    // Whole layers go to the participants, the heaviest first to the least loaded (the
    // calling thread first on a tie): a thread then renders the same voices and mixes the
    // same layer block after block, and participants left idle take groups from the others.
    const double units = unitsPerSample * (layerElements[0].numSamples + fixedSamplesPerPiece);
    const int participants = participantsForPiece (handOff, *threadPool, units, maxParticipants);
    sortStably (layerOrder, numLayers, [&] (int a, int b) { return layerWork[a] > layerWork[b]; });
    double load[maxParticipants] {};
    int owner[numLayers] {};
    for (int l : layerOrder)
    {
        int lightest = 0;
        for (int p = 1; p < participants; ++p)
            if (load[p] < load[lightest])
                lightest = p;
        owner[l] = lightest;
        load[lightest] += layerWork[l];
    }

    int n = 0;
    for (int p = 0; p < participants; ++p)
    {
        rangeStarts[p] = n;
        for (int l : layerOrder)
        {
            if (owner[l] != p)
                continue;
            ThreadProcessingElement** groups = voiceElementOrder + n;
            for (int g = 0; g < SynthLayer::numVoiceGroups; ++g)
                voiceElementOrder[n++] = &voiceElements[l * SynthLayer::numVoiceGroups + g];
            sortStably (groups, SynthLayer::numVoiceGroups,
                        [] (const ThreadProcessingElement* a, const ThreadProcessingElement* b) { return a->cost > b->cost; });
        }
    }
    // Only the workers that own layers are woken. The effects follow at once: workers may
    // look for them before they sleep where the pool's spin limits allow.
    threadPool->run (voiceElementOrder, n, rangeStarts, participants, participants, true);
}

void MorvantaCore::processEffectsOnWorkers (int count) noexcept
{
    // The three effects read and write only their own buffers and state. Waking a worker
    // costs about as much as the delay or the chorus takes, so only workers still looking for
    // work after the layers join in; the calling thread does the rest.
    for (auto& element : effectElements)
        element.numSamples = count;
    threadPool->run (effectElementOrder, CoreMixer::numEffects, nullptr, 0, 0);
}

} // namespace MORVANTA
