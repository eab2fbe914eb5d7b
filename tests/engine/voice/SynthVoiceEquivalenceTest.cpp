/*
 * Renders a table of voice patches and measures each against its own slice of one file of raw
 * floats. The file has no header: the order of the table and the fixed sample count per patch are
 * its whole layout, so the table, the renderer and the reader have to agree. Each patch passes
 * through a low first note, a glide to the patch's note and a release. When recording is asked
 * for, the file is written first and then read back, so that run compares the render with itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/engine/voice/VoiceTestRig.h"

// The voice's render loops are tuned for speed; these patches pin what they sound like to
// the output of the plain per-sample loops they replaced (recorded in tests/data/voice_golden.bin;
// the three patches with a modulated resonance were recorded later, from the per-sample
// coefficient lookups that the chunked ones replaced).
// Set PLIX_WRITE_VOICE_GOLDEN=1 to record the file again from the current code.

namespace
{
    // Divided into 1000 samples before the glide, 3000 held and 2000 released. It is also the
    // stride between patches in the file, so changing it calls for a new recording.
    constexpr int samplesPerPatch = 6000;

    // The rows fill these fields by position. A new field fits at the end, with a default that
    // keeps the existing rows sounding as recorded.
    struct GoldenPatch
    {
        const char* name;
        double rate;
        bool economy;
        int filterType;
        bool stack, sync;
        // Negative means no noise: the level stays 0 and the colour in the settings is left as it
        // was. From 0 up it is the colour itself, with noise at level 0.3.
        int noiseColour;
        float resonance, envelope2Cutoff, lfo1Cutoff;
        // The note the glide arrives at; 48 begins at 36, an octave below.
        int note;
        bool plain = false;  ///< no pulse-width modulation, vibrato or key follow: the held-value paths
        float envelope2Resonance = 0.0f, lfo2Resonance = 0.0f;
        bool silentFirst = false;  ///< pulse and sub at level 0 until the glide
    };

    // Row i is compared with the floats from i * 6000 on, so inserting or moving a row shifts the
    // slices of those after it and needs the file recorded again.
    const GoldenPatch patches[] = {
        { "fine low-pass swept", 44100.0, false, 0, false, false, -1, 0.3f, 40.0f, 0.05f, 48 },
        { "fine low-pass fixed", 44100.0, false, 0, false, false, -1, 0.3f, 0.0f, 0.0f, 48 },
        { "fine low-pass resonant", 48000.0, false, 0, false, false, -1, 0.7f, 25.0f, 0.0f, 60 },
        { "fine band-pass", 44100.0, false, 1, false, false, 1, 0.4f, 30.0f, 0.03f, 55 },
        { "fine high-pass", 96000.0, false, 2, false, false, 2, 0.2f, 20.0f, 0.02f, 43 },
        { "fine stack", 44100.0, false, 0, true, false, -1, 0.3f, 40.0f, 0.05f, 50 },
        { "fine sync", 44100.0, false, 0, false, true, -1, 0.3f, 40.0f, 0.05f, 45 },
        { "economy low-pass swept", 44100.0, true, 0, false, false, -1, 0.3f, 40.0f, 0.05f, 48 },
        { "economy low-pass fixed", 48000.0, true, 0, false, false, -1, 0.3f, 0.0f, 0.0f, 48 },
        { "economy band-pass", 88200.0, true, 1, false, false, 0, 0.4f, 30.0f, 0.03f, 55 },
        { "economy high-pass", 44100.0, true, 2, true, false, -1, 0.2f, 20.0f, 0.02f, 43 },
        { "fine plain fixed", 44100.0, false, 0, false, false, -1, 0.3f, 0.0f, 0.0f, 48, true },
        { "fine plain swept", 48000.0, false, 0, false, false, -1, 0.5f, 40.0f, 0.0f, 52, true },
        { "fine plain band-pass", 44100.0, false, 1, true, false, -1, 0.3f, 0.0f, 0.0f, 48, true },
        { "economy plain fixed", 44100.0, true, 0, false, false, -1, 0.3f, 0.0f, 0.0f, 48, true },
        { "fine plain sync", 44100.0, false, 0, false, true, -1, 0.3f, 0.0f, 0.0f, 48, true },
        { "fine resonance swept", 44100.0, false, 0, false, false, -1, 0.3f, 30.0f, 0.03f, 50, false, 0.3f, 0.2f },
        { "fine band-pass resonance", 96000.0, false, 1, false, false, -1, 0.2f, 0.0f, 0.0f, 57, true, 0.4f, 0.0f },
        { "economy resonance swept", 48000.0, true, 0, false, false, -1, 0.3f, 30.0f, 0.03f, 50, false, 0.3f, 0.2f },
        { "fine oscillators join", 44100.0, false, 0, false, false, -1, 0.3f, 40.0f, 0.05f, 72, false, 0.0f, 0.0f, true },
        { "economy oscillators join", 48000.0, true, 0, false, false, 2, 0.3f, 40.0f, 0.05f, 84, false, 0.0f, 0.0f, true },
    };

    /** Saw, pulse and sub (and noise when a colour is given) through a swept, enveloped filter,
        with pulse-width modulation, vibrato and a glide; the note is released two thirds in. */
    std::vector<float> renderPatch (const GoldenPatch& p)
    {
        VoiceTestRig rig (p.rate, 256);
        auto& s = rig.settings;
        s.economyFilter = p.economy ? 1 : 0;
        s.filterType = p.filterType;
        s.setStackDetune (0.4f);
        s.setStackMix (0.6f);
        s.setStackOn (p.stack);
        s.hardSync = p.sync ? 1 : 0;
        // Sync is switched in two places, the settings and the block header; both follow the one
        // flag of the patch.
        rig.header.syncVariant = p.sync ? 1 : 0;
        s.syncPitch = 7.0f;
        s.cutoff = 72.0f;
        s.resonance = p.resonance;
        s.envelope2CutoffDepth = p.envelope2Cutoff;
        s.lfo1CutoffDepth = p.lfo1Cutoff;
        s.envelope2ResonanceDepth = p.envelope2Resonance;
        s.lfo2ResonanceDepth = p.lfo2Resonance;
        s.keyFollow = p.plain ? 0.0f : 0.5f;
        s.keyFollowOffset = p.plain ? 0.0f : 12.0f;
        s.amplitudeSource = 0;
        s.pulseWidthModDepth = p.plain ? 0.0f : 0.3f;
        s.pulseWidthModSource = 1;
        s.wheelVibratoDepth = p.plain ? 0.0f : 0.2f;
        s.modWheel = 1.0f;
        s.lfo2.waveform = 2;
        s.portamentoMode = 1;
        if (p.noiseColour >= 0)
            s.noiseColour = p.noiseColour;
        const float noiseLevel = p.noiseColour >= 0 ? 0.3f : 0.0f;
        rig.setLevels (1.0f, p.silentFirst ? 0.0f : 0.5f, p.silentFirst ? 0.0f : 0.4f, noiseLevel);
        rig.voice->modulation.pulseWidthEffective = 0.3f;
        rig.setEnvelope (0, 0.1f, 0.4f, 0.6f, 0.3f);
        rig.setEnvelope (1, 0.2f, 0.5f, 0.3f, 0.3f);
        rig.syncKnobs();
        // Written after syncKnobs, so that the patch's own depths are the last values these knobs
        // receive before the first note.
        rig.voice->setKnobValue (SynthVoice::envelope2ResonanceKnob, p.envelope2Resonance);
        rig.voice->setKnobValue (SynthVoice::lfo2ResonanceKnob, p.lfo2Resonance);
        for (auto k : { SynthVoice::envelope2CutoffKnob, SynthVoice::lfo1CutoffKnob, SynthVoice::syncPitchKnob,
                        SynthVoice::modWheelKnob })
            rig.voice->setKnobValue (k, k == SynthVoice::envelope2CutoffKnob ? p.envelope2Cutoff
                                      : k == SynthVoice::lfo1CutoffKnob  ? p.lfo1Cutoff
                                      : k == SynthVoice::syncPitchKnob   ? 7.0f
                                                                         : 1.0f);
        rig.voice->setPortamentoCoefficient (0.01f);
        // Radians per sample, so the LFOs run at 5 Hz and 1.3 Hz whatever the patch's rate. At
        // 44100 the first advances about 0.00071 a sample and covers some two thirds of a cycle in
        // the 6000 samples.
        rig.voice->setLfoIncrement (0, (float) (2.0 * M_PI * 5.0 / p.rate));
        rig.voice->setLfoIncrement (1, (float) (2.0 * M_PI * 1.3 / p.rate));
        // Starting 12 semitones low gives the second note on something to glide across.
        rig.voice->noteOn (p.note - 12, 1, false, false, 1, 1.0f);
        auto out = rig.render (samplesPerPatch / 6);
        // A glide up with the knobs moving: the smoothing path runs too.
        s.cutoff = 80.0f;
        rig.setLevels (1.0f, 0.5f, 0.4f, noiseLevel);
        s.pitchBend = 0.5f;
        s.bendPitchRange = 2.0f;
        rig.voice->noteOn (p.note, 2, true, true, 1, 1.0f);
        const auto held = rig.render (samplesPerPatch / 2);
        out.insert (out.end(), held.begin(), held.end());
        rig.voice->noteOff (0, -1);
        // Takes what is left, 6000 - 4000 = 2000 samples, so the total stays right if the earlier
        // shares are changed.
        const auto released = rig.render (samplesPerPatch - (int) out.size());
        out.insert (out.end(), released.begin(), released.end());
        return out;
    }

    std::string goldenPath() { return std::string (PLIX_TEST_DATA_DIR) + "/voice_golden.bin"; }
}

TEST (SynthVoiceEquivalence, OutputMatchesThePlainLoopsItReplaced)
{
    constexpr size_t patchCount = std::size (patches);
    std::vector<std::vector<float>> rendered;
    for (const auto& p : patches)
        rendered.push_back (renderPatch (p));

    // Only a value beginning with 1 records; an unset or empty variable, or 0, leaves the file
    // untouched.
    if (const char* write = std::getenv ("PLIX_WRITE_VOICE_GOLDEN"); write != nullptr && write[0] == '1')
    {
        FILE* f = std::fopen (goldenPath().c_str(), "wb");
        ASSERT_NE (f, nullptr);
        for (const auto& r : rendered)
            std::fwrite (r.data(), sizeof (float), r.size(), f);
        std::fclose (f);
    }

    std::vector<float> golden (patchCount * samplesPerPatch);
    FILE* f = std::fopen (goldenPath().c_str(), "rb");
    ASSERT_NE (f, nullptr);
    const size_t read = std::fread (golden.data(), sizeof (float), golden.size(), f);
    std::fclose (f);
    // A file that is too short, as after adding a row without recording, ends the test here,
    // before leftover zeros in the buffer could be taken for recorded sound.
    ASSERT_EQ (read, golden.size());

    for (size_t i = 0; i < patchCount; ++i)
    {
        const float* g = golden.data() + i * samplesPerPatch;
        const auto& r = rendered[i];
        // Guards the indexing below, which runs over samplesPerPatch whatever the render returned.
        ASSERT_EQ (r.size(), (size_t) samplesPerPatch);
        double signal = 0.0, error = 0.0, worst = 0.0, peak = 0.0;
        for (int n = 0; n < samplesPerPatch; ++n)
        {
            const double d = (double) r[(size_t) n] - (double) g[n];
            signal += (double) g[n] * g[n];
            error += d * d;
            worst = std::max (worst, std::abs (d));
            peak = std::max (peak, (double) std::abs (g[n]));
        }
        // The sum of squares is the divisor below, so it must not be near zero. More than 1 over
        // 6000 samples means an RMS level above about 0.013.
        ASSERT_GT (signal, 1.0) << patches[i].name << ": the patch must sound";
        // The tiny addend keeps the logarithm finite when the render matches exactly: with a
        // signal of 1 that gives -300 dB. The limit of -90 dB allows an error energy of one
        // billionth of the signal's.
        const double errorDb = 10.0 * std::log10 ((error + 1.0e-30) / signal);
        // Far below anything a listener could hear next to the note itself.
        EXPECT_LT (errorDb, -90.0) << patches[i].name;
        // A single click adds little to the energy of a whole patch, so the worst sample has a
        // limit of its own: at a peak of 0.5 it must stay under 0.00005.
        EXPECT_LT (worst, 1.0e-4 * peak) << patches[i].name;
        // Printed for passing patches too, so a drift towards the limits can be seen before one is
        // crossed.
        std::printf ("%-24s difference %.1f dB, worst sample %.2g of peak %.2f\n", patches[i].name, errorDb, worst, peak);
    }
}
