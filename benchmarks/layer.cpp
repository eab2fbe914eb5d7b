/*
 * Measures what a SynthLayer costs per sample, once for the whole block and once for the layer's
 * own render with the voices left out of the timing. Both benchmarks get a ready layer from
 * makeLayer, with its notes already on, and hand it to setCounters after the loop. A block runs in
 * a fixed order: beginBlock, renderVoices, updateOutputActive, then render, whose output is read
 * last.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/dsp/LookupTables.h"
#include "engine/layer/SynthLayer.h"

// ns per sample of one layer block (begin, voices, layer render) at 44.1 kHz in 512-sample
// blocks; argument 0 is the number of sounding voices, argument 1 turns on the chorus insert,
// the equaliser and the dynamics.
namespace
{
    constexpr int blockSize = 512;

    // The layer is given the addresses of the step table and of settings, so the caller owns both
    // and must keep them alive as long as the layer.
    std::unique_ptr<SynthLayer> makeLayer (const LookupTables& tables, VoiceSettings& settings, int voices, bool fullStrip)
    {
        auto layer = std::make_unique<SynthLayer> (tables.bandLimitedStep.data(), tables.bandLimitedStepOffset);
        layer->setSharedTables (tables);
        layer->setVoiceSettings (&settings);
        layer->prepare (blockSize, 44100.0);
        layer->setSourceMixer72 (1.0f);
        layer->setEnvelope102 (3);
        layer->setEnvelope101 (true);
        layer->setEnvelope103 (0.0f);
        layer->setEnvelope104 (0.5f);
        layer->setEnvelope105 (1.0f);
        layer->setEnvelope106 (0.3f);
        layer->setSourceMixer100 (3);
        layer->setFilter86 (0.8f, true);
        if (fullStrip)
        {
            layer->setInsertEffectType (1);
            layer->setChorusDryWet (0.5f);
            layer->setStripEqEnabled (true);
            layer->setStripDynamicsEnabled (true);
        }
        // Each voice gets its own key: 32 voices hold notes 40 to 71.
        for (int i = 0; i < voices; ++i)
            layer->noteOn (40 + i, 1.0f);
        return layer;
    }

    void setCounters (benchmark::State& state, const SynthLayer& layer, int voices)
    {
        const double samples = (double) state.iterations() * blockSize;
        // A rate divides by the elapsed seconds and the invert flag turns that into seconds per
        // sample, printed with an SI prefix. 1000 iterations are 512,000 samples; in 0.0512 s that
        // gives 100n.
        state.counters["ns_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        // With no voices the divisor stays at one, so this figure equals ns_per_sample instead of
        // dividing by zero.
        state.counters["ns_per_voice_sample"] = benchmark::Counter (samples * (voices > 0 ? voices : 1),
                                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["render_cost"] = layer.getRenderCost();
    }

    /** The whole layer block: the voices and the layer's own mix and strip. */
    void LayerBlock (benchmark::State& state)
    {
        const int voices = (int) state.range (0);
        LookupTables tables;
        VoiceSettings settings;
        // Declared after tables and settings, so it is destroyed before them.
        auto layer = makeLayer (tables, settings, voices, state.range (1) != 0);
        for (auto _ : state)
        {
            layer->beginBlock (blockSize);
            layer->renderVoices();
            layer->updateOutputActive();
            layer->render (blockSize);
            benchmark::DoNotOptimize (layer->getOutputLeft());
        }
        setCounters (state, *layer, voices);
    }

    /** The layer's own render only (voice mix, layer filter, insert, equaliser, dynamics, pan). */
    void LayerRenderOnly (benchmark::State& state)
    {
        const int voices = (int) state.range (0);
        LookupTables tables;
        VoiceSettings settings;
        auto layer = makeLayer (tables, settings, voices, state.range (1) != 0);
        // The voices are rendered once, ahead of the timed loop, so each iteration repeats only
        // the layer's render.
        layer->beginBlock (blockSize);
        layer->renderVoices();
        layer->updateOutputActive();
        for (auto _ : state)
        {
            layer->render (blockSize);
            benchmark::DoNotOptimize (layer->getOutputLeft());
        }
        setCounters (state, *layer, voices);
    }
}

// The run without voices gives the layer's base cost; 8 voices with and without the strip show
// what the strip adds.
BENCHMARK (LayerBlock)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 8, 0 })->Args ({ 8, 1 })->Args ({ 32, 1 });
BENCHMARK (LayerRenderOnly)->Args ({ 8, 0 })->Args ({ 8, 1 })->Args ({ 32, 0 })->Args ({ 32, 1 });

BENCHMARK_MAIN();
