// A settings file that names a device or a pipe as a map to load at start, or as
// both: the start completes with the maps it has without that file and says why,
// naming each file by its full path, and the settings file, readable itself, is kept.

#include "TestPlugin.h"
#include "common/GuardedChild.h"
#include "common/SpecialFiles.h"

#include "framework/midi/MidiControl.h"
#include "framework/resources/XmlReader.h"

#include <gtest/gtest.h>

TEST (SpecialMapFilesAtStart, AreSkippedAndSaidAndTheSettingsAreKept)
{
    plixtest::SpecialFiles special;

    enum class Named { midiMap, hostMap, both };

    for (const auto& target : { juce::File ("/dev/zero"), special.pipe() })
    {
        for (const auto named : { Named::midiMap, Named::hostMap, Named::both })
        {
            const bool midiAtStart = named != Named::hostMap, hostAtStart = named != Named::midiMap;
            SCOPED_TRACE (target.getFullPathName() + (named == Named::both ? " as both maps" : midiAtStart ? " as MIDI control map" : " as host parameters map"));
            plixtest::ScratchSettings scratch;

            const auto settings = DataFolders::getUserDataFolder ("BasePlugin").getChildFile ("BasePlugin.ini");
            ASSERT_TRUE (settings.getParentDirectory().createDirectory().wasOk());
            const auto path = target.getFullPathName();
            ASSERT_TRUE (settings.replaceWithText ("<UserSettings application=\"BasePlugin\">"
                                                   "<MidiControlMap default=\"" + juce::String (midiAtStart ? "yes" : "no") + "\" file=\"" + path + "\"/>"
                                                   "<HostParametersMap default=\"" + juce::String (hostAtStart ? "yes" : "no") + "\" file=\"" + path + "\"/>"
                                                   "</UserSettings>"));

            // Each map skipped is said, with the path it was looked for at, in the one text the editor shows.
            const auto why = "' could not be read: not a regular file (a device, a pipe or a folder).";
            const juce::String midiSaid = "Default MIDI control map: '" + path + why, hostSaid = "Default host parameters map: '" + path + why;
            const auto said = named == Named::both ? midiSaid + " " + hostSaid : midiAtStart ? midiSaid : hostSaid;

            const auto startSkipsTheMap = [&]
            {
                bool passed = true;
                auto check = [&passed] (bool condition, const char* what)
                {
                    if (! condition)
                        std::fprintf (stderr, "failed: %s\n", what);

                    passed = passed && condition;
                };

                {
                    plixtest::TestPlugin plugin;
                    plugin.startUp();
                    check (plugin.finished, "the start completes");
                    check (plugin.getMidiControl().getAssignedCount() == 0, "no MIDI control is assigned");

                    for (int slot = 0; slot < BasePlugin::numHostSlots; ++slot)
                        check (plugin.getHostParameterAssignment (slot) == -1, "no host slot is assigned");

                    check (plugin.getNumUnreadableInputs() == (named == Named::both ? 2 : 1), "each map skipped is counted");
                    check (plugin.getLastUnreadableInput() == said, plugin.getLastUnreadableInput().toRawUTF8());
                }

                // Written back as the user left it, not set aside as damaged.
                check (! settings.getSiblingFile ("BasePlugin.ini.unreadable").exists(), "the settings are not set aside");
                const auto written = XmlReader::parseFile (settings);
                check (written != nullptr, "the settings are written");

                if (written != nullptr)
                    for (const char* tag : { "MidiControlMap", "HostParametersMap" })
                        check (written->getChildByName (tag) != nullptr
                                 && written->getChildByName (tag)->getStringAttribute ("file") == path, "the map files are kept");

                return passed;
            };

            // In a child: read without bound, /dev/zero would fill memory, and the pipe waits for a writer.
            EXPECT_TRUE (plixtest::finishesInChild (startSkipsTheMap));
        }
    }
}
