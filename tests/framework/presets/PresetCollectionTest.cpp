/*
 * Drives a PresetCollection against real files in a scratch folder and compares what it lists and
 * returns with what is left on disk. Typically a test lays out files with make and folder, scans
 * them, changes something through the collection, then reads the result back from both the list
 * and the disk. The collection answers from its last scan or from files entered by hand, so a file
 * written behind its back stays unlisted until one of these happens. Listeners hear of changes
 * through a pending update, which the tests run at once with handleUpdateNowIfNeeded instead of
 * waiting for a message loop.
 */
#include "framework/parameters/FloatParameter.h"
#include "framework/parameters/ParameterManager.h"
#include "framework/plugin/DataFolders.h"
#include "framework/presets/PresetCollection.h"
#include "framework/resources/SafeFileWriter.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace
{
    // Tells a burst of changes reported once from one reported several times, which a plain flag
    // could not do.
    struct CountingListener : PresetCollection::Listener
    {
        void presetCollectionChanged (PresetCollection*) override { ++calls; }
        int calls = 0;
    };

    // The value is the one part that varies, so it serves as a fingerprint: presetText (0.25f)
    // holds value="0.25", and a test that reads 0.25 back knows which file it got.
    juce::String presetText (float cutoff)
    {
        return "<Preset><param name=\"Cutoff\" value=\"" + juce::String (cutoff) + "\"/></Preset>";
    }

    class PresetCollectionTest : public ::testing::Test
    {
    protected:
        // The parameter must be called "Cutoff" like the one in presetText, since a value in a
        // file is matched to its parameter by name.
        PresetCollectionTest()
        {
            manager.addParameter (new FloatParameter (40, "Cutoff", 0.0f, 1.0f, 0.5f));
        }

        // createTempFile only picks an unused name, so createDirectory has to make both base and
        // root. Keeping root one level below base gives the tests a place outside the collection
        // that TearDown still removes.
        void SetUp() override
        {
            base = juce::File::createTempFile ("plix-collection");
            root = base.getChildFile ("Presets");
            ASSERT_TRUE (root.createDirectory());
        }

        void TearDown() override { base.deleteRecursively(); }

        // Creates the parent folders first, as the text cannot be written into a folder that does
        // not exist. An existing file is overwritten, and a path with ".." may lead out of root,
        // which one test uses to place a file beside it.
        juce::File make (const juce::String& relativePath, const juce::String& text = presetText (0.5f))
        {
            auto file = root.getChildFile (relativePath);
            file.getParentDirectory().createDirectory();
            file.replaceWithText (text);
            return file;
        }

        juce::File folder (const juce::String& relativePath)
        {
            auto directory = root.getChildFile (relativePath);
            directory.createDirectory();
            return directory;
        }

        // Keeps the collection's own order and does not sort, so comparing the result with a list
        // checks the order as well as the content. Paths are relative to root: a file in Leads
        // reads "Leads/Lead 1.mvprst".
        juce::StringArray listedNames() const
        {
            juce::StringArray names;

            for (const auto& file : collection.getFiles())
                names.add (file.getRelativePathFrom (root));

            return names;
        }

        // Calls rescan even though setting the root already fills the list, so files are read
        // afresh if the same root was set before.
        void scan() { collection.setRootFolder (root); collection.rescan(); }

        juce::File base, root;
        // Declared before the collection, so it is destroyed after it and outlives the presets
        // cached there that were read with it.
        ParameterManager manager;
        PresetCollection collection { "Global", ".mvprst" };
    };
}

TEST_F (PresetCollectionTest, ScanListsOwnExtensionDepthFirstInNaturalOrder)
{
    make ("Pad 10.mvprst");
    make ("Pad 2.mvprst");
    make ("Bass.MVPRST");                 // the extension matches without regard to case
    make (".hidden.mvprst");
    make ("notes.txt", "not a preset");
    make ("Pad 2.mvtmbr");                // another kind's file
    // The writer itself supplies the temporary name, so the test follows its naming scheme. Only
    // the file name is passed on, which puts the file directly into root.
    make (SafeFileWriter::getTemporaryFileFor (root.getChildFile ("Pad 3.mvprst")).getFileName(),
          "<Preset");                     // a save cut short by a crash
    make ("Leads/Lead 1.mvprst");
    make ("Leads/Mono/Lead 3.mvprst");
    folder ("Empty");

    collection.setRootFolder (root);

    // A folder's own files come before those of its subfolders, so "Pad 10" precedes "Leads/Lead
    // 1". The hidden file is listed, while the text file, the other kind's file and the unfinished
    // save are not.
    EXPECT_EQ (listedNames(), juce::StringArray ({ ".hidden.mvprst", "Bass.MVPRST", "Pad 2.mvprst", "Pad 10.mvprst",
                                                   "Leads/Lead 1.mvprst", "Leads/Mono/Lead 3.mvprst" }));

    const auto& tree = collection.getRoot();
    ASSERT_EQ (tree.getNumSubFolders(), 2);   // a folder without presets still shows
    EXPECT_EQ (tree.getSubFolderName (0), root.getChildFile ("Empty"));
    EXPECT_EQ (tree.getSubFolderName (1), root.getChildFile ("Leads"));
    // Subfolders take the first rows and presets follow. Empty and Leads fill rows 0 and 1, and
    // "Pad 2" is at position 2 among root's own files after ".hidden" and "Bass", which gives row
    // 4.
    EXPECT_EQ (tree.getItemIndexOfPreset (root.getChildFile ("Pad 2.mvprst")), 2 + 2);
    EXPECT_EQ (tree.getPresetName (99), juce::File());

    EXPECT_TRUE (collection.containsFolder (root.getChildFile ("Leads/Mono")));
    // Compares addresses: looking up the root must give the tree's own top node, not a copy of it.
    EXPECT_EQ (collection.findFolder (root), &tree);
    EXPECT_EQ (collection.getDisplayPath (root.getChildFile ("Leads/Lead 1.mvprst")), "Presets/Leads/Lead 1.mvprst");
    // The root counts as inside itself, which lets it serve as a target for new folders and moves.
    // Its parent and the empty File do not.
    EXPECT_TRUE (collection.isInside (root));
    EXPECT_FALSE (collection.isInside (base));
    EXPECT_FALSE (collection.isInside (juce::File()));
}

// On Linux two names that differ in case are two files: neither may hide the other.
TEST_F (PresetCollectionTest, NamesDifferingInCaseStaySeparate)
{
    make ("Pad.mvprst", presetText (0.25f));
    make ("pad.mvprst", presetText (0.75f));
    scan();

    ASSERT_EQ (collection.getNumFiles(), 2);
    auto* upper = collection.getPresetForFile (root.getChildFile ("Pad.mvprst"), &manager);
    auto* lower = collection.getPresetForFile (root.getChildFile ("pad.mvprst"), &manager);
    ASSERT_NE (upper, nullptr);
    ASSERT_NE (lower, nullptr);
    EXPECT_NE (upper, lower);
    // Different values prove that each name leads to its own file. Two distinct pointers alone
    // would not rule out that both were read from the same one.
    EXPECT_EQ (upper->getValue (0)->getValue(), "0.25");
    EXPECT_EQ (lower->getValue (0)->getValue(), "0.75");
}

// A restored state looks its parts' files up by name, many times over: the collection
// answers from an index that only a change of its list rebuilds, reading each name once.
TEST_F (PresetCollectionTest, TheOnlyFileOfANameComesFromAnIndexThatChangesRebuild)
{
    const auto pad = make ("Pad.mvprst");
    const auto lead = make ("Leads/Lead.mvprst");
    make ("A/Twin.mvprst");
    const auto secondTwin = make ("B/Twin.mvprst");
    make ("Case.mvprst");
    make ("Other.txt", "not a preset");
    scan();

    // An empty File in the table means that no single file answers to the name, either because
    // none has it or because several do.
    const auto expectFound = [this] (const std::vector<std::pair<juce::String, juce::File>>& cases)
    {
        for (const auto& [name, file] : cases)
            EXPECT_EQ (collection.findOnlyFileNamed (name), file) << name;
    };

    // Taken after the scan as a baseline, because setting the root and rescanning may have read
    // names already. The checks below look at the difference.
    const int indexed = collection.getNumNamesIndexed();
    // "Twin" finds nothing because two files share it, and "case" because the match is exact in
    // case. "Leads" is a folder, "Other" has a foreign extension, and "Pad.mvprst" fails because
    // names are looked up without their extension.
    for (int i = 0; i < 1000; ++i)
        expectFound ({ { "Pad", pad }, { "Lead", lead }, { "Twin", {} }, { "case", {} }, { "", {} },
                       { "Missing", {} }, { "Leads", {} }, { "Other", {} }, { "Pad.mvprst", {} } });
    EXPECT_EQ (collection.getNumNamesIndexed(), indexed);   // 9,000 lookups read no name

    // Each change of the list reads every name once.
    const auto single = collection.renamePreset (secondTwin, "Twin 2");
    ASSERT_NE (single, juce::File());
    // Five presets are listed: Pad, Lead, Case and the two that were twins. One rebuild therefore
    // adds five, and renaming one twin leaves the other as the sole holder of its name.
    EXPECT_EQ (collection.getNumNamesIndexed(), indexed + 5);
    expectFound ({ { "Twin", root.getChildFile ("A/Twin.mvprst") }, { "Twin 2", single } });

    // A second Pad in another folder makes the name ambiguous, so a name that was found before
    // must now yield nothing.
    collection.addPresetFile (make ("Leads/Soft/Pad.mvprst"));
    expectFound ({ { "Pad", {} }, { "Lead", lead } });

    // Deleted directly on disk, so the collection learns of it through the rescan.
    ASSERT_TRUE (lead.deleteFile());
    collection.rescan();
    expectFound ({ { "Lead", {} }, { "Twin", root.getChildFile ("A/Twin.mvprst") } });
}

TEST_F (PresetCollectionTest, CacheIsDroppedWhenASavedFileIsEnteredAgain)
{
    const auto file = make ("Pad.mvprst", presetText (0.25f));
    make ("Broken.mvprst", "<Preset><param name=");
    scan();

    auto* first = collection.getPresetForFile (file, &manager);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (collection.getPresetForFile (file, &manager), first);
    // The valid positions run from 0 to the number of files minus one. The count itself and -1 lie
    // just outside at either end and must give null.
    EXPECT_EQ (collection.getPresetAt (collection.getNumFiles(), &manager), nullptr);
    EXPECT_EQ (collection.getPresetAt (-1, &manager), nullptr);

    // A truncated file is not a preset to apply.
    EXPECT_EQ (collection.getPresetForFile (root.getChildFile ("Broken.mvprst"), &manager), nullptr);

    // The content changes on disk while the old preset is cached. Entering the file again is what
    // drops that preset, so first must not be used from here on. The check goes by value, as a new
    // object could land at the old address.
    file.replaceWithText (presetText (0.75f));
    collection.addPresetFile (file);
    auto* reloaded = collection.getPresetForFile (file, &manager);
    ASSERT_NE (reloaded, nullptr);
    EXPECT_EQ (reloaded->getValue (0)->getValue(), "0.75");
}

TEST_F (PresetCollectionTest, AddPresetFileBuildsMissingFolders)
{
    scan();
    // Made after the scan, so neither the file nor its folders Keys and Keys/Soft are in the tree
    // when it is entered.
    const auto file = make ("Keys/Soft/Piano.mvprst");
    make ("../Outside.mvprst");

    collection.addPresetFile (file);
    // A file outside the root and one that does not exist are both ignored, so the list below
    // holds a single entry.
    collection.addPresetFile (root.getSiblingFile ("Outside.mvprst"));
    collection.addPresetFile (root.getChildFile ("Missing.mvprst"));

    EXPECT_EQ (listedNames(), juce::StringArray ({ "Keys/Soft/Piano.mvprst" }));
    EXPECT_TRUE (collection.containsFolder (root.getChildFile ("Keys/Soft")));
}

TEST_F (PresetCollectionTest, NewFoldersAreNumberedWithoutSpace)
{
    scan();
    EXPECT_EQ (collection.createNewFolder (root), root.getChildFile ("New folder"));
    // Numbering starts at 2 because the plain name counts as the first. The bracket follows
    // directly, without a space.
    EXPECT_EQ (collection.createNewFolder (root), root.getChildFile ("New folder(2)"));
    EXPECT_TRUE (root.getChildFile ("New folder(2)").isDirectory());
    EXPECT_TRUE (collection.containsFolder (root.getChildFile ("New folder(2)")));

    EXPECT_EQ (collection.createNewFolder (base), juce::File());                      // outside the root
    EXPECT_EQ (collection.createNewFolder (root.getChildFile ("Nowhere")), juce::File());
}

TEST_F (PresetCollectionTest, DuplicatesCountOnFromTheBracketedNumber)
{
    const auto original = make ("base.mvprst", presetText (0.3f));
    scan();

    const auto second = collection.duplicatePreset (original);
    EXPECT_EQ (second, root.getChildFile ("base(2).mvprst"));
    EXPECT_EQ (collection.duplicatePreset (original), root.getChildFile ("base(3).mvprst"));
    // The number is taken off before counting on: "base(2)" becomes "base", "(2)" and "(3)" are
    // taken, so the copy is "base(4)" and not "base(2)(2)".
    EXPECT_EQ (collection.duplicatePreset (second), root.getChildFile ("base(4).mvprst"));
    EXPECT_EQ (second.loadFileAsString(), original.loadFileAsString());
    EXPECT_EQ (collection.getNumFiles(), 4);

    EXPECT_EQ (collection.duplicatePreset (root.getChildFile ("missing.mvprst")), juce::File());
}

TEST_F (PresetCollectionTest, RenamesOnlyToAFreeSiblingName)
{
    const auto pad = make ("Pad.mvprst");
    make ("Lead.mvprst");
    const auto leads = make ("Leads/Lead 1.mvprst").getParentDirectory();
    folder ("Basses");
    scan();

    EXPECT_EQ (collection.renamePreset (pad, "Pad"), juce::File());      // the target exists: itself
    EXPECT_EQ (collection.renamePreset (pad, "Lead"), juce::File());
    // A new name must stay a plain name within the same folder. A path would turn the rename into
    // a move out of the collection, and an empty name would leave just the extension.
    EXPECT_EQ (collection.renamePreset (pad, "../Escaped"), juce::File());
    EXPECT_EQ (collection.renamePreset (pad, ""), juce::File());
    EXPECT_TRUE (pad.existsAsFile());

    const auto renamed = collection.renamePreset (pad, "Warm Pad");
    // The caller gives the name without an extension, and the collection keeps the file's own.
    EXPECT_EQ (renamed, root.getChildFile ("Warm Pad.mvprst"));
    EXPECT_FALSE (pad.exists());
    EXPECT_TRUE (listedNames().contains ("Warm Pad.mvprst"));

    EXPECT_EQ (collection.renameFolder (leads, "Basses"), juce::File());
    const auto renamedFolder = collection.renameFolder (leads, "Solo");
    EXPECT_EQ (renamedFolder, root.getChildFile ("Solo"));
    // Renaming a folder changes the path of each file below it, so the list must show them under
    // the new name.
    EXPECT_TRUE (listedNames().contains ("Solo/Lead 1.mvprst"));
    EXPECT_EQ (collection.renameFolder (root, "Other"), juce::File());  // never the root
    EXPECT_TRUE (root.isDirectory());
}

TEST_F (PresetCollectionTest, RootCanNeitherMoveNorGoToTheTrash)
{
    folder ("Inner");
    scan();

    EXPECT_FALSE (collection.moveFolder (root, root.getChildFile ("Inner"), true));
    EXPECT_FALSE (collection.moveFolderToTrash (root, true));
    // The batch form gives no result to test here, so the refusal shows in the folders still being
    // on disk.
    collection.moveItemsToTrash ({ root });
    EXPECT_TRUE (root.isDirectory());
    EXPECT_TRUE (root.getChildFile ("Inner").isDirectory());
}

TEST_F (PresetCollectionTest, FolderMovesRefuseItselfItsParentAndTakenNames)
{
    // Two steps up lead from One.mvprst through Sub to A, the folder being moved.
    const auto a = make ("A/Sub/One.mvprst").getParentDirectory().getParentDirectory();
    const auto b = folder ("B");
    folder ("B/A");
    const auto c = folder ("C");
    scan();

    EXPECT_FALSE (collection.moveFolder (a, a, true));
    // A folder cannot move into its own subfolder, as the target would have to travel along with
    // it.
    EXPECT_FALSE (collection.moveFolder (a, a.getChildFile ("Sub"), true));
    EXPECT_FALSE (collection.moveFolder (a, root, true));        // already there
    EXPECT_FALSE (collection.moveFolder (a, b, true));           // B holds an A
    EXPECT_FALSE (collection.moveFolder (a, base, true));        // outside the collection
    EXPECT_TRUE (a.getChildFile ("Sub/One.mvprst").existsAsFile());

    EXPECT_TRUE (collection.moveFolder (a, c, true));
    EXPECT_EQ (listedNames(), juce::StringArray ({ "C/A/Sub/One.mvprst" }));
}

TEST_F (PresetCollectionTest, PresetMoveNeverReplacesAnExistingFile)
{
    const auto mine = make ("Pad.mvprst", presetText (0.1f));
    const auto theirs = make ("Shared/Pad.mvprst", presetText (0.9f));
    const auto other = make ("Lead.mvprst");
    scan();

    EXPECT_FALSE (collection.movePreset (mine, theirs.getParentDirectory(), true));
    // The texts differ in value, 0.1 against 0.9, so a file replaced by the other would show up
    // even though both still exist.
    EXPECT_EQ (mine.loadFileAsString(), presetText (0.1f));
    EXPECT_EQ (theirs.loadFileAsString(), presetText (0.9f));

    EXPECT_FALSE (collection.movePreset (other, root, true));    // already there
    EXPECT_TRUE (collection.movePreset (other, theirs.getParentDirectory(), true));
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Pad.mvprst", "Shared/Lead.mvprst", "Shared/Pad.mvprst" }));

    // The batch form goes through the same checks and ends on the disk's state.
    collection.moveItems ({ mine, root.getChildFile ("Shared/Lead.mvprst") }, root.getChildFile ("Shared"));
    EXPECT_TRUE (mine.existsAsFile());
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Pad.mvprst", "Shared/Lead.mvprst", "Shared/Pad.mvprst" }));
}

TEST_F (PresetCollectionTest, TrashKeepsItemsRestorable)
{
    const auto pad = make ("Pad.mvprst", presetText (0.2f));
    const auto leads = make ("Leads/Lead.mvprst").getParentDirectory();
    make ("Keep.mvprst");
    scan();

    const auto trash = DataFolders::getUserDataHome().getChildFile ("Trash");
    // Stops the test before anything is thrown away unless the trash lies below the test's data
    // folder, so a wrong setup cannot fill the user's own trash.
    ASSERT_TRUE (trash.isAChildOf (juce::File (juce::SystemStats::getEnvironmentVariable ("PLIX_DATA_DIR", {}))));

    EXPECT_TRUE (collection.movePresetToTrash (pad, true));
    EXPECT_FALSE (pad.exists());
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Keep.mvprst", "Leads/Lead.mvprst" }));

    // The wildcard leaves room for a trash that adds something to the name to keep it unique. The
    // info file is then looked up by the name actually found.
    const auto trashed = trash.getChildFile ("files").findChildFiles (juce::File::findFiles, false, "Pad*.mvprst");
    ASSERT_EQ (trashed.size(), 1);
    EXPECT_EQ (trashed[0].loadFileAsString(), presetText (0.2f));
    const auto info = trash.getChildFile ("info").getChildFile (trashed[0].getFileName() + ".trashinfo").loadFileAsString();
    // The info file must hold an absolute path, since that is what allows the item to be put back.
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=/"));
    EXPECT_TRUE (info.contains ("Pad.mvprst"));

    EXPECT_TRUE (collection.moveFolderToTrash (leads, true));
    EXPECT_FALSE (leads.exists());
    EXPECT_EQ (listedNames(), juce::StringArray ({ "Keep.mvprst" }));
    EXPECT_FALSE (collection.movePresetToTrash (root.getChildFile ("Missing.mvprst"), true));
}

TEST_F (PresetCollectionTest, ListenersHearOnceAfterABurstAndMayLeave)
{
    scan();
    // Runs the update left pending by the scan before a listener is added, otherwise it would be
    // counted as part of the burst.
    collection.handleUpdateNowIfNeeded();

    CountingListener first, second;
    // Removes itself from within the callback, which changes the list of listeners while it is
    // being walked. The others must still be called.
    struct Leaving : PresetCollection::Listener
    {
        PresetCollection& owner;
        int calls = 0;
        explicit Leaving (PresetCollection& c) : owner (c) {}
        void presetCollectionChanged (PresetCollection* c) override { ++calls; owner.removeListener (this); EXPECT_EQ (c, &owner); }
    } leaving (collection);

    collection.addListener (&first);
    // Adding a listener twice must not make it hear twice, and a null one must be ignored, or the
    // update would call through a null pointer.
    collection.addListener (&first);
    collection.addListener (nullptr);
    collection.addListener (&second);
    collection.addListener (&leaving);

    collection.createNewFolder (root);
    collection.createNewFolder (root);
    EXPECT_EQ (first.calls, 0);           // told later, on the message thread

    collection.handleUpdateNowIfNeeded();
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
    EXPECT_EQ (leaving.calls, 1);

    collection.rescan();
    collection.handleUpdateNowIfNeeded();
    EXPECT_EQ (first.calls, 2);
    EXPECT_EQ (leaving.calls, 1);
}

// A rescan asked on another thread must not free cached presets under the message thread.
TEST_F (PresetCollectionTest, RescanFromAWorkerThreadWaitsForTheMessageThread)
{
    const auto file = make ("Pad.mvprst");
    scan();
    collection.handleUpdateNowIfNeeded();

    CountingListener listener;
    collection.addListener (&listener);

    auto* cached = collection.getPresetForFile (file, &manager);
    ASSERT_NE (cached, nullptr);
    make ("Added by installer.mvprst");

    // Joined before the checks, so the rescan call has returned and nothing runs alongside them.
    // What remains is the work it left for the message thread.
    std::thread worker ([this] { collection.rescan(); });
    worker.join();

    EXPECT_EQ (collection.getPresetForFile (file, &manager), cached);   // still alive, still the same
    // The new file is on disk but not listed yet, which shows that the worker only asked for the
    // scan.
    EXPECT_EQ (collection.getNumFiles(), 1);

    // Runs the postponed rescan on the test's own thread. The list grows to two and the listener
    // is told once.
    collection.handleUpdateNowIfNeeded();
    EXPECT_EQ (collection.getNumFiles(), 2);
    EXPECT_EQ (listener.calls, 1);
}
