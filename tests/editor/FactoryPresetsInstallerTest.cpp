#include <gtest/gtest.h>

#include "InstallerTestSupport.h"
#include "common/HostileArchiveShapes.h"
#include "common/RawNameZip.h"

#include "editor/FactoryPresetsInstaller.h"
#include "processor/Morvanta.h"

#include <map>
#include <set>
#include <memory>
#include <thread>
#include <vector>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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

    /** Every file below a folder (hidden ones too) with its content. */
    std::map<juce::String, juce::String> contentsBelow (const juce::File& folder)
    {
        std::map<juce::String, juce::String> files;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            files[entry.getFile().getRelativePathFrom (folder)] = entry.getFile().loadFileAsString();
        return files;
    }

    /** Every file and folder below a folder (hidden ones too), by its path from there. */
    std::set<juce::String> everythingBelow (const juce::File& folder)
    {
        std::set<juce::String> all;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            all.insert (entry.getFile().getRelativePathFrom (folder));
        return all;
    }

    juce::int64 bytesBelow (const juce::File& folder)
    {
        juce::int64 total = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            total += entry.getFileSize();
        return total;
    }

    /** Where a test stops or kills a run: the first look for its exit at the step once so many entries have finished. */
    struct PointOfARun
    {
        FactoryPresetsInstaller::Step step;
        const char* name;
        int entriesBefore;
    };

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

        /** Four presets of the given size, one of each of the first four kinds, each in a folder of its own. */
        void writeSlowArchive (juce::int64 seed, int presetBytes)
        {
            const auto bytes = plixtest::HostileArchiveShapes::slowArchive (seed, 4, presetBytes);
            ASSERT_TRUE (archive.replaceWithData (bytes.getData(), bytes.getSize()));
        }

        void emptyKindFolders()
        {
            for (const char* kind : installertest::presetKinds)
                for (const auto& entry : juce::RangedDirectoryIterator (dataFolder.getChildFile (kind), false, "*", juce::File::findFilesAndDirectories))
                    entry.getFile().deleteRecursively();
        }

        /** Every file and folder below the data folder but what the kind folders hold. */
        std::set<juce::String> everythingButPresets() const
        {
            auto all = everythingBelow (dataFolder);
            for (const auto& path : installertest::everythingInKindFolders (dataFolder))
                all.erase (path);
            return all;
        }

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

    // A file already where a preset goes is the user's: it is kept, and said.
    ASSERT_TRUE (dataFolder.getChildFile ("Delay/Three.mvfx2").create().wasOk());
    ASSERT_TRUE (dataFolder.getChildFile ("Delay/Three.mvfx2").replaceWithText ("old"));

    FactoryPresetsInstaller installer (*plugin, archive);
    std::vector<std::pair<int, juce::String>> steps;
    installer.onEntryFinished = [&] (int) { steps.emplace_back (installer.getProgress(), installer.getCurrentEntryName()); };

    EXPECT_EQ (install (installer), "Operation completed.\n1 file of a preset's name was already there and was kept.");

    const std::vector<std::pair<int, juce::String>> expected {
        { 33, "Presets/One" }, { 66, "" }, { 100, "Delay/Three" } };
    EXPECT_EQ (steps, expected);
    EXPECT_EQ (installer.getNumKeptFiles(), 1);
    EXPECT_EQ (dataFolder.getChildFile ("Delay/Three.mvfx2").loadFileAsString(), "old");
    EXPECT_EQ (dataFolder.getChildFile ("Presets/One.mvprst").loadFileAsString(), "<Preset/>");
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
    for (const int kind : { 0, 1, 2 })
    {
        if (kind == 0)
        {
            ASSERT_TRUE (archive.replaceWithText ("not a zip archive"));
        }
        else if (kind == 1)
        {
            writeArchive ({});
        }
        else
        {
            // Its end record farther from the end than a comment can reach: juce::ZipFile would
            // look a megabyte back, and read a file without one whole.
            writeArchive ({ { "Presets/One.mvprst", "<Preset/>" } });
            juce::FileOutputStream out (archive);
            ASSERT_TRUE (out.openedOk());
            const juce::MemoryBlock junk (65536, true);
            out.write (junk.getData(), junk.getSize());
        }

        FactoryPresetsInstaller installer (*plugin, archive);
        const auto result = install (installer);
        EXPECT_EQ (result, "Error: Factory presets bank installation file is damaged or empty.\n" + archive.getFullPathName()) << kind;
        EXPECT_FALSE (dataFolder.getChildFile ("Presets/One.mvprst").exists()) << kind;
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

TEST_F (FactoryPresetsInstallerTest, StoppedMidWayItKeepsNothingPostsNothingAndSaysSo)
{
    writeArchive ({ { "Presets/A.mvprst", "a" }, { "Presets/B.mvprst", "b" }, { "Presets/C.mvprst", "c" } });
    const auto before = everythingBelow (dataFolder);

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

    // What the collections posted when they were made has run.
    ASSERT_TRUE (dispatchUntil ([&] { return installertest::pendingCollectionUpdates (*plugin) == 0; }));
    installer.start();
    ASSERT_TRUE (firstDone.wait (5000));
    // As the window's destruction does: ask to stop, then wait.
    std::thread releaser ([&] { juce::Thread::sleep (20); mayGoOn.signal(); });
    installer.stop();
    EXPECT_FALSE (installer.isRunning());
    releaser.join();

    EXPECT_EQ (installer.getResultText(), "Operation has been interrupted.");
    EXPECT_EQ (installer.getProgress(), 33);

    // Nothing of it is left, not even the preset it had finished: the kind folders still
    // look empty, so the bank is offered again.
    EXPECT_EQ (everythingBelow (dataFolder), before);
    EXPECT_FALSE (plugin->hasPresetFiles());

    // It had the collections rescan nothing: they may be going once it is stopped.
    EXPECT_EQ (installertest::pendingCollectionUpdates (*plugin), 0);
}

TEST_F (FactoryPresetsInstallerTest, WhileOneInstanceInstallsAnotherIsRefusedAndTouchesNothingOfIt)
{
    writeArchive ({ { "Presets/A.mvprst", "a" }, { "Presets/B.mvprst", "b" }, { "Presets/C.mvprst", "c" } });

    FactoryPresetsInstaller first (*plugin, archive);
    juce::WaitableEvent firstHeld, mayGoOn;
    first.onEntryFinished = [&] (int index)
    {
        if (index == 1)
        {
            firstHeld.signal();
            mayGoOn.wait (20000);
        }
    };

    first.start();
    ASSERT_TRUE (firstHeld.wait (20000));
    const auto staged = everythingBelow (dataFolder);

    // Another instance's installer, in the same data folder meanwhile: it says why it does
    // nothing, and leaves what the first has staged.
    std::unique_ptr<Morvanta> otherInstance (dynamic_cast<Morvanta*> (createPluginFilter()));
    ASSERT_EQ (otherInstance->getUserDataFolder(), dataFolder);
    FactoryPresetsInstaller second (*otherInstance, archive);
    EXPECT_EQ (install (second), FactoryPresetsInstaller::getAnotherRunText());
    EXPECT_EQ (second.getNumBytesInflated(), 0);
    EXPECT_EQ (everythingBelow (dataFolder), staged);

    mayGoOn.signal();
    EXPECT_EQ (install (first), FactoryPresetsInstaller::getCompletedText());
    for (const char* name : { "A", "B", "C" })
        EXPECT_EQ (dataFolder.getChildFile ("Presets/" + juce::String (name) + ".mvprst").loadFileAsString(), juce::String (name).toLowerCase());

    // Once it has ended the next run goes ahead, and keeps the files it finds in its places.
    ASSERT_TRUE (dataFolder.getChildFile ("Presets/B.mvprst").replaceWithText ("edited"));
    FactoryPresetsInstaller third (*otherInstance, archive);
    EXPECT_EQ (install (third), "Operation completed.\n3 files of presets' names were already there and were kept.");
    EXPECT_EQ (dataFolder.getChildFile ("Presets/B.mvprst").loadFileAsString(), "edited");
}

TEST_F (FactoryPresetsInstallerTest, TheFactoryBankFillsEveryCollectionAndIsNoLongerOffered)
{
    const juce::File bank (PLIX_FACTORY_ARCHIVE);
    ASSERT_TRUE (bank.existsAsFile());
    EXPECT_FALSE (plugin->hasPresetFiles());

    FactoryPresetsInstaller installer (*plugin, bank);
    EXPECT_EQ (install (installer), "Operation completed.");

    // Each folder of the bank made once; the kind folders were there.
    std::set<juce::String> folders;
    {
        juce::ZipFile zip (bank);
        for (int i = 0; i < zip.getNumEntries(); ++i)
            for (auto path = zip.getEntry (i)->filename.upToLastOccurrenceOf ("/", false, false); path.containsChar ('/');
                 path = path.upToLastOccurrenceOf ("/", false, false))
                folders.insert (path);
    }
    EXPECT_GT (folders.size(), 10u);
    EXPECT_EQ (installer.getNumFoldersCreated(), (int) folders.size());

    auto perKind = installertest::expectCollectionsListTheArchive (*plugin, bank);
    EXPECT_GE (perKind["Presets"], 48);
    EXPECT_GE (perKind["Timbres"], 64);
    EXPECT_GE (perKind["Arpe"], 16);
    EXPECT_GE (perKind["Reverb"], 8);
    EXPECT_GE (perKind["Delay"], 8);
    EXPECT_TRUE (plugin->hasPresetFiles());
}

TEST_F (FactoryPresetsInstallerTest, AnArchivePastACeilingIsRefusedBeforeAnythingIsWritten)
{
    using Installer = FactoryPresetsInstaller;
    constexpr auto mib = 1024 * 1024;

    // A preset of the user's that the archives would replace.
    ASSERT_TRUE (dataFolder.getChildFile ("Presets/p0.mvprst").create().wasOk());
    ASSERT_TRUE (dataFolder.getChildFile ("Presets/p0.mvprst").replaceWithText ("mine"));

    const auto names = [] (int count)
    {
        std::vector<std::string> all;
        for (int i = 0; i < count; ++i)
            all.push_back ("Presets/p" + std::to_string (i) + ".mvprst");
        return all;
    };

    const auto randomBytes = [] (int size)
    {
        juce::MemoryBlock bytes ((size_t) size);
        juce::Random random (73401);
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        return bytes;
    };

    std::vector<plixtest::RawZipEntry> tooMany;
    for (const auto& name : names (Installer::defaultMaxEntries + 1))
        tooMany.emplace_back (name, "<Preset/>");

    Installer::Limits noRoom;
    noRoom.freeSpaceMargin = (juce::int64) 1 << 60;
    Installer::Limits smallDirectory;
    smallDirectory.maxDirectoryBytes = 1024;

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        Installer::Limits limits;
        juce::String reason;
    } cases[] = {
        // Overlapping entries that each inflate a 64 MiB stream of zeros, as in a 69 KB archive of 60.
        { "overlapping entries of 64 MiB", plixtest::zipWithOverlappingEntries ({}, names (5), plixtest::deflatedZeros (64 * mib), 64 * mib), {},
          "An entry is larger than a preset can be (1.0 MB)." },
        { "presets declaring more than the total", plixtest::zipWithOverlappingEntries ({}, names (257), plixtest::deflatedZeros (mib), mib), {},
          "The presets unpack to more than 256.0 MB." },
        { "more entries than the ceiling", plixtest::zipWithRawNames (tooMany), {},
          "The archive holds 4097 entries, more than 4096." },
        { "no room on the volume", plixtest::zipWithRawNames ({ { "Presets/p0.mvprst", "<Preset/>" } }), noRoom,
          "Not enough free space: " },
        { "a directory past its ceiling", plixtest::zipWithRawNames ({ tooMany.begin(), tooMany.begin() + 40 }), smallDirectory,
          "The archive's directory is larger than 1.0 KB." },
        // Data that inflating would read through even if it gave nothing: one preset's worth and a
        // little more each, and all presets' together no more than an archive may hold.
        { "a preset stored in more than a preset's worth", plixtest::zipWithOverlappingEntries ({}, names (1), randomBytes (mib + mib / 32), 100), {},
          "An entry is larger than a preset can be (1.0 MB)." },
        { "presets sharing more stored data than an archive holds", plixtest::zipWithOverlappingEntries ({}, names (65), randomBytes (mib), mib), {},
          "The presets read more than 64.0 MB from the archive." },
    };

    const auto before = contentsBelow (dataFolder);

    for (const auto& c : cases)
    {
        ASSERT_TRUE (archive.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        Installer installer (*plugin, archive, c.limits);
        const auto result = install (installer);

        EXPECT_TRUE (result.startsWith (Installer::getFailedText() + "\n" + c.reason)) << c.name << ": " << result;
        EXPECT_TRUE (result.endsWith ("\nNothing was installed.")) << c.name << ": " << result;
        EXPECT_FALSE (installer.isDone()) << c.name;
        EXPECT_EQ (installer.getNumBytesInflated(), 0) << c.name;
        EXPECT_EQ (contentsBelow (dataFolder), before) << c.name;
    }

    EXPECT_LT (cases[0].bytes.getSize(), 70u * 1024u);
}

TEST_F (FactoryPresetsInstallerTest, InflatingPastACeilingStopsThereAndLeavesTheFoldersAsTheyWere)
{
    using Installer = FactoryPresetsInstaller;
    constexpr juce::uint32 kib = 1024;

    // The user's preset of a name the archive holds too, and another beside it.
    ASSERT_TRUE (dataFolder.getChildFile ("Presets/Mine.mvprst").create().wasOk());
    ASSERT_TRUE (dataFolder.getChildFile ("Presets/Mine.mvprst").replaceWithText ("mine"));
    ASSERT_TRUE (dataFolder.getChildFile ("Presets/Other.mvprst").replaceWithText ("other"));
    const auto before = contentsBelow (dataFolder);
    const auto bytesBefore = bytesBelow (dataFolder);

    // Real presets first (one of the user's preset's name, one in a folder of its own), then
    // overlapping entries that declare 100 bytes and inflate far more.
    const std::vector<plixtest::RawZipEntry> presets {
        { "Presets/Mine.mvprst", "<Preset/>" }, { "Presets/New/Fresh.mvprst", "<Preset/>" }, { "Delay/Fresh/Echo.mvfx2", "<Preset/>" } };
    std::vector<std::string> lying;
    for (int i = 0; i < 40; ++i)
        lying.push_back ("Timbres/Lie" + std::to_string (i) + ".mvtmbr");

    Installer::Limits small;
    small.maxPresetBytes = 64 * kib;
    small.maxTotalBytes = 256 * kib;

    const struct
    {
        const char* name;
        Installer::Limits limits;
        size_t inflatesTo;
        juce::String reason;
    } cases[] = {
        { "every entry within its own limit, together past the total", small, 60 * kib, "The presets unpack to more than 256.0 KB." },
        { "one entry past its limit", small, 1024 * kib, "An entry is larger than a preset can be (64.0 KB)." },
        { "64 MiB each, the shipped limits", {}, 64 * 1024 * kib, "An entry is larger than a preset can be (1.0 MB)." },
    };

    for (const auto& c : cases)
    {
        const auto bytes = plixtest::zipWithOverlappingEntries (presets, lying, plixtest::deflatedZeros (c.inflatesTo), 100);
        ASSERT_TRUE (archive.replaceWithData (bytes.getData(), bytes.getSize()));

        Installer installer (*plugin, archive, c.limits);
        juce::int64 mostOnDisk = 0;
        int entriesHandled = 0;
        installer.onEntryFinished = [&] (int index)
        {
            mostOnDisk = juce::jmax (mostOnDisk, bytesBelow (dataFolder) - bytesBefore);
            entriesHandled = index + 1;
        };

        const auto result = install (installer);
        EXPECT_EQ (result, Installer::getFailedText() + "\n" + c.reason + "\nNothing was installed.") << c.name;
        EXPECT_FALSE (installer.isDone()) << c.name;

        // It stopped at the ceiling, having inflated no more than it allows (and the one
        // byte that tells), and the presets it read waited in the data folder.
        EXPECT_LE (installer.getNumBytesInflated(), c.limits.maxTotalBytes + 1) << c.name;
        EXPECT_LT (entriesHandled, (int) (presets.size() + lying.size())) << c.name;
        EXPECT_GT (mostOnDisk, 0) << c.name;
        EXPECT_LE (mostOnDisk, c.limits.maxTotalBytes) << c.name;

        // Nothing of it is left: no preset, no temporary file, no folder it made.
        EXPECT_EQ (contentsBelow (dataFolder), before) << c.name;
        EXPECT_FALSE (dataFolder.getChildFile ("Presets/New").exists()) << c.name;
        EXPECT_FALSE (dataFolder.getChildFile ("Delay/Fresh").exists()) << c.name;
    }
}

TEST_F (FactoryPresetsInstallerTest, StoppedAtAnyStepItEndsThereKeepsNothingAndPostsNothing)
{
    using Step = FactoryPresetsInstaller::Step;
    constexpr int presetBytes = 1024 * 1024;

    // Presets of 1 MiB (16 chunks of inflating each), each in a folder the run makes.
    writeSlowArchive (73201, presetBytes);

    const PointOfARun cases[] = {
        { Step::checkingNames, "checking the names", 0 },
        { Step::inflating, "inflating the first entry", 0 },
        { Step::inflating, "inflating the third entry", 2 },
        { Step::creatingFolders, "making the second entry's folder", 1 },
        { Step::staging, "writing the second entry", 1 },
        { Step::staging, "writing the last entry", 3 },
    };

    for (const auto& c : cases)
    {
        emptyKindFolders();
        const auto before = everythingBelow (dataFolder);
        FactoryPresetsInstaller installer (*plugin, archive);
        std::vector<int> finished;
        installer.onEntryFinished = [&] (int index) { finished.push_back (index); };

        // Held where the step first comes once the entries before have finished, until it is
        // asked to stop; any look after that is work done past the stop.
        juce::WaitableEvent reached;
        bool held = false;
        int looksAfterTheStop = 0;
        installer.onCheckForExit = [&] (Step step)
        {
            if (held)
            {
                ++looksAfterTheStop;
                return;
            }

            if (step != c.step || (int) finished.size() < c.entriesBefore)
                return;

            held = true;
            reached.signal();
            while (! juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (1);
        };

        ASSERT_TRUE (dispatchUntil ([&] { return installertest::pendingCollectionUpdates (*plugin) == 0; }));
        installer.start();
        ASSERT_TRUE (reached.wait (20000)) << c.name;
        installer.stop();

        EXPECT_FALSE (installer.isRunning()) << c.name;
        EXPECT_EQ (looksAfterTheStop, 0) << c.name;
        EXPECT_EQ ((int) finished.size(), c.entriesBefore) << c.name;
        EXPECT_EQ (installer.getResultText(), FactoryPresetsInstaller::getInterruptedText()) << c.name;

        // Inflating stopped after its first chunk: the entry under way was not read to its end.
        if (c.step == Step::inflating)
        {
            EXPECT_EQ (installer.getNumBytesInflated(), (juce::int64) c.entriesBefore * presetBytes + 65536) << c.name;
        }

        // Nothing is left, not the presets it finished nor their folders, nor a staged file:
        // the bank is offered again. And nothing was posted for the collections.
        EXPECT_EQ (everythingBelow (dataFolder), before) << c.name;
        EXPECT_FALSE (plugin->hasPresetFiles()) << c.name;
        EXPECT_EQ (installertest::pendingCollectionUpdates (*plugin), 0) << c.name;
    }
}

TEST_F (FactoryPresetsInstallerTest, KilledAtAnyStepItLeavesTheKindFoldersEmptyAndTheNextRunCleansUp)
{
    using Step = FactoryPresetsInstaller::Step;
    constexpr int presetBytes = 256 * 1024;
    writeSlowArchive (73211, presetBytes);

    const PointOfARun cases[] = {
        { Step::creatingFolders, "making the second entry's folder", 1 },
        { Step::inflating, "inflating the third entry", 2 },
        { Step::staging, "having written the last entry", 3 },
    };

    for (const auto& c : cases)
    {
        emptyKindFolders();
        const auto before = everythingButPresets();

        int pipeEnds[2];
        ASSERT_EQ (::pipe (pipeEnds), 0);
        std::fflush (nullptr);
        const pid_t child = ::fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // A process of its own, killed where it holds: it says it is there, then waits.
            ::close (pipeEnds[0]);
            FactoryPresetsInstaller installer (*plugin, archive);
            int finished = 0;
            installer.onEntryFinished = [&] (int) { ++finished; };
            installer.onCheckForExit = [&] (Step step)
            {
                if (step != c.step || finished != c.entriesBefore)
                    return;

                const char there = 'h';
                if (::write (pipeEnds[1], &there, 1) == 1)
                    for (;;)
                        ::pause();
            };

            installer.start();
            while (installer.isRunning())
                juce::Thread::sleep (1);
            ::_exit (1);   // ended without holding: the pipe closes with nothing said
        }

        ::close (pipeEnds[1]);
        pollfd waitForChild { pipeEnds[0], POLLIN, 0 };
        char there = 0;
        const bool held = ::poll (&waitForChild, 1, 60000) == 1 && ::read (pipeEnds[0], &there, 1) == 1 && there == 'h';
        ::kill (child, SIGKILL);
        int status = 0;
        ::waitpid (child, &status, 0);
        ::close (pipeEnds[0]);
        ASSERT_TRUE (held) << c.name;
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL) << c.name;

        // What it had read is still on disk, but outside the kind folders: they look empty,
        // so the next instance offers the bank again.
        EXPECT_GE (bytesBelow (dataFolder), (juce::int64) c.entriesBefore * presetBytes) << c.name;
        EXPECT_EQ (installertest::everythingInKindFolders (dataFolder), std::set<juce::String>()) << c.name;
        EXPECT_FALSE (plugin->hasPresetFiles()) << c.name;

        // The next run removes what the killed one left, and installs the whole bank.
        FactoryPresetsInstaller next (*plugin, archive);
        EXPECT_EQ (install (next), FactoryPresetsInstaller::getCompletedText()) << c.name;
        int presetsInPlace = 0;
        for (const auto& path : installertest::everythingInKindFolders (dataFolder))
            presetsInPlace += dataFolder.getChildFile (path).existsAsFile() ? 1 : 0;
        EXPECT_EQ (presetsInPlace, 4) << c.name;
        EXPECT_EQ (everythingButPresets(), before) << c.name;
        EXPECT_TRUE (plugin->hasPresetFiles()) << c.name;
    }
}

TEST_F (FactoryPresetsInstallerTest, ArchivesAtTheNameAndFolderCeilingsInstallInFull)
{
    using Installer = FactoryPresetsInstaller;
    // The longest part a preset's name may have: its hidden temporary name still fits the file system.
    const auto longestPart = std::string (Installer::defaultMaxPartBytes - 7, 'p') + ".mvprst";

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        int presets, foldersMade;
    } cases[] = {
        // 36 chains of 7 folders below the kind's: 8 folders deep, 253 folders with the kind's own.
        { "presets 8 folders deep, 253 folders", plixtest::HostileArchiveShapes::manyDeepFoldersArchive (73501, 36, 7), 36, 36 * 7 },
        { "a part of 233 bytes in a name of 512",
          plixtest::zipWithRawNames ({ { "Presets/" + std::string (200, 'a') + "/" + std::string (69, 'b') + "/" + longestPart, "<Preset/>" } }), 1, 2 },
    };

    for (const auto& c : cases)
    {
        emptyKindFolders();
        ASSERT_TRUE (archive.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        Installer installer (*plugin, archive);
        EXPECT_EQ (install (installer), Installer::getCompletedText()) << c.name;
        EXPECT_EQ (installer.getNumFoldersCreated(), c.foldersMade) << c.name;
        EXPECT_EQ ((int) relativeFilesBelow (dataFolder.getChildFile ("Presets")).size(), c.presets) << c.name;
    }
}
