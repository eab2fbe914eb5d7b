#include <gtest/gtest.h>

#include "InstallerTestSupport.h"

#include "editor/FactoryPresetsInstaller.h"
#include "processor/Morvanta.h"

#include <memory>
#include <thread>
#include <vector>

namespace
{
    using MORVANTA::Morvanta;
    using installertest::dispatchUntil;

    class FactoryPresetsInstallerTest : public ::testing::Test
    {
    protected:
        FactoryPresetsInstallerTest()
            : plugin (dynamic_cast<Morvanta*> (createPluginFilter())),
              dataFolder (plugin->getUserDataFolder()),
              archive (juce::File::createTempFile (".zip"))
        {
        }

        ~FactoryPresetsInstallerTest() override { archive.deleteFile(); }

        void writeArchive (const installertest::Entries& entries) { installertest::writeZip (archive, entries); }

        /** Runs the installer to its end and gives its result text. */
        juce::String install (FactoryPresetsInstaller& installer)
        {
            installer.start();
            EXPECT_TRUE (dispatchUntil ([&] { return ! installer.isRunning(); }));
            return installer.getResultText();
        }

        std::unique_ptr<Morvanta> plugin;
        juce::File dataFolder, archive;
    };
}

TEST_F (FactoryPresetsInstallerTest, ProgressStepsAndEntryNamesFollowTheArchive)
{
    writeArchive ({ { "Presets/One.mvprst", "<Preset/>" }, { "Presets/README", "x" }, { "Delay/Three.mvfx2", "<Preset/>" } });

    // Existing files of the same name are overwritten.
    ASSERT_TRUE (dataFolder.getChildFile ("Delay/Three.mvfx2").create().wasOk());
    ASSERT_TRUE (dataFolder.getChildFile ("Delay/Three.mvfx2").replaceWithText ("old"));

    FactoryPresetsInstaller installer (*plugin, archive);
    std::vector<std::pair<int, juce::String>> steps;
    installer.onEntryFinished = [&] (int) { steps.emplace_back (installer.getProgress(), installer.getCurrentEntryName()); };

    EXPECT_EQ (install (installer), "Operation completed.");

    const std::vector<std::pair<int, juce::String>> expected {
        { 33, "Presets/One" }, { 66, "" }, { 100, "Delay/Three" } };
    EXPECT_EQ (steps, expected);
    EXPECT_EQ (dataFolder.getChildFile ("Delay/Three.mvfx2").loadFileAsString(), "<Preset/>");
    EXPECT_EQ (dataFolder.getChildFile ("Presets/README").loadFileAsString(), "x");
}

TEST_F (FactoryPresetsInstallerTest, AMissingArchiveOrDataFolderNamesTheArchive)
{
    archive.deleteFile();
    FactoryPresetsInstaller installer (*plugin, archive);
    EXPECT_EQ (install (installer), "Error: Factory presets bank installation file not found.\n" + archive.getFullPathName());
    EXPECT_FALSE (installer.isDone());

    writeArchive ({ { "Presets/One.mvprst", "<Preset/>" } });
    ASSERT_TRUE (dataFolder.deleteRecursively());
    FactoryPresetsInstaller again (*plugin, archive);
    EXPECT_TRUE (install (again).endsWith ("\n" + archive.getFullPathName()));
}

TEST_F (FactoryPresetsInstallerTest, AFileThatIsNoArchiveOrAnEmptyArchiveIsAnError)
{
    for (const bool empty : { false, true })
    {
        if (empty)
            writeArchive ({});
        else
            ASSERT_TRUE (archive.replaceWithText ("not a zip archive"));

        FactoryPresetsInstaller installer (*plugin, archive);
        const auto result = install (installer);
        EXPECT_TRUE (result.startsWith ("Error: ")) << result;
        EXPECT_TRUE (result.endsWith (archive.getFullPathName())) << result;
    }
}

TEST_F (FactoryPresetsInstallerTest, EntriesLeavingTheDataFolderOrFailingAreCountedAndTheRestInstalls)
{
    const auto outside = dataFolder.getParentDirectory().getChildFile ("evil.mvprst");
    writeArchive ({ { "../evil.mvprst", "bad" },
                    { "Presets/../../evil.mvprst", "bad" },
                    { "/tmp/plix-absolute-evil.mvprst", "bad" },
                    { "Presets/Blocked.mvprst", "new" },
                    { "Presets/Good.mvprst", "<Preset/>" } });

    // A folder where a preset should go: that entry cannot be written.
    ASSERT_TRUE (dataFolder.getChildFile ("Presets/Blocked.mvprst").createDirectory());

    FactoryPresetsInstaller installer (*plugin, archive);
    EXPECT_EQ (install (installer), "Operation completed. 4 presets could not be installed.");

    EXPECT_FALSE (outside.exists());
    EXPECT_FALSE (juce::File ("/tmp/plix-absolute-evil.mvprst").exists());
    EXPECT_TRUE (dataFolder.getChildFile ("Presets/Blocked.mvprst").isDirectory());
    EXPECT_EQ (dataFolder.getChildFile ("Presets/Good.mvprst").loadFileAsString(), "<Preset/>");
}

TEST_F (FactoryPresetsInstallerTest, StoppingMidWayLeavesTheRestAndSaysSo)
{
    writeArchive ({ { "Presets/A.mvprst", "a" }, { "Presets/B.mvprst", "b" }, { "Presets/C.mvprst", "c" } });

    FactoryPresetsInstaller installer (*plugin, archive);
    juce::WaitableEvent firstDone, mayGoOn;
    installer.onEntryFinished = [&] (int index)
    {
        if (index == 0)
        {
            firstDone.signal();
            mayGoOn.wait (5000);
        }
    };

    installer.start();
    ASSERT_TRUE (firstDone.wait (5000));
    // As the window's destruction does: ask to stop, then wait.
    std::thread releaser ([&] { juce::Thread::sleep (20); mayGoOn.signal(); });
    EXPECT_TRUE (installer.stop (5000));
    releaser.join();

    EXPECT_EQ (installer.getResultText(), "Operation has been interrupted.");
    EXPECT_EQ (installer.getProgress(), 33);
    EXPECT_TRUE (dataFolder.getChildFile ("Presets/A.mvprst").existsAsFile());
    EXPECT_FALSE (dataFolder.getChildFile ("Presets/B.mvprst").exists());

    // What did land is listed: the folders are no longer empty, so the installer
    // will not be offered again.
    auto* collection = plugin->getPresetCollectionByKind ("Presets");
    ASSERT_NE (collection, nullptr);
    EXPECT_TRUE (dispatchUntil ([&] { return collection->indexOfFile (dataFolder.getChildFile ("Presets/A.mvprst")) >= 0; }));
}

TEST_F (FactoryPresetsInstallerTest, TheFactoryBankFillsEveryCollectionAndIsNoLongerOffered)
{
    const juce::File bank (PLIX_FACTORY_ARCHIVE);
    ASSERT_TRUE (bank.existsAsFile());
    EXPECT_FALSE (plugin->hasPresetFiles());

    FactoryPresetsInstaller installer (*plugin, bank);
    EXPECT_EQ (install (installer), "Operation completed.");

    auto perKind = installertest::expectCollectionsListTheArchive (*plugin, bank);
    EXPECT_GE (perKind["Presets"], 48);
    EXPECT_GE (perKind["Timbres"], 64);
    EXPECT_GE (perKind["Arpe"], 16);
    EXPECT_GE (perKind["Reverb"], 8);
    EXPECT_GE (perKind["Delay"], 8);
    EXPECT_TRUE (plugin->hasPresetFiles());
}
