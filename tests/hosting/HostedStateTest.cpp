#include <gtest/gtest.h>

#include "hosting/PluginHost.h"

#include <cmath>

using plixtest::PluginFormatKind;
using plixtest::PluginHost;

namespace
{
    std::vector<juce::AudioProcessorParameter*> findSlots (juce::AudioPluginInstance& plugin)
    {
        std::vector<juce::AudioProcessorParameter*> slots;
        for (auto* p : plugin.getParameters())
            if (p->isAutomatable() && p->getName (128) != "Bypass")
                slots.push_back (p);
        return slots;
    }

    juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }

    // RMS level in dB per output channel (-300 for silence): each layer starts
    // its oscillators at random phases, so renders compare by level, not by sample.
    std::vector<double> channelLevels (const juce::AudioBuffer<float>& audio)
    {
        std::vector<double> levels;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            const double rms = audio.getRMSLevel (ch, 0, audio.getNumSamples());
            levels.push_back (rms > 0.0 ? 20.0 * std::log10 (rms) : -300.0);
        }
        return levels;
    }

    plixtest::RenderResult renderChord (juce::AudioPluginInstance& plugin)
    {
        PluginHost::prepare (plugin, 48000.0, 512);
        return PluginHost::render (plugin, PluginHost::chord ({ 48, 60, 64, 67 }, 0, 24000), 36000, { 512 });
    }
}

// A project saved with the built VST3 and opened again in a fresh instance.
TEST (HostedState, AVst3StateRestoredInAFreshInstanceSoundsTheSame)
{
    PluginHost host;
    juce::String error;
    auto saved = host.load (PluginFormatKind::vst3, error);
    ASSERT_NE (saved, nullptr) << error;

    auto slots = findSlots (*saved);
    ASSERT_EQ (slots.size(), 128u);
    const std::pair<int, float> moves[] = { { 0, 0.4f }, { 1, 0.9f }, { 126, 0.15f }, { 127, 0.8f }, { 10, 0.3f }, { 20, 0.6f } };
    for (const auto& [slot, value] : moves)
        slots[(size_t) slot]->setValueNotifyingHost (value);

    const auto state = stateOf (*saved);
    ASSERT_GT (state.getSize(), 0u);

    auto restored = host.load (PluginFormatKind::vst3, error);
    ASSERT_NE (restored, nullptr) << error;
    restored->setStateInformation (state.getData(), (int) state.getSize());

    const auto restoredSlots = findSlots (*restored);
    ASSERT_EQ (restoredSlots.size(), 128u);
    for (int slot = 0; slot < 128; ++slot)
        EXPECT_FLOAT_EQ (restoredSlots[(size_t) slot]->getValue(), slots[(size_t) slot]->getValue()) << "slot " << slot + 1;

    // Saving again gives the same document: nothing was lost on the way.
    EXPECT_TRUE (stateOf (*restored) == state);

    const auto expected = renderChord (*saved);
    const auto actual = renderChord (*restored);
    EXPECT_EQ (expected.nonFiniteSamples, 0);
    EXPECT_EQ (actual.nonFiniteSamples, 0);
    EXPECT_GT (expected.peak, 1.0e-3f);

    // Random start phases move a chord with octaves by up to about 1.5 dB from
    // render to render; a fresh instance (master level not moved) is 13 dB off.
    auto fresh = host.load (PluginFormatKind::vst3, error);
    ASSERT_NE (fresh, nullptr) << error;
    const auto freshLevels = channelLevels (renderChord (*fresh).audio);
    const auto expectedLevels = channelLevels (expected.audio);
    const auto actualLevels = channelLevels (actual.audio);
    ASSERT_EQ (expectedLevels.size(), actualLevels.size());
    bool freshDiffers = false;

    for (size_t ch = 0; ch < expectedLevels.size(); ++ch)
    {
        EXPECT_EQ (actualLevels[ch] > -200.0, expectedLevels[ch] > -200.0) << "channel " << ch;
        if (expectedLevels[ch] > -200.0)
        {
            EXPECT_NEAR (actualLevels[ch], expectedLevels[ch], 3.0) << "channel " << ch;
            freshDiffers = freshDiffers || std::abs (freshLevels[ch] - expectedLevels[ch]) > 6.0;
        }
    }
    EXPECT_TRUE (freshDiffers);

    fresh->releaseResources();
    saved->releaseResources();
    restored->releaseResources();
}

// Garbage handed over as a saved project leaves the instance as it was.
TEST (HostedState, AVst3InstanceIgnoresHostileStateBlocks)
{
    PluginHost host;
    juce::String error;
    auto plugin = host.load (PluginFormatKind::vst3, error);
    ASSERT_NE (plugin, nullptr) << error;
    findSlots (*plugin)[0]->setValueNotifyingHost (0.3f);
    const auto before = stateOf (*plugin);

    juce::Random random (562);
    juce::MemoryBlock noise (2048);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("PluginState"), foreign);

    for (const auto* block : { &noise, &foreign })
    {
        plugin->setStateInformation (block->getData(), (int) block->getSize());
        EXPECT_TRUE (stateOf (*plugin) == before);
    }

    const auto result = renderChord (*plugin);
    EXPECT_EQ (result.nonFiniteSamples, 0);
    plugin->releaseResources();
}
