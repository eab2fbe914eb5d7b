#include <benchmark/benchmark.h>

#include "engine/core/MorvantaCore.h"
#include "framework/plugin/PluginCreation.h"
#include "processor/Morvanta.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The plug-in as a host drives it: processBlock at 44.1 kHz in 512-sample blocks
// on 22 channels, eight layers on with 32 voices each, a 32-note chord held on
// channel 1 (every layer plays it), the initial patch's reverb, delay and chorus
// on. Argument: 0 renders on the calling thread, 1 with the engine's workers.
// Counters: ns per sample and per sounding voice-sample.
namespace
{
    constexpr int blockSize = 512;
    constexpr int chordSize = 32;

    struct PlayingPlugin
    {
        explicit PlayingPlugin (bool multiCore)
            : plugin (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()))
        {
            auto& manager = plugin->getParameterManager();
            for (int l = 0; l < MORVANTA::Morvanta::numLayers; ++l)
            {
                const int base = MORVANTA::Morvanta::getLayerParameterBase (l);
                manager.setBoolValue (base + 5, true);   // on
                manager.setIntValue (base + 10, 32);     // polyphony
                manager.setIntValue (base + 14, 1);      // no unison
            }
            for (int fx : { 215, 227, 242 })
                manager.setBoolValue (fx, true);
            manager.setBoolValue (252, multiCore);

            plugin->prepareToPlay (44100.0, blockSize);

            juce::MidiBuffer chord;
            for (int i = 0; i < chordSize; ++i)
                chord.addEvent (juce::MidiMessage::noteOn (1, 36 + i * 2, 0.8f), i);
            plugin->processBlock (buffer, chord);

            // Past the attacks, into the held chord.
            for (int b = 0; b < 40; ++b)
                plugin->processBlock (buffer, none);
        }

        int soundingVoices()
        {
            int count = 0;
            for (int l = 0; l < MORVANTA::Morvanta::numLayers; ++l)
                for (int v = 0; v < SynthLayer::numVoices; ++v)
                    count += plugin->getCore()->getLayer (l).getVoiceActivity (v) != 0 ? 1 : 0;
            return count;
        }

        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<MORVANTA::Morvanta> plugin;
        juce::AudioBuffer<float> buffer { MORVANTA::Morvanta::numOutputChannels, blockSize };
        juce::MidiBuffer none;
    };

    void ProcessorBlock (benchmark::State& state)
    {
        const bool multiCore = state.range (0) != 0;
        PlayingPlugin p (multiCore);

        if (multiCore && ! p.plugin->getCore()->isMultiCoreEnabled())
        {
            state.SkipWithError ("the engine has no worker threads on this machine");
            return;
        }

        for (auto _ : state)
        {
            p.plugin->processBlock (p.buffer, p.none);
            benchmark::DoNotOptimize (p.buffer.getReadPointer (0)[0]);
            benchmark::ClobberMemory();
        }

        const int sounding = p.soundingVoices();
        const double samples = (double) state.iterations() * blockSize;
        state.counters["ns_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["ns_per_voice_sample"] = benchmark::Counter (samples * juce::jmax (1, sounding),
                                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["sounding_voices"] = sounding;
    }

    // One host block crowded with MIDI: note-ons and note-offs in turn, spread over the
    // block in time order, layer 1 playing them. Arguments: events, host block size and
    // the size the host prepared (smaller than its blocks, as some hosts do).
    void DenseMidiBlock (benchmark::State& state)
    {
        const int numEvents = (int) state.range (0);
        const int blockSize = (int) state.range (1);
        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<MORVANTA::Morvanta> plugin (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()));
        plugin->prepareToPlay (44100.0, (int) state.range (2));
        juce::AudioBuffer<float> buffer (MORVANTA::Morvanta::numOutputChannels, blockSize);

        juce::MidiBuffer dense;
        dense.ensureSize ((size_t) numEvents * 4);   // 3 bytes and a 4-byte position per event
        for (int e = 0; e < numEvents; ++e)
        {
            const int note = 36 + (e / 2) % 48;
            const auto position = (int) ((juce::int64) e * blockSize / numEvents);
            dense.addEvent (e % 2 == 0 ? juce::MidiMessage::noteOn (1, note, 0.8f) : juce::MidiMessage::noteOff (1, note), position);
        }

        for (auto _ : state)
        {
            state.PauseTiming();
            juce::MidiBuffer midi (dense);
            state.ResumeTiming();
            plugin->processBlock (buffer, midi);
            benchmark::ClobberMemory();
        }

        state.counters["dropped"] = (double) plugin->getNumDroppedMidiEvents();
    }

    // The MIDI queue alone, walked as the block walks it: the part of DenseMidiBlock's time
    // that is not the engine's.
    void MidiQueueBlock (benchmark::State& state)
    {
        const int numEvents = (int) state.range (0);
        const int blockSize = (int) state.range (1);
        const int prepared = (int) state.range (2);
        MORVANTA::MidiEventQueue queue;
        juce::MidiBuffer dense;
        dense.ensureSize ((size_t) numEvents * 4);
        for (int e = 0; e < numEvents; ++e)
            dense.addEvent (juce::MidiMessage::noteOn (1, 36 + e % 48, 0.8f), (int) ((juce::int64) e * blockSize / numEvents));

        juce::MidiMessage message;
        int played = 0;

        for (auto _ : state)
        {
            queue.addEvents (dense, blockSize, prepared);
            for (int start = 0; start < blockSize; start += prepared)
            {
                const int count = juce::jmin (prepared, blockSize - start);
                for (int i = 0; i < count; ++i)
                {
                    while (queue.getNextEventAt (message, i))
                        ++played;
                    i = juce::jmax (i, juce::jmin (count, queue.getNextEventPosition()) - 1);
                }
                queue.advance (count);
            }
        }

        benchmark::DoNotOptimize (played);
    }
}

BENCHMARK (ProcessorBlock)->Arg (0)->Arg (1)->ArgName ("workers")->UseRealTime();
BENCHMARK (DenseMidiBlock)->Args ({ 10000, 4096, 4096 })->Args ({ 30000, 4096, 4096 })->Args ({ 100000, 4096, 4096 })
                          ->Args ({ 3000, 8192, 1 })->Args ({ 0, 8192, 1 })->Args ({ 2, 8192, 1 })->Args ({ 3000, 8192, 8192 })->ArgNames ({ "events", "block", "prepared" })->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (MidiQueueBlock)->Args ({ 100000, 4096, 4096 })->Args ({ 3000, 8192, 1 })
                          ->ArgNames ({ "events", "block", "prepared" })->Unit (benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
