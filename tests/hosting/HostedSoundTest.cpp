#include <gtest/gtest.h>

#include "hosting/PluginHost.h"

#include <cmath>
#include <iostream>
#include <vector>

using plixtest::PluginFormatKind;
using plixtest::PluginHost;

// The built plug-in plays its initial sound for a chord through both formats:
// audible, finite, silent once the release has passed, and the same in both.
// The global effects' returns are turned down through host parameters so that "silent
// after the release" does not wait for a reverb tail; the voices' oscillators
// start at random phases per instance, so the formats are compared by their
// level (50 ms windows, averaged over a few plays), not sample by sample.
namespace
{
    constexpr float silentPeak = 1.0e-4f;   // -80 dBFS

    struct Case
    {
        double rate;
        int block;
        double seconds;
        double releaseAt;
    };

    // Short renders: block size 1 is the expensive one.
    const Case cases[] = {
        { 44100.0, 64,   1.6, 0.4 },
        { 48000.0, 4096, 1.3, 0.4 },
        { 96000.0, 64,   1.6, 0.4 },
        { 44100.0, 4096, 1.3, 0.4 },
        { 48000.0, 1,    0.25, 1.0 },
    };

    void switchEffectsOff (juce::AudioPluginInstance& plugin)
    {
        for (auto* parameter : plugin.getParameters())
        {
            const auto name = parameter->getName (64);
            if (name == "FX 1 Level" || name == "FX 2 Level" || name == "FX 3 Level")
                parameter->setValueNotifyingHost (0.0f);
        }
    }

    struct Rendered
    {
        plixtest::RenderResult result;
        std::vector<float> levels;   // RMS of channels 1-2 per 50 ms window, dB
    };

    Rendered renderChord (PluginHost& host, PluginFormatKind kind, const Case& c, juce::String& error)
    {
        Rendered out;
        auto plugin = host.load (kind, error, c.rate, c.block);
        if (plugin == nullptr)
            return out;

        PluginHost::prepare (*plugin, c.rate, c.block);
        const auto length = (int64_t) (c.rate * c.seconds);
        const auto release = (int64_t) (c.rate * c.releaseAt);
        bool switched = false;

        out.result = PluginHost::render (*plugin, PluginHost::chord ({ 48, 60, 64, 67 }, 0, release), length, { c.block },
                                         [&] (int64_t, int)
                                         {
                                             if (! std::exchange (switched, true))
                                                 switchEffectsOff (*plugin);
                                         });
        plugin->releaseResources();

        const int window = (int) (c.rate / 20);
        const auto& audio = out.result.audio;
        for (int start = 0; start + window <= audio.getNumSamples(); start += window)
        {
            double sum = 0.0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = start; i < start + window; ++i)
                    sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
            out.levels.push_back ((float) (10.0 * std::log10 (sum / (2.0 * window) + 1.0e-20)));
        }
        return out;
    }

    float peakBetween (const juce::AudioBuffer<float>& audio, int from, int to)
    {
        float peak = 0.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = juce::jmax (0, from); i < juce::jmin (to, audio.getNumSamples()); ++i)
                peak = juce::jmax (peak, std::abs (audio.getSample (ch, i)));
        return peak;
    }

    // Each format plays the chord on this many instances, each with its own start phases.
    constexpr int plays = 3;

    /** Levels per window in dB, from the power averaged over the plays. */
    std::vector<float> averageLevels (const std::vector<Rendered>& renders)
    {
        std::vector<float> levels (renders.front().levels.size());
        for (size_t w = 0; w < levels.size(); ++w)
        {
            double power = 0.0;
            for (const auto& r : renders)
                power += std::pow (10.0, r.levels[w] / 10.0) / (double) renders.size();
            levels[w] = (float) (10.0 * std::log10 (power));
        }
        return levels;
    }

    // Held part: the same level. Release: the same moment of falling below
    // -80 dB, within one window.
    void expectSameLevels (const std::vector<Rendered>& vst3Plays, const std::vector<Rendered>& lv2Plays, const Case& c)
    {
        const auto vst3 = averageLevels (vst3Plays), lv2 = averageLevels (lv2Plays);
        ASSERT_EQ (vst3.size(), lv2.size());
        const auto held = (size_t) (c.releaseAt * 20.0);

        // Random phases move single windows by a few dB: the held part is compared as a whole.
        // The chord's octave and fifth partials coincide exactly, so their random start
        // phases set one play's held level within about 2 dB for the whole note (the two
        // formats' single plays differ by 0.7 dB RMS). Averaged over three plays each, they
        // differ by 0.45 dB RMS (1.4 dB at most in 1000 cases), so 2.5 dB is five of those
        // and still catches a format that drops a channel (3 dB) or doubles the level.
        auto heldLevel = [held] (const std::vector<float>& levels)
        {
            double power = 0.0;
            const size_t n = juce::jmin (held, levels.size());
            for (size_t w = 0; w < n; ++w)
                power += std::pow (10.0, levels[w] / 10.0);
            return 10.0 * std::log10 (power / (double) juce::jmax ((size_t) 1, n));
        };
        const double vst3Held = heldLevel (vst3), lv2Held = heldLevel (lv2);
        EXPECT_NEAR (vst3Held, lv2Held, 2.5);

        auto fallsSilent = [] (const std::vector<float>& levels)
        {
            for (size_t w = 0; w < levels.size(); ++w)
                if (levels[w] < -80.0f)
                    return (int) w;
            return -1;
        };

        std::cout << "    " << c.rate << " Hz, blocks of " << c.block << ": held " << vst3Held << " dB (VST3), "
                  << lv2Held << " dB (LV2); silent from window " << fallsSilent (vst3) << " (VST3), "
                  << fallsSilent (lv2) << " (LV2)" << std::endl;

        if (held < vst3.size())
        {
            EXPECT_NEAR (fallsSilent (vst3), fallsSilent (lv2), 1);
        }
    }

    void playInBothFormats (const Case& c)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, blocks of " + juce::String (c.block));
        PluginHost host;
        juce::String error;
        std::vector<Rendered> vst3, lv2;

        for (int play = 0; play < plays; ++play)
        {
            vst3.push_back (renderChord (host, PluginFormatKind::vst3, c, error));
            ASSERT_TRUE (error.isEmpty()) << error;
            lv2.push_back (renderChord (host, PluginFormatKind::lv2, c, error));
            ASSERT_TRUE (error.isEmpty()) << error;
        }

        for (const auto* format : { &vst3, &lv2 })
        {
            for (const auto& r : *format)
            {
                EXPECT_EQ (r.result.nonFiniteSamples, 0);
                EXPECT_GT (r.result.peak, 0.01f);   // clearly audible: above -40 dBFS

                // Silent once released and decayed.
                const auto& audio = r.result.audio;
                if (c.releaseAt < c.seconds)
                {
                    EXPECT_LT (peakBetween (audio, audio.getNumSamples() - (int) (c.rate * 0.2), audio.getNumSamples()), silentPeak);
                }
            }
        }

        expectSameLevels (vst3, lv2, c);
    }
}

TEST (HostedSound, AChordPlaysAlikeInBothFormatsAtEveryRateAndBlockSize)
{
    for (const auto& c : cases)
        playInBothFormats (c);
}
