#pragma once

#include <benchmark/benchmark.h>

#include "engine/core/MorvantaCore.h"

/** Voices of the engine that produced sound in the last block. */
inline int countSoundingVoices (MORVANTA::MorvantaCore& core)
{
    int sounding = 0;
    for (int l = 0; l < MORVANTA::MorvantaCore::numLayers; ++l)
        for (int v = 0; v < SynthLayer::numVoices; ++v)
            sounding += core.getLayer (l).getVoiceActivity (v) != 0 ? 1 : 0;
    return sounding;
}

/** Reports ns per sample and per voice-sample for blocks of the given size. */
inline void setEngineCounters (benchmark::State& state, MORVANTA::MorvantaCore& core, int blockSize)
{
    const int sounding = countSoundingVoices (core);
    const double samples = (double) state.iterations() * blockSize;
    state.counters["ns_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_per_voice_sample"] = benchmark::Counter (samples * sounding, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["sounding_voices"] = sounding;
}
