// Settings files that name special files as the maps to load at start: devices
// without end, pipes, kernel files, folders, links to them, and files over the
// reader's limit. Every start completes at once, with the map it has without
// that file, says what it skipped, and keeps the settings as the user left them.

#include "HostileSupport.h"
#include "common/SpecialFiles.h"

#include "framework/midi/MidiControl.h"
#include "framework/resources/XmlReader.h"

#include <utility>

using namespace hostile;

namespace
{
    struct SpecialSettingsShape
    {
        juce::File target;
    };

    /** The slots of the host map, as assigned parameter indices. */
    std::vector<int> hostSlotsOf (Morvanta& plugin)
    {
        std::vector<int> slots;

        for (int slot = 0; slot < BasePlugin::numHostSlots; ++slot)
            slots.push_back (plugin.getHostParameterAssignment (slot));

        return slots;
    }
}

TEST (HostileSpecialFiles, MapsNamedInTheSettingsAreSkippedAndTheStartCompletes)
{
    plixtest::SpecialFiles special;
    const auto maps = special.folder.getChildFile ("maps");
    ASSERT_TRUE (maps.createDirectory().wasOk());

    // What a start gives without a user map, and the user's real maps of both kinds.
    juce::File settings;
    juce::String pluginName;
    std::vector<int> shippedHostSlots, userHostSlots;
    const auto realMidiMap = maps.getChildFile ("Real.mvccmap"), realHostMap = maps.getChildFile ("Real.mvhpmap");
    {
        Plugin plugin;
        settings = plugin->getUserSettingsFile();
        pluginName = plugin->getPluginName();
        shippedHostSlots = hostSlotsOf (*plugin);
        ASSERT_EQ (plugin->getMidiControl().getAssignedCount(), 0);

        plugin->getMidiControl().assign (7, plugin->getParameterManager().getParameter (layerId (0, 20)), false);
        ASSERT_TRUE (plugin->getMidiControl().saveToFile (realMidiMap));
        plugin->clearHostParametersMap();
        plugin->assignHostParameter (3, layerId (1, 40), false);
        userHostSlots = hostSlotsOf (*plugin);
        ASSERT_TRUE (plugin->saveHostParametersMapFile (realHostMap));
    }

    // One byte over what a document may hold, and an empty file.
    const auto oversized = maps.getChildFile ("Oversized.mvccmap");
    {
        juce::MemoryBlock bytes ((size_t) XmlReader::maxDocumentBytes + 5);
        bytes.fillWith ((juce::uint8) ' ');
        ASSERT_TRUE (oversized.replaceWithData (bytes.getData(), bytes.getSize()));
    }
    const auto empty = maps.getChildFile ("Empty.mvhpmap");
    ASSERT_TRUE (empty.create().wasOk());

    std::vector<SpecialSettingsShape> shapes;
    for (const auto& file : special.all())
        shapes.push_back ({ file });
    for (const auto& file : { oversized, empty, maps.getChildFile ("Missing.mvccmap"), maps })
        shapes.push_back ({ file });
    shapes.push_back ({ realMidiMap });
    shapes.push_back ({ realHostMap });

    const auto specialBefore = recordFiles (maps);
    juce::Random random (562070);
    SlowestInput log ("special files named in the settings");
    static const char* const flags[] = { "yes", "YES", "Yes", "no" };

    // Each start is costly under the sanitizers: the shapes are dealt in a seeded order, so a
    // few starts name every one of them.
    for (size_t i = shapes.size(); i > 1; --i)
        std::swap (shapes[i - 1], shapes[(size_t) random.nextInt ((int) i)]);

    for (int round = 0, inputs = rounds (12); round < inputs; ++round)
    {
        const auto& midiShape = shapes[(size_t) (2 * round) % shapes.size()];
        const auto& hostShape = random.nextInt (4) == 0 ? midiShape : shapes[(size_t) (2 * round + 1) % shapes.size()];
        const juce::String midiFlag (flags[random.nextInt (4)]), hostFlag (flags[random.nextInt (4)]);
        const bool midiAtStart = midiFlag.equalsIgnoreCase ("yes"), hostAtStart = hostFlag.equalsIgnoreCase ("yes");

        const auto text = "<UserSettings application=\"" + pluginName + "\">"
                          "<MidiControlMap default=\"" + midiFlag + "\" file=\"" + midiShape.target.getFullPathName() + "\"/>"
                          "<HostParametersMap default=\"" + hostFlag + "\" file=\"" + hostShape.target.getFullPathName() + "\"/>"
                          "</UserSettings>";
        ASSERT_TRUE (settings.replaceWithText (text));

        const bool midiLoads = midiAtStart && midiShape.target == realMidiMap;
        const bool hostLoads = hostAtStart && hostShape.target == realHostMap;
        const int skipped = (midiAtStart && ! midiLoads ? 1 : 0) + (hostAtStart && ! hostLoads ? 1 : 0);
        const auto trace = "input " + juce::String (round) + ": " + text;

        {
            std::unique_ptr<Plugin> plugin;
            log.time ([&] { plugin = std::make_unique<Plugin>(); });

            ASSERT_NE (plugin->processor, nullptr) << trace;
            auto& created = **plugin;
            EXPECT_EQ (created.getMidiControl().getAssignedCount(), midiLoads ? 1 : 0) << trace;
            EXPECT_EQ (hostSlotsOf (created), hostLoads ? userHostSlots : hostAtStart ? std::vector<int> ((size_t) BasePlugin::numHostSlots, -1)
                                                                                        : shippedHostSlots) << trace;
            EXPECT_EQ (created.getNumUnreadableInputs(), skipped) << trace;

            if (skipped > 0)
            {
                log.noteRefused();
                EXPECT_TRUE (created.getLastUnreadableInput().startsWith ("Default ")) << trace;
            }

            created.prepareToPlay (44100.0, 64);
            EXPECT_TRUE (plugin->playsFiniteAudio (2, 64)) << trace;
            EXPECT_TRUE (plugin->stateStillSaves()) << trace;
        }

        // Readable, so kept as the user left it.
        EXPECT_FALSE (settings.getSiblingFile (settings.getFileName() + ".unreadable").exists()) << trace;
        const auto written = XmlReader::parseFile (settings);
        ASSERT_NE (written, nullptr) << trace;
        EXPECT_EQ (written->getChildByName ("MidiControlMap")->getStringAttribute ("file"), midiShape.target.getFullPathName()) << trace;

        if (HasFailure())
            break;
    }

    // Nothing the settings named was changed (digested once: the oversized file costs).
    EXPECT_EQ (recordFiles (maps), specialBefore);
}
