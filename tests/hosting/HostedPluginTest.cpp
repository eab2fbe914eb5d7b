/*
 * Runs the same checks against the built plug-in once per format, VST3 and LV2, through
 * PluginHost. The first test only scans the bundle; the others create an instance, and the last
 * two also play chords through it. Each rendering pass must call PluginHost::prepare for its rate
 * and largest block before PluginHost::render, and the tests release resources once at the end.
 */
#include <gtest/gtest.h>

#include "hosting/PluginHost.h"

using plixtest::PluginFormatKind;
using plixtest::PluginHost;

namespace
{
    class HostedPlugin : public ::testing::TestWithParam<PluginFormatKind>
    {
    protected:
        // GoogleTest's ASSERT macros need a void function, so this one records a failure with
        // EXPECT_NE and still returns the null pointer. Callers therefore repeat the null check
        // with ASSERT_NE before they dereference.
        std::unique_ptr<juce::AudioPluginInstance> loadOrFail()
        {
            juce::String error;
            auto plugin = host.load (GetParam(), error);
            EXPECT_NE (plugin, nullptr) << error;
            return plugin;
        }

        // Built anew for each test, and outlives the plug-in held in the test body's local
        // variable.
        PluginHost host;
    };
}

TEST_P (HostedPlugin, DescribesItselfAsAnInstrument)
{
    juce::PluginDescription description;
    juce::String error;
    ASSERT_TRUE (host.describe (GetParam(), description, error)) << error;
    EXPECT_EQ (description.name, "Plix-562");
    EXPECT_EQ (description.pluginFormatName, plixtest::toString (GetParam()));
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 22);

    // JUCE's LV2 hosting reads no version from any bundle; the lilv test checks the LV2's.
    if (GetParam() == PluginFormatKind::vst3)
    {
        EXPECT_EQ (description.version, PLIX_VERSION);
    }
}

TEST_P (HostedPlugin, AnswersTheHostOnceLoaded)
{
    auto plugin = loadOrFail();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Plix-562");
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 22);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
}

// A chord held over a tenth of a second (at least four blocks) and released
// halfway, at every rate and block size a host may choose.
TEST_P (HostedPlugin, RendersFiniteOutputAtEveryRateAndBlockSize)
{
    auto plugin = loadOrFail();
    ASSERT_NE (plugin, nullptr);

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int block : { 1, 37, 512, 4096 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (block));
            PluginHost::prepare (*plugin, rate, block);
            // At 44100 Hz, blocks of 1 give max (4, 4410) = 4410 samples, while blocks of 4096
            // give max (16384, 4410) = 16384, so large blocks still get four calls.
            const auto length = (int64_t) juce::jmax (4 * block, (int) (rate / 10));
            const auto result = PluginHost::render (*plugin, PluginHost::chord ({ 48, 60, 64, 67 }, 0, length / 2),
                                                    length, { block });
            EXPECT_EQ (result.audio.getNumChannels(), 22);
            EXPECT_EQ (result.audio.getNumSamples(), (int) length);
            EXPECT_EQ (result.nonFiniteSamples, 0);
        }
    }
    plugin->releaseResources();
}

// Hosts vary the block size from call to call, up to the prepared maximum.
TEST_P (HostedPlugin, RendersFiniteOutputWithChangingBlockSizes)
{
    auto plugin = loadOrFail();
    ASSERT_NE (plugin, nullptr);
    PluginHost::prepare (*plugin, 48000.0, 4096);
    // The sizes repeat in order, so blocks start at 0, 1, 38 and 550. The note-ons at sample 100
    // thus land inside the third block, at offset 62.
    const auto result = PluginHost::render (*plugin, PluginHost::chord ({ 36, 55, 62, 71, 79 }, 100, 20000),
                                            48000, { 1, 37, 512, 4096, 300, 2 });
    EXPECT_EQ (result.nonFiniteSamples, 0);
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin,
                          ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                          [] (const auto& info) { return plixtest::toString (info.param).toStdString(); });
