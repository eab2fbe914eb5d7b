// Preset files of the five kinds, damaged byte by byte and crafted as XML from
// the factory bank that the build made, loaded the way the browsers load them.

#include "HostileSupport.h"

#include "framework/presets/PresetCollection.h"

using namespace hostile;

namespace
{
    struct Kind
    {
        const char* name;
        int inputs;
    };

    class HostilePresetFiles : public ::testing::TestWithParam<Kind> {};
}

TEST_P (HostilePresetFiles, LoadingRefusesOrAppliesAndTheInstrumentPlaysOn)
{
    const juce::String kind (GetParam().name);
    Plugin plugin;
    plugin->prepareToPlay (44100.0, 128);

    auto* collection = plugin->getPresetCollectionByKind (kind);
    ASSERT_NE (collection, nullptr);
    const auto folder = collection->getRootFolder();
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto dataFolder = plugin->getUserDataFolder();

    const auto originals = factoryPresetTexts (kind, 16);
    ASSERT_GT (originals.size(), 0) << kind;

    // The user's own presets beside the hostile files: none may change.
    for (int i = 0; i < juce::jmin (3, originals.size()); ++i)
        folder.getChildFile ("Mine " + juce::String (i) + collection->getExtension()).replaceWithText (originals[i]);

    Mutator mutator (562 + kind.hashCode());
    SlowestInput log (kind + " preset files");

    for (int round = 0, inputs = rounds (GetParam().inputs); round < inputs; ++round)
    {
        const auto bytes = mutator.mutate (originals[mutator.getRandom().nextInt (originals.size())]);
        const auto file = folder.getChildFile ("Hostile " + juce::String (round) + collection->getExtension());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        collection->rescan();

        const auto stateBefore = plugin.stateText();
        const auto filesBefore = recordFiles (dataFolder);
        const int reportsBefore = plugin->getNumUnreadableInputs();
        bool loaded = false;

        log.time ([&] { loaded = plugin->loadPreset (collection, file); });

        if (! loaded)
        {
            log.noteRefused();
            EXPECT_EQ (plugin.stateText(), stateBefore) << kind << " input " << round;
            EXPECT_EQ (plugin->getNumUnreadableInputs(), reportsBefore + 1) << kind << " input " << round;
            EXPECT_TRUE (plugin->getLastUnreadableInput().contains (file.getFileName())) << plugin->getLastUnreadableInput();
        }

        EXPECT_EQ (recordFiles (dataFolder), filesBefore) << kind << " input " << round;
        EXPECT_TRUE (plugin.playsFiniteAudio()) << kind << " input " << round;
        EXPECT_TRUE (plugin.stateStillSaves()) << kind << " input " << round;

        file.deleteFile();

        if (HasFailure())
            break;
    }
}

// Counts sized so the whole program stays within five minutes in the sanitizer build on two
// cores (each input also renders, saves the state and compares every file of the data folder);
// PLIX_HOSTILE_ROUNDS=10 runs ten times as many.
INSTANTIATE_TEST_SUITE_P (EveryKind, HostilePresetFiles,
                          ::testing::Values (Kind { "Presets", 150 }, Kind { "Timbres", 200 }, Kind { "Arpe", 300 },
                                             Kind { "Reverb", 300 }, Kind { "Delay", 300 }),
                          [] (const auto& info) { return std::string (info.param.name); });
