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

            // VST3 carries a number made from the ID text, LV2 "sym:" and the ID as its port symbol.
            if (format == PluginFormatKind::vst3)
                return withID->getParameterID() == juce::String ((juce::int32) (slotID (slot).hashCode() & 0x7fffffff));

            return withID->getParameterID().endsWith (":" + slotID (slot));
        }

        /** Each slot's default as the shipped files give it: the mapped parameter's
            value in "parameters.xml", normalised (the shipped map holds float parameters
            only). Layer parameters are "Layer N " + the name of their definition. */
        static std::vector<float> shippedDefaults()
        {
            const juce::File resources (PLIX_RESOURCES_DIR);
            const auto definitions = juce::parseXML (resources.getChildFile ("parameters.xml"));
            const auto map = juce::parseXML (resources.getChildFile ("default.mvhpmap"));
            std::vector<float> defaults (128, 0.0f);

            if (definitions == nullptr || map == nullptr)
                return {};

            for (auto* assign : map->getChildWithTagNameIterator ("assign"))
            {
                auto name = assign->getStringAttribute ("pluginParam");

                if (name.startsWith ("Layer "))
                    name = name.fromFirstOccurrenceOf (" ", false, false).fromFirstOccurrenceOf (" ", false, false);

                for (auto* param : definitions->getChildWithTagNameIterator ("param"))
                {
                    if (param->getStringAttribute ("name") != name)
                        continue;

                    const auto lo = param->getDoubleAttribute ("min"), hi = param->getDoubleAttribute ("max");
                    defaults[(size_t) assign->getIntAttribute ("hostParam") - 1]
                        = (float) ((param->getDoubleAttribute ("value") - lo) / (hi - lo));
                }
            }

            return defaults;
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

// One host control per slot (an LV2 slot is a control port, not also a property),
// named and set to its default as the shipped map says.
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
    const auto defaults = shippedDefaults();
    ASSERT_EQ (defaults.size(), 128u);

    for (int slot = 0; slot < 128; ++slot)
    {
        auto& p = *slots[(size_t) slot];
        const auto name = p.getName (128);
        SCOPED_TRACE ("slot " + juce::String (slot + 1) + ": " + name);

        EXPECT_TRUE (hasSlotID (p, slot, GetParam()));
        // The LV2 description prints the default with six significant digits.
        EXPECT_NEAR (p.getDefaultValue(), defaults[(size_t) slot], 1.0e-5f);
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

TEST_P (HostedSlots, ResettingMasterLevelToItsDefaultKeepsTheSoundAudible)
{
    juce::String error;
    auto plugin = host.load (GetParam(), error);
    ASSERT_NE (plugin, nullptr) << error;
    PluginHost::prepare (*plugin, 48000.0, 512);

    auto& master = *findSlots (*plugin)[0];
    ASSERT_EQ (master.getName (128), "Master Level");

    master.setValueNotifyingHost (0.0f);
    EXPECT_EQ (PluginHost::render (*plugin, PluginHost::chord ({ 60, 64, 67 }, 0, 4000), 8192, { 512 }).peak, 0.0f);

    master.setValueNotifyingHost (master.getDefaultValue());
    const auto result = PluginHost::render (*plugin, PluginHost::chord ({ 60, 64, 67 }, 0, 4000), 8192, { 512 });
    EXPECT_NEAR (master.getValue(), 0.7f, 1.0e-5f);
    EXPECT_GT (result.peak, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedSlots,
                          ::testing::Values (PluginFormatKind::vst3, PluginFormatKind::lv2),
                          [] (const auto& info) { return plixtest::toString (info.param).toStdString(); });
