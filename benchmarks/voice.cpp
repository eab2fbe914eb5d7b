// One synth voice rendering a full note: ns per sample per voice for each filter path,
// with and without the eight-saw stack and in the hard-sync loop. For instruction counts:
//   valgrind --tool=callgrind --toggle-collect='SynthVoice::render*' bench_voice --benchmark_filter=<name>
// and divide by the samples rendered (one second per iteration).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/dsp/LookupTables.h"
#include "engine/voice/SynthVoice.h"

namespace
{
    // Whole blocks of 256 fit 172 times into 44100 samples, so one rendered "second" is really 172
    // * 256 = 44032 samples.
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 256;

    // The benchmark table at the end fills this by position, so a field added or moved here shifts
    // the meaning of each of those lists. Fields left out of a list keep the defaults given here.
    struct Patch
    {
        bool economy = false, stack = false, sync = false;
        bool sweep = true;  ///< envelope 2 and LFO 1 move the cutoff every sample
        bool play = true;   ///< false: an allocated voice that has stopped sounding
    };

    // The voice is given addresses inside tables and settings, and the header points at length and
    // noFlag, so an object of this type must stay where it was built. Members are destroyed in
    // reverse order, which removes the voice before the tables and settings it was given.
    struct VoiceBench
    {
        LookupTables tables;
        VoiceSettings settings;
        std::unique_ptr<SynthVoice> voice;
        int length = blockSize, noFlag = 0;
        VoiceBlockHeader header;

        bool playNotes = true;

        explicit VoiceBench (Patch patch) : playNotes (patch.play)
        {
            tables.prepare (sampleRate);
            voice = std::make_unique<SynthVoice> (tables.bandLimitedStep.data(), (float) tables.bandLimitedStepOffset);
            voice->setLookupTables (VoiceLookupTables::of (tables));
            // Only the address is handed over here; the values are filled in below, before the
            // first render.
            voice->setSettings (&settings);
            voice->prepare (blockSize, sampleRate);
            voice->setAllocated (true);
            voice->setPortamentoCoefficient (1.0f);

            // Saw, pulse and sub through a resonant low-pass that envelope 2 and LFO 1 sweep.
            settings.economyFilter = patch.economy ? 1 : 0;
            settings.setStackDetune (0.4f);
            settings.setStackMix (0.5f);
            settings.setStackOn (patch.stack);
            settings.hardSync = patch.sync ? 1 : 0;
            settings.syncPitch = 7.0f;
            settings.cutoff = 70.0f;
            settings.resonance = 0.3f;
            // Without the sweep both depths are zero, which leaves the cutoff at its fixed 70.
            settings.envelope2CutoffDepth = patch.sweep ? 40.0f : 0.0f;
            settings.lfo1CutoffDepth = patch.sweep ? 0.05f : 0.0f;
            settings.amplitudeSource = 0;
            auto& m = voice->modulation;
            m.sawLevelEffective = 1.0f;
            m.pulseLevelEffective = 0.5f;
            m.subLevelEffective = 0.4f;
            m.pulseWidthEffective = 0.3f;
            for (auto* e : { &m.envelope1, &m.envelope2 })
            {
                e->attackCoefficient = tables.envelopeRateA[400];
                e->decayCoefficient = tables.envelopeRateB[2000];
                e->sustainLevel = 0.6f;
                e->releaseCoefficient = tables.envelopeRateB[1500];
            }
            // Increments are radians per sample: 3 Hz gives 2 * pi * 3 / 44100, about 0.00043, and
            // 0.7 Hz about 0.0001.
            voice->setLfoIncrement (0, (float) (2.0 * 3.14159265358979 * 3.0 / sampleRate));
            voice->setLfoIncrement (1, (float) (2.0 * 3.14159265358979 * 0.7 / sampleRate));
            // These repeat values already written to settings and modulation. Change a value in
            // its source above and the knob follows, since each call reads it back from there.
            voice->setKnobValue (SynthVoice::cutoffKnob, settings.cutoff);
            voice->setKnobValue (SynthVoice::resonanceKnob, settings.resonance);
            voice->setKnobValue (SynthVoice::envelope2CutoffKnob, settings.envelope2CutoffDepth);
            voice->setKnobValue (SynthVoice::lfo1CutoffKnob, settings.lfo1CutoffDepth);
            voice->setKnobValue (SynthVoice::pulseWidthKnob, m.pulseWidthEffective);
            voice->setKnobValue (SynthVoice::syncPitchKnob, settings.syncPitch);

            // Each render call covers one sub-block of 256 samples. Both restart pointers share
            // one zero, so no block asks for an LFO restart.
            header.subBlockCount = 1;
            header.subBlockLengths = &length;
            header.restartLfo1 = header.restartLfo2 = &noFlag;
            header.syncVariant = patch.sync ? 1 : 0;
        }

        /** One second: the note held for 0.8 s, then released. */
        void renderSecond()
        {
            // With play off no note is ever started, so the voice stays allocated and render is
            // timed on a voice with nothing to sound.
            if (playNotes)
                voice->noteOn (48, 1, false, false, 1, 1.0f);
            const int blocks = (int) sampleRate / blockSize;
            for (int b = 0; b < blocks; ++b)
            {
                // 172 * 4 / 5 is 137 in whole numbers, so the release starts after 35072 samples,
                // about 0.795 s, and the last 35 blocks render the release.
                if (playNotes && b == blocks * 4 / 5)
                    voice->noteOff (0, -1);
                voice->render (&header, nullptr);
            }
        }
    };

    void renderVoice (benchmark::State& state, Patch patch)
    {
        VoiceBench bench (patch);
        // Must match the block count in renderSecond, or the time per sample comes out wrong.
        const int samples = ((int) sampleRate / blockSize) * blockSize;
        for (auto _ : state)
        {
            // The same voice is reused, so each iteration after the first starts its note on
            // whatever the previous release left behind.
            bench.renderSecond();
            // Keeps the compiler from dropping the rendering because nobody reads its result.
            benchmark::DoNotOptimize (bench.voice->getOutput()[0]);
        }
        // Rate and invert together give elapsed time divided by samples, in seconds: 1 ms per
        // iteration over 44032 samples is about 22.7e-9, or 22.7 ns.
        state.counters["ns_per_sample_per_voice"] = benchmark::Counter (
            (double) samples * (double) state.iterations(),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK_CAPTURE (renderVoice, fine, Patch { false, false, false })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderVoice, economy, Patch { true, false, false })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderVoice, fine_stack, Patch { false, true, false })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderVoice, economy_stack, Patch { true, true, false })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderVoice, fine_sync, Patch { false, false, true })->Unit (benchmark::kMillisecond);
// The fourth value turns the sweep off; compared with the plain run of the same filter, the
// difference is the cost of a moving cutoff.
BENCHMARK_CAPTURE (renderVoice, fine_fixed_cutoff, Patch { false, false, false, false })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderVoice, economy_fixed_cutoff, Patch { true, false, false, false })->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (renderVoice, silent, Patch { false, false, false, true, false })->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
