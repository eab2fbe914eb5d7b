/*
 * Times stereo insert effects one at a time on the same synthetic block and reports the cost per
 * sample. Each benchmark function passes an effect type and a lambda of settings to runEffect,
 * which builds and configures the effect before the timed loop. One effect object serves the whole
 * loop, so its internal state carries over from block to block.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/effects/DecimatorEffect.h"
#include "engine/effects/DistortionEffect.h"
#include "engine/effects/PhaserEffect.h"
#include "engine/effects/TremoloEffect.h"
#include "engine/effects/VowelFilterEffect.h"

// ns per stereo sample of each insert effect on a busy signal (512-sample blocks at 44.1 kHz).
namespace
{
    constexpr int blockSize = 512;

    template <typename Effect, typename Configure>
    void runEffect (benchmark::State& state, Configure configure)
    {
        Effect effect;
        configure (effect);
        std::vector<float> source (blockSize), left (blockSize), right (blockSize);
        // At 44.1 kHz the two sines lie near 491 Hz and 9.1 kHz, and their sum stays within 0.7.
        for (int i = 0; i < blockSize; ++i)
            source[(size_t) i] = (float) (0.5 * std::sin (0.07 * i) + 0.2 * std::sin (1.3 * i));

        for (auto _ : state)
        {
            // process gets writable buffers, so refilling them gives every iteration the same
            // input. The sizes match, so the copies reuse the storage, but their time is part of
            // the result.
            left = source;
            right = source;
            effect.process (left.data(), right.data(), blockSize);
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }
        state.SetItemsProcessed (state.iterations() * blockSize);
        // kIsRate divides by elapsed time and kInvert flips the quotient: 1000 iterations in 5.12
        // ms are 512000 samples, 1e8 per second, so 1e-8 s or 10 ns each.
        state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

static void Phaser (benchmark::State& state)
{
    runEffect<PhaserEffect> (state, [] (PhaserEffect& e) { e.setFeedback (0.8); e.setLfoRate (0.6); });
}

static void Tremolo (benchmark::State& state)
{
    runEffect<TremoloEffect> (state, [] (TremoloEffect& e) { e.setDepth (1.0); e.setWaveform (true); e.setRate (0.7); });
}

static void VowelFilter (benchmark::State& state)
{
    runEffect<VowelFilterEffect> (state, [] (VowelFilterEffect& e) { e.setLfoDepth (1.0f); e.setLfoRate (0.5f); });
}

static void Distortion (benchmark::State& state)
{
    runEffect<DistortionEffect> (state, [] (DistortionEffect& e)
    {
        e.setDynamics (0.5f);
        e.setPreamp (0.5f);
        e.setThreshold (0.3f);
        e.setShape (0.5f);
    });
}

static void DecimatorFullRate (benchmark::State& state)
{
    runEffect<DecimatorEffect> (state, [] (DecimatorEffect& e) { e.setFrequency (1.0); e.setQuantize (0.5); });
}

// Only setFrequency differs from DecimatorFullRate, so comparing the two rows isolates its effect
// on cost.
static void DecimatorLowRate (benchmark::State& state)
{
    runEffect<DecimatorEffect> (state, [] (DecimatorEffect& e) { e.setFrequency (0.3); e.setQuantize (0.5); });
}

BENCHMARK (Phaser);
BENCHMARK (Tremolo);
BENCHMARK (VowelFilter);
BENCHMARK (Distortion);
BENCHMARK (DecimatorFullRate);
BENCHMARK (DecimatorLowRate);

BENCHMARK_MAIN();
