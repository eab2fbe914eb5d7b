// The inputs the fuzz campaign found slowest (scripts/fuzz.sh; saved in tests/fuzz-corpus/<target>/,
// which CTest also replays through the fuzz targets themselves) fed to the plug-in as the other
// hostile tests feed theirs: after each, the plug-in plays finite audio and saves its state, a
// refused input leaves the state as it was, and an archive leaves no half-written preset,
// inflating no more than its ceiling.

#include "HostileSupport.h"

#include "editor/FactoryPresetsInstaller.h"
#include "framework/midi/MidiControl.h"
#include "framework/presets/PresetCollection.h"

using namespace hostile;

namespace
{
    /** The saved inputs of the fuzz targets whose names start with prefix, as (target, file). */
    std::vector<std::pair<juce::String, juce::File>> fuzzFindings (const juce::String& prefix)
    {
        std::vector<std::pair<juce::String, juce::File>> found;

        for (const auto& folder : juce::File (PLIX_FUZZ_CORPUS_DIR).findChildFiles (juce::File::findDirectories, false))
            if (folder.getFileName().startsWith (prefix))
                for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
                    found.emplace_back (folder.getFileName(), file);

        return found;
    }

    const std::map<juce::String, const char*> presetKindOfTarget { { "preset_program", "Presets" }, { "preset_timbre", "Timbres" },
                                                                   { "preset_arpeggio", "Arpe" }, { "preset_reverb", "Reverb" },
                                                                   { "preset_delay", "Delay" } };
}

TEST (HostileFuzzFindings, DocumentsLeaveAPluginThatPlaysAndSaves)
{
    Plugin plugin;
    plugin->prepareToPlay (48000.0, 128);
    int fed = 0;

    for (const auto& prefix : { "host_", "preset_", "midi_control_map" })
    {
        for (const auto& [target, file] : fuzzFindings (prefix))
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            const auto stateBefore = plugin.stateText();
            const int reportsBefore = plugin->getNumUnreadableInputs();
            const auto maps = plugin->getUserDataFolder().getChildFile ("Maps");
            maps.createDirectory();

            bool refused = false;

            if (target == "host_state")
            {
                plugin->setStateInformation (bytes.getData(), (int) bytes.getSize());
            }
            else if (target == "host_parameters_map" || target == "midi_control_map")
            {
                const auto map = maps.getChildFile (target == "midi_control_map" ? "Fuzzed.mvccmap" : "Fuzzed.mvhpmap");
                map.replaceWithData (bytes.getData(), bytes.getSize());
                const auto said = target == "midi_control_map" ? plugin->getMidiControl().loadFromFile (map)
                                                               : plugin->loadHostParametersMapFile (map);
                refused = said.isNotEmpty();
            }
            else
            {
                auto* collection = plugin->getPresetCollectionByKind (presetKindOfTarget.at (target));
                collection->getRootFolder().createDirectory();
                const auto preset = collection->getRootFolder().getChildFile ("Fuzzed " + juce::String (fed) + collection->getExtension());
                preset.replaceWithData (bytes.getData(), bytes.getSize());
                collection->rescan();

                refused = ! plugin->loadPreset (collection, preset);
            }

            if (refused || plugin->getNumUnreadableInputs() != reportsBefore)
            {
                EXPECT_EQ (plugin.stateText(), stateBefore) << file.getFullPathName();
            }

            EXPECT_TRUE (plugin.playsFiniteAudio()) << file.getFullPathName();
            EXPECT_TRUE (plugin.stateStillSaves()) << file.getFullPathName();
            ++fed;
        }
    }

    std::cout << "[ hostile  ] " << fed << " saved fuzz findings fed as documents" << std::endl;
}

TEST (HostileFuzzFindings, ArchivesLeaveNoHalfWrittenPresetWithinTheirCeilings)
{
    Plugin plugin;
    const auto folder = plugin->getUserDataFolder();

    for (const auto& [target, file] : fuzzFindings ("factory_archive"))
    {
        for (const auto& [ignored, kind] : presetKindOfTarget)
            folder.getChildFile (kind).deleteRecursively();

        FactoryPresetsInstaller installer (*plugin, file);
        installer.start();
        while (installer.isRunning())
            juce::Thread::sleep (1);

        EXPECT_LE (installer.getNumBytesInflated(), FactoryPresetsInstaller::defaultMaxTotalBytes) << file.getFullPathName();

        // Installed or not, nothing half-written stays: presets are staged as hidden temporary files.
        for (const auto& [path, digest] : recordFiles (folder))
            EXPECT_FALSE (juce::File::createFileWithoutCheckingPath (path).getFileName().startsWithChar ('.'))
                << path << " from " << file.getFullPathName();
    }
}
