#include <gtest/gtest.h>

#include "hosting/PluginHost.h"

#include <set>

using plixtest::PluginFormatKind;
using plixtest::PluginHost;

namespace
{
    class HostedSlots : public ::testing::TestWithParam<PluginFormatKind>
    {
    protected:
        /** The plug-in's automation slots as the host lists them, in slot order. */
        static std::vector<juce::AudioProcessorParameter*> findSlots (juce::AudioPluginInstance& plugin)
        {
            std::vector<juce::AudioProcessorParameter*> slots;

            // Besides the slots, a wrapper may add its bypass switch and (VST3)
            // the MIDI controller stand-ins, which the host cannot automate.
            for (auto* p : plugin.getParameters())
                if (p->isAutomatable() && p->getName (128) != "Bypass")
                    slots.push_back (p);

            return slots;
        }

        static juce::String slotID (int slot) { return "slot" + juce::String (slot + 1).paddedLeft ('0', 3); }

        static bool hasSlotID (juce::AudioProcessorParameter& p, int slot, PluginFormatKind format)
        {
            auto* withID = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p);

            if (withID == nullptr)
                return false;

            // VST3 carries a number made from the ID text, LV2 a URI ending in it.
            if (format == PluginFormatKind::vst3)
                return withID->getParameterID() == juce::String ((juce::int32) (slotID (slot).hashCode() & 0x7fffffff));

            return withID->getParameterID().endsWith (":" + slotID (slot));
        }

        static void restoreOwnState (juce::AudioPluginInstance& plugin)
        {
            juce::MemoryBlock state;
            plugin.getStateInformation (state);
            plugin.setStateInformation (state.getData(), (int) state.getSize());
        }

        PluginHost host;
    };
}

TEST_P (HostedSlots, TheHostSees128SlotsNamedByTheShippedMap)
{
    juce::String error;
    auto plugin = host.load (GetParam(), error);
    ASSERT_NE (plugin, nullptr) << error;
    PluginHost::prepare (*plugin, 48000.0, 512);

    const auto slots = findSlots (*plugin);
    ASSERT_EQ (slots.size(), 128u);

    const std::map<int, juce::String> globals { { 0, "Master Level" }, { 1, "FX 1 Level" }, { 2, "FX 2 Level" },
                                                { 3, "FX 3 Level" }, { 124, "FX 1 Decay" }, { 125, "FX 2 Feedback" },
                                                { 126, "FX 2 Time" }, { 127, "FX 3 Depth" } };
    std::set<juce::String> names;

    for (int slot = 0; slot < 128; ++slot)
    {
        auto& p = *slots[(size_t) slot];
        const auto name = p.getName (128);
        SCOPED_TRACE ("slot " + juce::String (slot + 1) + ": " + name);

        EXPECT_TRUE (hasSlotID (p, slot, GetParam()));
        EXPECT_EQ (p.getDefaultValue(), 0.0f);
        EXPECT_TRUE (names.insert (name).second);

        if (const auto global = globals.find (slot); global != globals.end())
            EXPECT_EQ (name, global->second);
        else   // layer parameters of the map, or empty slots while those do not exist
            EXPECT_TRUE (name.startsWith ("Layer ") || name == "Parameter " + juce::String (slot + 1));
    }
}

TEST_P (HostedSlots, AHostWriteReachesTheMappedParameter)
{
    juce::String error;
    auto plugin = host.load (GetParam(), error);
    ASSERT_NE (plugin, nullptr) << error;
    PluginHost::prepare (*plugin, 48000.0, 512);

    const auto slots = findSlots (*plugin);
    ASSERT_EQ (slots.size(), 128u);
    auto& master = *slots[0];
    ASSERT_EQ (master.getName (128), "Master Level");

    master.setValueNotifyingHost (0.25f);
    const auto result = PluginHost::render (*plugin, PluginHost::chord ({ 60 }, 0, 1000), 2048, { 512 });
    EXPECT_EQ (result.nonFiniteSamples, 0);
    EXPECT_FLOAT_EQ (master.getValue(), 0.25f);

    if (GetParam() != PluginFormatKind::vst3)
        return;

    // A VST3 controller reads every value back from the plug-in when its
    // state is restored: the slot answers with its parameter's value, which
    // the plug-in's own default (0.7) shows before the write.
    auto fresh = host.load (GetParam(), error);
    ASSERT_NE (fresh, nullptr) << error;
    restoreOwnState (*fresh);
    EXPECT_FLOAT_EQ (findSlots (*fresh)[0]->getValue(), 0.7f);

    restoreOwnState (*plugin);
    EXPECT_FLOAT_EQ (master.getValue(), 0.25f);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedSlots,
                          ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                          [] (const auto& info) { return plixtest::toString (info.param).toStdString(); });
