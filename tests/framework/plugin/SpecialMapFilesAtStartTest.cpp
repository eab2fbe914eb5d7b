// A settings file that names a device or a pipe as the map to load at start:
// the start completes with the map it has without that file and says why, and
// the settings file, readable itself, is kept.

#include "TestPlugin.h"
#include "common/GuardedChild.h"
#include "common/SpecialFiles.h"

#include "framework/midi/MidiControl.h"
#include "framework/resources/XmlReader.h"

#include <gtest/gtest.h>

TEST (SpecialMapFilesAtStart, AreSkippedAndSaidAndTheSettingsAreKept)
{
    plixtest::SpecialFiles special;

    for (const auto& target : { juce::File ("/dev/zero"), special.pipe() })
    {
        for (const bool midiMap : { true, false })
        {
            SCOPED_TRACE (target.getFullPathName() + (midiMap ? " as MIDI control map" : " as host parameters map"));
            plixtest::ScratchSettings scratch;

            const auto settings = DataFolders::getUserDataFolder ("BasePlugin").getChildFile ("BasePlugin.ini");
            ASSERT_TRUE (settings.getParentDirectory().createDirectory().wasOk());
            const auto path = target.getFullPathName();
            ASSERT_TRUE (settings.replaceWithText ("<UserSettings application=\"BasePlugin\">"
                                                   "<MidiControlMap default=\"" + juce::String (midiMap ? "yes" : "no") + "\" file=\"" + path + "\"/>"
                                                   "<HostParametersMap default=\"" + juce::String (midiMap ? "no" : "yes") + "\" file=\"" + path + "\"/>"
                                                   "</UserSettings>"));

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

                    check (plugin.getNumUnreadableInputs() == 1, "one input is said to be unreadable");
                    check (plugin.getLastUnreadableInput()
                             == (midiMap ? "Default MIDI control map: '" : "Default host parameters map: '") + target.getFileName()
                                  + "' could not be read: not a regular file (a device, a pipe or a folder).",
                           plugin.getLastUnreadableInput().toRawUTF8());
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
