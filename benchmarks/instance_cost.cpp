#include <benchmark/benchmark.h>

#include "engine/core/MorvantaCore.h"
#include "framework/plugin/PluginCreation.h"
#include "processor/Morvanta.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>

// What an instance costs as a host sees it: processBlock at 48 kHz in 256-sample blocks, the
// initial patch, with nothing sounding, 1, 4 and 16 held notes, and eight layers of 32 voices,
// each single-threaded and multi-core. As the offline host lv2render plays it: a fresh
// instance, the notes at the first sample, ten seconds. Counters, per output sample: cpu_ns
// (the calling thread), first_second_cpu_ns (the same over the first second alone, where a
// fresh instance's memory shows), process_cpu_ns (every thread of the process), wall_ns.
// When synthv1's LV2 and lv2render are found (LV2RENDER, or lv2render/ beside this program's
// folder), the row also gives synthv1's figure through that host for the same scenario and
// the ratio cpu_ns / synthv1_ns (process_cpu_ns for the multi-core rows).
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int seconds = 10;
    constexpr int eightLayers = -1;

    double now (clockid_t clock)
    {
        timespec t {};
        clock_gettime (clock, &t);
        return (double) t.tv_sec * 1.0e9 + (double) t.tv_nsec;
    }

    /** lv2render's chord: one note is middle C, more spread evenly over C2..C7. */
    std::vector<int> chordNotes (int n)
    {
        if (n == 1)
            return { 60 };
        std::vector<int> notes;
        for (int i = 0; i < n; ++i)
            notes.push_back (36 + (int) std::lround (60.0 * i / (n - 1)));
        return notes;
    }

    struct Instance
    {
        Instance (int notes, bool multiCore)
            : plugin (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()))
        {
            auto& manager = plugin->getParameterManager();
            if (notes == eightLayers)
                for (int l = 0; l < MORVANTA::Morvanta::numLayers; ++l)
                {
                    const int base = MORVANTA::Morvanta::getLayerParameterBase (l);
                    manager.setBoolValue (base + 5, true);   // on
                    manager.setIntValue (base + 10, 32);     // polyphony
                    manager.setIntValue (base + 14, 1);      // no unison
                }
            manager.setBoolValue (252, multiCore);
            plugin->prepareToPlay (rate, blockSize);
            for (int note : chordNotes (notes == eightLayers ? 32 : notes))
                chord.addEvent (juce::MidiMessage::noteOn (1, note, 100 / 127.0f), 0);
        }

        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<MORVANTA::Morvanta> plugin;
        juce::AudioBuffer<float> buffer { MORVANTA::Morvanta::numOutputChannels, blockSize };
        juce::MidiBuffer none, chord;
    };

    juce::File lv2renderProgram()
    {
        if (const char* path = std::getenv ("LV2RENDER"))
            return juce::File (path);
        return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                   .getParentDirectory().getSiblingFile ("lv2render").getChildFile ("lv2render");
    }

    /** synthv1's CPU ns per sample for the same scenario through lv2render, or 0 when missing. */
    double synthv1NsPerSample (int notes)
    {
        static std::map<int, double> measured;
        if (auto it = measured.find (notes); it != measured.end())
            return it->second;

        const juce::File program = lv2renderProgram();
        double result = 0.0;
        if (program.existsAsFile() && juce::File ("/usr/lib/lv2/synthv1.lv2").isDirectory())
        {
            juce::StringArray command { program.getFullPathName(), "--quiet", "--seconds", juce::String (seconds),
                                        "--rate", juce::String ((int) rate), "--block", juce::String (blockSize),
                                        "--voices", juce::String (notes == eightLayers ? 32 : notes),
                                        "http://synthv1.sourceforge.net/lv2" };
            juce::ChildProcess child;
            if (child.start (command, juce::ChildProcess::wantStdOut))
            {
                const auto out = child.readAllProcessOutput();
                for (const auto& token : juce::StringArray::fromTokens (out, " \n", ""))
                    if (token.startsWith ("cpu_ns_per_sample="))
                        result = token.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
            }
        }
        measured[notes] = result;
        return result;
    }

    /** The measured blocks, apart so that callgrind can count them alone
        (--toggle-collect='*renderMeasuredBlocks*'). */
    [[gnu::noinline]] void renderMeasuredBlocks (Instance& instance, int from, int to)
    {
        for (int b = from; b < to; ++b)
            instance.plugin->processBlock (instance.buffer, b == 0 ? instance.chord : instance.none);
    }

    void InstanceCost (benchmark::State& state)
    {
        const int notes = (int) state.range (0);
        const bool multiCore = state.range (1) != 0;
        Instance instance (notes, multiCore);
        if (multiCore && ! instance.plugin->getCore()->isMultiCoreEnabled())
        {
            state.SkipWithError ("the engine has no worker threads on this machine");
            return;
        }

        const int blocks = seconds * (int) rate / blockSize, firstSecond = (int) rate / blockSize;
        double thread = 0.0, firstThread = 0.0, process = 0.0, wall = 0.0;
        for (auto _ : state)
        {
            const double t0 = now (CLOCK_THREAD_CPUTIME_ID), p0 = now (CLOCK_PROCESS_CPUTIME_ID), w0 = now (CLOCK_MONOTONIC);
            renderMeasuredBlocks (instance, 0, firstSecond);
            firstThread += now (CLOCK_THREAD_CPUTIME_ID) - t0;
            renderMeasuredBlocks (instance, firstSecond, blocks);
            thread += now (CLOCK_THREAD_CPUTIME_ID) - t0;
            process += now (CLOCK_PROCESS_CPUTIME_ID) - p0;
            wall += now (CLOCK_MONOTONIC) - w0;
            state.SetIterationTime ((now (CLOCK_MONOTONIC) - w0) * 1.0e-9);
        }

        const double samples = (double) state.iterations() * blocks * blockSize;
        state.counters["cpu_ns"] = thread / samples;
        state.counters["first_second_cpu_ns"] = firstThread / ((double) state.iterations() * firstSecond * blockSize);
        state.counters["process_cpu_ns"] = process / samples;
        state.counters["wall_ns"] = wall / samples;
        if (const double peer = synthv1NsPerSample (notes); peer > 0.0)
        {
            state.counters["synthv1_ns"] = peer;
            state.counters["ratio"] = (multiCore ? process : thread) / samples / peer;
        }
    }
}

// Notes held (-1: eight layers of 32 voices, a 32-note chord), multi-core off or on.
BENCHMARK (InstanceCost)->ArgsProduct ({ { 0, 1, 4, 16, eightLayers }, { 0, 1 } })->ArgNames ({ "notes", "multicore" })
    ->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
