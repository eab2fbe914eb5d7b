#include <gtest/gtest.h>

#include "framework/plugin/LV2SlotPorts.h"
#include "processor/Morvanta.h"
#include "tests/processor/LayerParameterIds.h"

#include <memory>

// The LV2 description of the host slots, written over the one JUCE's wrapper
// writes: each slot a control port after the wrapper's ports, with the name,
// default and steps of the parameter it drives.
namespace
{
    using MORVANTA::Morvanta;

    /** The shape of JUCE's description: the slots as properties, then its ports. */
    juce::String juceDescription (uint32_t lastPortIndex)
    {
        return "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n\n"
               "<" JucePlugin_LV2URI ">\n"
               "\tpatch:writable\n\t\tplug:slot001 ,\n\t\tplug:slot002 ;\n"
               "\tpatch:readable\n\t\tplug:slot001 ,\n\t\tplug:slot002 ;\n"
               "\tlv2:port [\n\t\tlv2:index 0 ;\n\t] , [\n\t\tlv2:index " + juce::String (lastPortIndex) + " ;\n\t] ;\n"
               "\topts:supportedOption\n\t\tbufs:maxBlockLength .\n";
    }

    /** The text of the port with the given symbol, from its "[" to its "]". */
    juce::String portOf (const juce::String& ttl, const juce::String& symbol)
    {
        const int at = ttl.indexOf ("lv2:symbol \"" + symbol + "\"");

        if (at < 0)
            return {};

        const int start = ttl.substring (0, at).lastIndexOf ("[\n");
        return ttl.substring (start, ttl.indexOf (at, "\n\t]"));
    }

    class LV2SlotPortsTest : public ::testing::Test
    {
    protected:
        LV2SlotPortsTest()
        {
            plugin->assignHostParameter (0, layerId (0, 18), true);   // a choice of nine effects
            plugin->assignHostParameter (1, layerId (0, 11), true);   // on/off
        }

        std::unique_ptr<Morvanta> plugin { dynamic_cast<Morvanta*> (createPluginFilter()) };
        juce::TemporaryFile file { ".ttl" };
    };
}

TEST_F (LV2SlotPortsTest, EachSlotIsAControlPortWithItsParametersDefaultAndSteps)
{
    const auto first = LV2SlotPorts::getFirstIndex (*plugin);
    ASSERT_TRUE (file.getFile().replaceWithText (juceDescription (first - 1), false, false, "\n"));
    ASSERT_TRUE (LV2SlotPorts::addToDescription (*plugin, file.getFile()).wasOk());
    const auto ttl = file.getFile().loadFileAsString();

    // The slots are ports only, not also properties that a host would list beside
    // them; the rest of JUCE's description stays as it was.
    EXPECT_FALSE (ttl.contains ("patch:writable"));
    EXPECT_FALSE (ttl.contains ("patch:readable"));
    EXPECT_TRUE (ttl.contains ("<" JucePlugin_LV2URI ">\n\tlv2:port [\n\t\tlv2:index 0 ;"));
    EXPECT_TRUE (ttl.contains ("\topts:supportedOption\n\t\tbufs:maxBlockLength .\n"));
    EXPECT_EQ (ttl.length() - ttl.replace ("a lv2:InputPort , lv2:ControlPort", "").length(),
               128 * juce::String ("a lv2:InputPort , lv2:ControlPort").length());

    const auto choice = portOf (ttl, "slot001");
    EXPECT_TRUE (choice.contains ("lv2:index " + juce::String (first) + " ;")) << choice;
    EXPECT_TRUE (choice.contains ("lv2:portProperty lv2:enumeration ;"));
    EXPECT_EQ (choice.length() - choice.replace ("rdf:value", "").length(), 9 * 9);
    EXPECT_TRUE (choice.contains ("[ rdfs:label \"Chorus\" ; rdf:value 0.125 ]")) << choice;
    EXPECT_TRUE (choice.contains ("lv2:minimum 0.0 ;\n\t\tlv2:maximum 1.0"));

    const auto onOff = portOf (ttl, "slot002");
    EXPECT_TRUE (onOff.contains ("lv2:index " + juce::String (first + 1) + " ;")) << onOff;
    EXPECT_TRUE (onOff.contains ("lv2:portProperty lv2:toggled"));
    EXPECT_FALSE (onOff.contains ("lv2:enumeration"));

    // A slot of the shipped map ("FX 3 Depth"): a plain range from its parameter's default.
    const auto& depth = *plugin->getParameters()[127];
    const auto last = portOf (ttl, "slot128");
    EXPECT_TRUE (last.contains ("lv2:index " + juce::String (first + 127) + " ;")) << last;
    EXPECT_TRUE (last.contains ("lv2:name \"" + depth.getName (100) + "\" ;"));
    EXPECT_TRUE (last.contains ("lv2:default " + juce::String (depth.getDefaultValue()) + " ;")) << last;
    EXPECT_FALSE (last.contains ("lv2:portProperty"));
}

TEST_F (LV2SlotPortsTest, ADescriptionWhosePortsEndElsewhereIsLeftAsItWas)
{
    const auto first = LV2SlotPorts::getFirstIndex (*plugin);

    for (const auto lastPortIndex : { first - 2, first, first + 5 })
    {
        SCOPED_TRACE (lastPortIndex);
        const auto original = juceDescription (lastPortIndex);
        ASSERT_TRUE (file.getFile().replaceWithText (original, false, false, "\n"));
        EXPECT_TRUE (LV2SlotPorts::addToDescription (*plugin, file.getFile()).failed());
        EXPECT_EQ (file.getFile().loadFileAsString(), original);
    }
}
