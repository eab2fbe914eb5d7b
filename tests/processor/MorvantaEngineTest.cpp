/*
 * Drives a whole plugin instance without an audio device and checks the engine behind it: voice
 * counts, quality and multi-core switches, output routing, finite output, small channel layouts,
 * allocations and stereo balance. Tests set parameters through the manager, then either read the
 * core's state directly or call processBlock and measure the samples. The fixture's tests start
 * notes on the core itself, with an empty MIDI buffer; the last test builds its own instances and
 * plays through MIDI.
 */
#include <gtest/gtest.h>

#include "common/AllocationCounter.h"
#include "engine/core/MorvantaCore.h"
#include "processor/Morvanta.h"
#include "tests/processor/LayerParameterIds.h"

#include <cmath>
#include <memory>

namespace
{
    using MORVANTA::Morvanta;

    // GoogleTest builds a new fixture for each test, so parameters and held notes never carry over
    // from one test to the next.
    class MorvantaEngine : public ::testing::Test
    {
    protected:
        MorvantaEngine()
            : plugin (dynamic_cast<Morvanta*> (createPluginFilter())),
              manager (plugin->getParameterManager())
        {
            plugin->prepareToPlay (44100.0, blockSize);
        }

        MORVANTA::MorvantaCore& core() { return *plugin->getCore(); }

        // Energy per channel over a few blocks.
        std::array<double, Morvanta::numOutputChannels> render (int numBlocks)
        {
            // A plain sum of squares, not an average, so it grows with numBlocks and thresholds
            // must suit the number of blocks rendered.
            std::array<double, Morvanta::numOutputChannels> energy {};
            juce::AudioBuffer<float> buffer (Morvanta::numOutputChannels, blockSize);
            juce::MidiBuffer midi;

            for (int b = 0; b < numBlocks; ++b)
            {
                plugin->processBlock (buffer, midi);
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float s = buffer.getSample (ch, i);
                        EXPECT_TRUE (std::isfinite (s));
                        energy[(size_t) ch] += (double) s * s;
                    }
            }
            return energy;
        }

        static constexpr int blockSize = 256;
        // Must stay declared before manager: members are initialised in declaration order, and the
        // reference is taken from this object.
        std::unique_ptr<Morvanta> plugin;
        ParameterManager& manager;
    };
}

TEST_F (MorvantaEngine, PolyphonyAndUnisonSetTheVoicesInUse)
{
    ASSERT_NE (plugin->getCore(), nullptr);

    manager.setIntValue (layerId (2, 10), 8);
    manager.setIntValue (layerId (2, 14), 8);
    // The expected count is the product of the two settings, capped at 32: 8 x 8 = 64 gives 32,
    // while 3 x 2 below gives 6.
    EXPECT_EQ (core().getLayer (2).getVoiceCount(), 32);

    manager.setIntValue (layerId (2, 10), 3);
    manager.setIntValue (layerId (2, 14), 2);
    EXPECT_EQ (core().getLayer (2).getVoiceCount(), 6);

    manager.setIntValue (layerId (2, 10), 1);
    manager.setIntValue (layerId (2, 14), 1);
    EXPECT_EQ (core().getLayer (2).getVoiceCount(), 1);
}

TEST_F (MorvantaEngine, OnlyTheRealtimeQualityReachesTheEngineWhileRealtime)
{
    manager.setIntValue (253, 0);
    EXPECT_EQ (core().getSoundQuality(), 0);

    // Going 1, 0, 1 guarantees real changes whatever the parameter held before, and ends on a
    // value that differs from the realtime quality of 0.
    manager.setIntValue (254, 1);
    manager.setIntValue (254, 0);
    manager.setIntValue (254, 1);
    EXPECT_EQ (core().getSoundQuality(), 0);

    manager.setIntValue (253, 1);
    EXPECT_EQ (core().getSoundQuality(), 1);

    // The switch to offline rendering takes the offline quality.
    manager.setIntValue (254, 0);
    // The two qualities now differ (realtime 1, offline 0), so each mode change must show in the
    // core, including the way back.
    plugin->processingModeChanged (true);
    EXPECT_EQ (core().getSoundQuality(), 0);
    plugin->processingModeChanged (false);
    EXPECT_EQ (core().getSoundQuality(), 1);
}

TEST_F (MorvantaEngine, MultiCoreFollowsItsParameterOnlyWhenWorkersExist)
{
    manager.setBoolValue (252, false);
    EXPECT_FALSE (core().isMultiCoreEnabled());

    manager.setBoolValue (252, true);
    // Comparing with availability lets the test hold on machines without workers, where both sides
    // are false.
    EXPECT_EQ (core().isMultiCoreEnabled(), core().isMultiCoreAvailable());
}

TEST_F (MorvantaEngine, ALayerSoundsOnTheOutputPairItIsRoutedTo)
{
    manager.setIntValue (layerId (0, 3), 4);   // pair 3: channels 6 and 7
    for (int fx : { 249, 250, 251 })
        manager.setIntValue (fx, 11);          // the effect returns on pair 10
    core().noteOn (0, 60, 1.0f);
    const auto energy = render (8);

    EXPECT_GT (energy[6] + energy[7], 1.0e-3);
    // Stops before channels 20 and 21, where pair 10 carries the effect returns. The other
    // channels must be exactly zero, not merely quiet.
    for (int ch = 0; ch < 20; ++ch)
        EXPECT_TRUE (ch == 6 || ch == 7 || energy[(size_t) ch] == 0.0) << ch;
}

TEST_F (MorvantaEngine, EverySettingAtItsExtremesKeepsPlayingLayersFinite)
{
    juce::Array<int> indices;
    // Indices 3 to 192 are left to the next loop, which adds them for each layer through layerId.
    for (int id = 0; id <= 284; ++id)
        if (id < 3 || id > 192)
            indices.add (id);
    for (int l = 0; l < Morvanta::numLayers; ++l)
        for (int k = 3; k <= 192; ++k)
            indices.add (layerId (l, k));

    // Settings stay in place between passes, so the second one jumps from the minimum straight to
    // the maximum.
    for (const float value : { 0.0f, 1.0f, 0.5f })
    {
        for (int id : indices)
            if (auto* parameter = manager.getParameter (id))
                if (id != 252)   // stays single-threaded: the test drives the core directly
                    parameter->setNormalisedValue (value);

        for (int l = 0; l < Morvanta::numLayers; ++l)
            for (int note : { 36, 60, 96 })
                core().noteOn (l, note, 0.9f);

        render (4);

        // Ends this pass's notes, so the next pass starts its own under the new settings.
        for (int l = 0; l < Morvanta::numLayers; ++l)
            core().resetLayerNotes (l);
    }

    // Complements the check in render, which sees only the final output samples.
    EXPECT_EQ (plugin->getNumNonFiniteEngineValues(), 0);
}

TEST_F (MorvantaEngine, HostsThatSwitchedPairsOffGetTheirRemainingChannels)
{
    core().noteOn (0, 60, 1.0f);

    // Sizes run from a single sample to 773, which is above the prepared 256 and no multiple of
    // it. The one note is held throughout, and its very first sample must already be non-zero on
    // at least one channel.
    for (int n : { 1, 100, blockSize, 3 * blockSize + 5 })
    {
        juce::AudioBuffer<float> buffer (2, n);
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);

        double energy = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
                energy += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
            }
        EXPECT_GT (energy, 0.0) << n;
    }
}

TEST_F (MorvantaEngine, TheBlockAllocatesNothing)
{
    core().noteOn (0, 60, 1.0f);
    juce::AudioBuffer<float> all (Morvanta::numOutputChannels, blockSize), firstPair (2, blockSize);
    juce::MidiBuffer midi;
    // Runs one block before counting starts, so work done once at the start of the note is not
    // measured.
    plugin->processBlock (all, midi);

    plixtest::ScopedAllocationCounter counter;
    for (int b = 0; b < 4; ++b)
    {
        // Alternating the full layout with a single pair also covers the change of channel count
        // between blocks.
        plugin->processBlock (all, midi);
        plugin->processBlock (firstPair, midi);
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (MorvantaListening, TheInitialSoundIsCentred)
{
    // A single middle C of the sound a fresh instance starts with, as a stereo host hears it.
    // Its reverb and delay sends are closed: their returns run on time-seeded random line
    // modulation, which moves the image of a short render by a few tenths of a dB either way.
    for (double rate : { 44100.0, 48000.0 })
    {
        std::unique_ptr<Morvanta> plugin (dynamic_cast<Morvanta*> (createPluginFilter()));
        for (int send : { 190, 191 })
            plugin->getParameterManager().getParameter (layerId (0, send))->setNormalisedValue (0.0f);
        constexpr int block = 256;
        plugin->prepareToPlay (rate, block);

        juce::AudioBuffer<float> buffer (2, block);
        double energy[2] {};
        // Rounds up to whole blocks covering one second: 173 at 44100 Hz, 188 at 48000 Hz. The
        // note is never released.
        for (int b = 0; b * block < (int) rate; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    energy[ch] += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
        }

        // Silence on either side would make the ratio below meaningless, so the test stops here
        // instead.
        ASSERT_GT (energy[0], 0.0) << rate;
        ASSERT_GT (energy[1], 0.0) << rate;
        // Half a dB either way allows an energy ratio between about 0.89 and 1.12.
        EXPECT_LT (std::abs (10.0 * std::log10 (energy[0] / energy[1])), 0.5) << rate << " Hz";
    }
}
