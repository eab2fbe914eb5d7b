/*
 * Renders the same chord through two fresh layers, one with insert type 1 and one with type 0, and
 * compares loudness and stereo width. The first render goes out to a 32-bit WAV file and is
 * measured from what is read back, so the file round trip is tested along with the sound. The
 * second is measured straight from the rig's buffers. Both measurements start at sample 22050.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <juce_audio_formats/juce_audio_formats.h>

#include "tests/engine/layer/LayerTestRig.h"

namespace
{
    /** Renders a four-note chord for two seconds through the layer with the given insert type. */
    void renderChord (LayerTestRig& rig, int insertType)
    {
        SynthLayer& layer = *rig.layer;
        rig.setPlainPatch();
        // The chorus settings below are made for type 0 too, so the two renders differ in the
        // insert type alone.
        layer.setInsertEffectType (insertType);
        layer.setChorusSpeed (1);
        layer.setChorusMode (1);
        layer.setChorusStereo (1.0f);
        layer.setChorusDryWet (0.5f);
        for (int key : { 48, 55, 60, 64 })
            layer.noteOn (key, 1.0f);
        rig.render (88200);
    }

    struct StereoFigures
    {
        double rmsDb, peak, correlation, sideToMidDb;
    };

    // Expects to > from, since the level divides by their difference. Identical channels give a
    // correlation of 1 and a strongly negative side/mid figure. The 1e-30 terms keep the
    // logarithms and the division defined: silence reads as -300 dB with correlation 0.
    StereoFigures measure (const float* l, const float* r, int from, int to)
    {
        double ll = 0, rr = 0, lr = 0, mid = 0, side = 0, peak = 0;
        for (int i = from; i < to; ++i)
        {
            ll += (double) l[i] * l[i];
            rr += (double) r[i] * r[i];
            lr += (double) l[i] * r[i];
            mid += 0.25 * (l[i] + r[i]) * (l[i] + r[i]);
            side += 0.25 * (l[i] - r[i]) * (l[i] - r[i]);
            peak = std::max (peak, (double) std::max (std::abs (l[i]), std::abs (r[i])));
        }
        const double n = to - from;
        return { 10.0 * std::log10 ((ll + rr) / (2.0 * n) + 1.0e-30), peak, lr / std::sqrt (ll * rr + 1.0e-30),
                 10.0 * std::log10 ((side + 1.0e-30) / (mid + 1.0e-30)) };
    }
}

TEST (SynthLayerChorusWav, ChordThroughTheChorusInsertIsWideLevelledAndFinite)
{
    LayerTestRig rig;
    renderChord (rig, 1);

    // Written into the build folder so that it can be listened to, then checked as read back.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("layer_chorus_chord.wav");
    // A JUCE FileOutputStream appends to an existing file, so output from an earlier run has to go
    // first.
    file.deleteFile();
    {
        juce::WavAudioFormat wav;
        // The writer owns the stream. Leaving this scope destroys it, which completes and closes
        // the file before the reader opens it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        const float* channels[2] = { rig.left.data(), rig.right.data() };
        ASSERT_TRUE (writer->writeFromFloatArrays (channels, 2, (int) rig.left.size()));
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->numChannels, 2u);
    ASSERT_EQ ((size_t) reader->lengthInSamples, rig.left.size());
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
    const float* l = audio.getReadPointer (0);
    const float* r = audio.getReadPointer (1);
    const int n = audio.getNumSamples();
    // This has to precede the measurements: std::max in measure keeps the old peak when it meets a
    // NaN, so the peak check would miss one.
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << i;

    // Skip the first half second while the chorus mix glides in.
    const auto chorus = measure (l, r, 22050, n);
    EXPECT_GT (chorus.rmsDb, -30.0);
    EXPECT_LT (chorus.rmsDb, -3.0);
    EXPECT_LT (chorus.peak, 2.0);
    EXPECT_LT (chorus.correlation, 0.9);
    EXPECT_GT (chorus.sideToMidDb, -20.0);

    // The same chord without the insert is mono and about as loud.
    LayerTestRig dry;
    renderChord (dry, 0);
    const auto bypass = measure (dry.left.data(), dry.right.data(), 22050, (int) dry.left.size());
    EXPECT_GT (bypass.correlation, 0.9999);
    EXPECT_NEAR (chorus.rmsDb, bypass.rmsDb, 6.0);
    std::printf ("chorus: rms %.2f dB, peak %.3f, correlation %.3f, side/mid %.1f dB; bypass rms %.2f dB\n",
                 chorus.rmsDb, chorus.peak, chorus.correlation, chorus.sideToMidDb, bypass.rmsDb);
}
