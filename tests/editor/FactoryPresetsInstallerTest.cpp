#include <gtest/gtest.h>

#include "InstallerTestSupport.h"
#include "common/RawNameZip.h"

#include "editor/FactoryPresetsInstaller.h"
#include "processor/Morvanta.h"

#include <map>
#include <set>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    using MORVANTA::Morvanta;
    using installertest::dispatchUntil;

    /** Every file below a folder, by its path from there. */
    std::set<juce::String> relativeFilesBelow (const juce::File& folder)
    {
        std::set<juce::String> files;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            files.insert (entry.getFile().getRelativePathFrom (folder));
        return files;
    }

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
    writeArchive ({ { "Presets/One.mvprst", "<Preset/>" }, { "Presets/Pads/", "" }, { "Delay/Three.mvfx2", "<Preset/>" } });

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
    EXPECT_TRUE (dataFolder.getChildFile ("Presets/Pads").isDirectory());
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
    EXPECT_EQ (install (installer), "Operation completed. 1 preset could not be installed.\n"
                                    "3 archive entries were not presets and were skipped.");
    EXPECT_EQ (installer.getNumFailedEntries(), 1);
    EXPECT_EQ (installer.getNumSkippedEntries(), 3);

    EXPECT_FALSE (outside.exists());
    EXPECT_FALSE (juce::File ("/tmp/plix-absolute-evil.mvprst").exists());
    EXPECT_TRUE (dataFolder.getChildFile ("Presets/Blocked.mvprst").isDirectory());
    EXPECT_EQ (dataFolder.getChildFile ("Presets/Good.mvprst").loadFileAsString(), "<Preset/>");
}

TEST_F (FactoryPresetsInstallerTest, OnlyPresetFilesOfTheFiveKindsLandAndOnlyInTheirFolders)
{
    // The user's own files, which no entry may touch.
    const std::map<juce::String, juce::String> userFiles {
        { plugin->getUserSettingsFile().getFileName(), "<settings of the user/>" },
        { "My Presets/Mine.mvprst", "<Preset name=\"mine\"/>" },
        { "Timbres/Mine.mvtmbr", "<Preset name=\"my timbre\"/>" },
        { "Skins/Own.qirskin", "skin of the user" },
        { "notes.txt", "the user's notes" },
    };

    for (const auto& [path, text] : userFiles)
    {
        ASSERT_TRUE (dataFolder.getChildFile (path).create().wasOk());
        ASSERT_TRUE (dataFolder.getChildFile (path).replaceWithText (text));
    }

    const struct
    {
        juce::String path;
        bool installs;
    } entries[] = {
        { "Presets/Pad.mvprst", true },
        { "Presets/Pads/Warm.MVPRST", true },          // the collections list any letter case
        { "Timbres/Bass.mvtmbr", true },
        { "Arpe/Up.mvarpe", true },
        { "Reverb/Hall.mvfx1", true },
        { "Delay/Echo.mvfx2", true },
        { plugin->getUserSettingsFile().getFileName(), false },
        { "My Presets/Mine.mvprst", false },            // a preset, but no kind's folder
        { "Timbres/Mine.mvprst", false },               // another kind's extension
        { "Skins/Own.qirskin", false },
        { "Skins/Evil.qirskin", false },
        { "notes.txt", false },
        { "Presets/readme.txt", false },
        { "Presets.mvprst", false },
        { "presets/Lower.mvprst", false },              // not the kind's folder on this file system
        { "Presets/.mvprst/", true },                   // a folder entry inside a kind folder
        { "Trash/", false },
    };

    installertest::Entries archiveEntries;
    auto expectedFiles = relativeFilesBelow (dataFolder);
    for (const auto& e : entries)
    {
        archiveEntries.emplace_back (e.path, "<Preset name=\"from the archive\"/>");
        if (e.installs && ! e.path.endsWithChar ('/'))
            expectedFiles.insert (e.path);
    }
    writeArchive (archiveEntries);

    FactoryPresetsInstaller installer (*plugin, archive);
    EXPECT_EQ (install (installer), "Operation completed.\n10 archive entries were not presets and were skipped.");
    EXPECT_EQ (installer.getNumSkippedEntries(), 10);
    EXPECT_EQ (installer.getNumFailedEntries(), 0);

    for (const auto& [path, text] : userFiles)
        EXPECT_EQ (dataFolder.getChildFile (path).loadFileAsString(), text) << path;

    for (const auto& e : entries)
    {
        if (e.installs && ! e.path.endsWithChar ('/'))
        {
            EXPECT_EQ (dataFolder.getChildFile (e.path).loadFileAsString(), "<Preset name=\"from the archive\"/>") << e.path;
        }
    }

    // Nothing else appeared anywhere in the data folder.
    EXPECT_EQ (relativeFilesBelow (dataFolder), expectedFiles);
    EXPECT_FALSE (dataFolder.getChildFile ("presets").exists());
    EXPECT_FALSE (dataFolder.getChildFile ("Trash").exists());
}

TEST_F (FactoryPresetsInstallerTest, EntryNamesThatAreNoPlainPathAreSkippedAndTheRestInstalls)
{
    // The first is the whole of a 108-byte archive once seen to crash the installer: a name whose
    // bytes are not UTF-8 (DC 2F 78) made a target whose parent was itself.
    const std::vector<plixtest::RawZipEntry> badNames {
        { "\xdc/x", "evil" },
        { "Presets/\xdc/x.mvprst", "evil" },
        { "Presets/x.mvprst\xdc", "evil" },
        { "Presets/\xc0\xaf.mvprst", "evil" },
        { "Presets/Line\nEnd.mvprst", "evil" },
        { "Presets\\Back.mvprst", "evil" },
        { "Presets/./Dot.mvprst", "evil" },
        { "Presets//Empty.mvprst", "evil" },
        { "~/Home.mvprst", "evil" },
        { "/tmp/plix-absolute-evil.mvprst", "evil" },
        { "", "evil" },
    };

    ASSERT_EQ (plixtest::zipWithRawNames ({ badNames[0] }).getSize(), 108u);
    auto expectedFiles = relativeFilesBelow (dataFolder);
    expectedFiles.insert ("Presets/Good.mvprst");

    for (const bool alone : { true, false })
    {
        auto entries = alone ? std::vector<plixtest::RawZipEntry> { badNames[0] } : badNames;
        if (! alone)
            entries.emplace_back ("Presets/Good.mvprst", "<Preset/>");

        const auto bytes = plixtest::zipWithRawNames (entries);
        ASSERT_TRUE (archive.replaceWithData (bytes.getData(), bytes.getSize()));

        FactoryPresetsInstaller installer (*plugin, archive);
        const auto result = install (installer);
        EXPECT_TRUE (installer.isDone()) << result;
        EXPECT_EQ (installer.getNumSkippedEntries(), alone ? 1 : (int) badNames.size());
        EXPECT_EQ (installer.getNumFailedEntries(), 0);
    }

    EXPECT_FALSE (juce::File ("/tmp/plix-absolute-evil.mvprst").exists());
    EXPECT_EQ (dataFolder.getChildFile ("Presets/Good.mvprst").loadFileAsString(), "<Preset/>");

    // The good preset is the only file the archive left.
    EXPECT_EQ (relativeFilesBelow (dataFolder), expectedFiles);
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
