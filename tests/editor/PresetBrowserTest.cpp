/*
 * Drives a preset browser in a real window through clicks, drags and dialog answers, then checks
 * the columns shown, the buttons, the files on disk and the trash. A test puts its presets and
 * folders on disk, calls open(), acts, and usually calls pump() so the browser can catch up before
 * the result is read. The columns are compared through chain(): "/" is the root, a plain name is a
 * folder column and a name in brackets is the info column of a preset. Where content matters,
 * whole files are compared with text read before the action.
 */
#include "PresetBrowserTestSupport.h"

#include <thread>

using namespace browsertest;
using Qir::AlertWindow;

namespace
{
    // The browser is not opened here, because each test must first create the files that its
    // window is to show.
    class PresetBrowserTest : public ::testing::Test, public BrowserFixture
    {
    protected:
        void SetUp() override
        {
            // A skip in SetUp() also keeps the test body from running, so the bodies may call
            // open() without checking for a display themselves.
            if (! GuiTest::hasDisplay())
                GTEST_SKIP() << "No X display: the browser needs a real window";
        }
    };
}

TEST_F (PresetBrowserTest, ShowsAPathAndFallsBackToItsNearestExistingAncestor)
{
    const auto a = makePreset ("Pads/Warm/a");
    makePreset ("b");
    open();
    EXPECT_EQ (chain(), juce::StringArray ({ "/" }));
    EXPECT_EQ (window->getTitle(), "Reverb");

    window->showPath (a);
    pump();
    EXPECT_EQ (chain(), juce::StringArray ({ "/", "Pads", "Warm", "[a]" }));
    // The title carries the preset's name only while a preset is shown; with a folder at the end
    // of the chain it is the bare "Reverb" again.
    EXPECT_EQ (window->getTitle(), "Reverb - a");
    // Each column marks the row that leads on: Pads in the root, a in Warm.
    EXPECT_EQ (column (0).getListBox().getSelectedRows().size(), 1);
    EXPECT_TRUE (column (0).getListBox().isRowSelected (rowOf (column (0), "Pads")));
    EXPECT_TRUE (column (2).getListBox().isRowSelected (rowOf (column (2), "a")));

    // The folder vanishes behind the browser's back: its parent is shown.
    ASSERT_TRUE (root.getChildFile ("Pads/Warm").deleteRecursively());
    // The folder was deleted directly on disk and not through the collection, so a rescan is
    // requested before the columns are checked.
    collection->rescan();
    pump();
    // Warm took a with it, so the last two of the four columns go and Pads, the nearest folder
    // that still exists, ends the chain.
    EXPECT_EQ (chain(), juce::StringArray ({ "/", "Pads" }));
    EXPECT_EQ (window->getTitle(), "Reverb");

    // A path outside the root changes nothing; the empty path shows the root alone.
    window->showPath (juce::File::getSpecialLocation (juce::File::tempDirectory));
    pump();
    EXPECT_EQ (chain(), juce::StringArray ({ "/", "Pads" }));
    window->showPath ({});
    pump();
    EXPECT_EQ (chain(), juce::StringArray ({ "/" }));
}

TEST_F (PresetBrowserTest, AFolderColumnWhoseFolderIsGoneIsEmptyAndSelectsNothing)
{
    makePreset ("Pads/a");
    open();
    // This column is built by hand for a folder that was never created, so it is tested apart from
    // the browser's own chain.
    Column gone (browser(), root.getChildFile ("Nowhere"));
    EXPECT_EQ (gone.getNumItems(), 0);
    // Row 0 is already out of range in an empty column; asking for it must give an empty text and
    // a null image.
    EXPECT_TRUE (gone.getItemText (0).isEmpty());
    EXPECT_TRUE (gone.getItemImage (0, false).isNull());
    EXPECT_TRUE (gone.getFilesOfRows (juce::SparseSet<int>()).isEmpty());
    gone.refresh();
    EXPECT_EQ (gone.getListBox().getNumSelectedRows(), 0);
}

TEST_F (PresetBrowserTest, ToolButtonsFollowTheSelectionAndCopyDuplicatesOnePreset)
{
    const auto a = makePreset ("a");
    makePreset ("b");
    folder ("Pads");
    open();

    // Root alone, nothing selected.
    EXPECT_TRUE (window->getNewFolderButton().isEnabled());
    EXPECT_FALSE (window->getCopyButton().isEnabled());
    EXPECT_FALSE (window->getDeleteButton().isEnabled());

    // A preset can be copied and deleted, while a folder can only be deleted.
    struct Case { const char* choose; bool copy, del; };
    for (const auto& c : { Case { "a", true, true }, Case { "Pads", false, true } })
    {
        clickRow (column (0), c.choose);
        EXPECT_EQ (window->getCopyButton().isEnabled(), c.copy) << c.choose;
        EXPECT_EQ (window->getDeleteButton().isEnabled(), c.del) << c.choose;
    }

    // Two presets selected: no copy.
    clickRow (column (0), "a");
    juce::SparseSet<int> two;
    // The end of a juce::Range is exclusive, hence the + 1: with a in row 1 and b in row 2 the
    // range is [1, 3). This selects exactly two presets only if their rows are adjacent.
    two.addRange ({ rowOf (column (0), "a"), rowOf (column (0), "b") + 1 });
    column (0).getListBox().setSelectedRows (two, juce::dontSendNotification);
    // The selection was set without a notification, so the browser has to be refreshed explicitly
    // before the buttons are read.
    browser().refreshAllColumns();
    EXPECT_FALSE (window->getCopyButton().isEnabled());
    EXPECT_TRUE (window->getDeleteButton().isEnabled());

    clickRow (column (0), "a");
    ASSERT_TRUE (window->getCopyButton().isEnabled());
    clickOn (window->getCopyButton());
    pump();
    // The copy lies beside its source, with "(2)" put between the name and the extension.
    const auto copy = root.getChildFile ("a(2)" + collection->getExtension());
    EXPECT_TRUE (copy.existsAsFile());
    EXPECT_EQ (copy.loadFileAsString(), a.loadFileAsString());

    clickOn (window->getNewFolderButton());
    pump();
    EXPECT_TRUE (root.getChildFile ("New folder").isDirectory());
}

TEST_F (PresetBrowserTest, DeleteAsksThenTrashesAndShowsTheParentOfTheFirstItem)
{
    const auto a = makePreset ("Pads/a"), b = makePreset ("Pads/b");
    const auto bytesA = a.loadFileAsString();
    open();
    window->showPath (a);
    pump();
    ASSERT_EQ (chain(), juce::StringArray ({ "/", "Pads", "[a]" }));

    clickOn (window->getDeleteButton());
    pump();
    auto* question = browser().getDeleteAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getTitle(), "Reverb");
    EXPECT_EQ (question->getMessageLabel().getText(), "Do you really want to delete selected items?");

    // Cancelling must leave the file alone. The next click then raises a new question, which is
    // fetched again because the old pointer belongs to the answered one.
    answer (question, AlertWindow::cancel);
    EXPECT_TRUE (a.existsAsFile());

    clickOn (window->getDeleteButton());
    pump();
    answer (browser().getDeleteAlert(), AlertWindow::yes);
    pump();
    EXPECT_FALSE (a.exists());
    EXPECT_TRUE (b.existsAsFile());
    EXPECT_EQ (trashFolder().getChildFile (a.getFileName()).loadFileAsString(), bytesA);
    // The browser goes back to the folder of the deleted preset and does not move on to b, though
    // b is still there.
    EXPECT_EQ (chain(), juce::StringArray ({ "/", "Pads" }));
}

TEST_F (PresetBrowserTest, MovingAFolderIntoItselfAsksThenRefusesAndMovesNothing)
{
    makePreset ("Pads/Warm/a");
    open();
    clickRow (column (0), "Pads");
    ASSERT_EQ (chain(), juce::StringArray ({ "/", "Pads" }));

    // Pads dropped onto its own sub-folder Warm.
    drag (0, "Pads", 1, "Warm");
    // The move is confirmed first and checked afterwards: the refusal appears only once this
    // question has been answered with yes.
    auto* question = browser().getMoveAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getMessageLabel().getText(), "Do you really want to move selected items?");
    answer (question, AlertWindow::yes);

    auto* refusal = browser().getErrorAlert();
    ASSERT_NE (refusal, nullptr);
    EXPECT_EQ (refusal->getMessageLabel().getText(), "You can not move directory to itself or to its subdirectory.");
    answer (refusal, AlertWindow::ok);
    EXPECT_TRUE (root.getChildFile ("Pads/Warm/a" + collection->getExtension()).existsAsFile());
    // The three entries are Pads, Pads/Warm and the preset, so no partial copy or extra folder was
    // left behind.
    EXPECT_EQ (root.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 3);
}

// A drop that would change nothing ends silently, unlike a drop into a sub-folder, which asks and
// then refuses.
TEST_F (PresetBrowserTest, DroppingBackWhereItCameFromAsksNothing)
{
    makePreset ("a");
    folder ("Pads");
    open();
    drag (0, "a", 0, "");         // a onto the empty space of its own folder's column
    EXPECT_EQ (browser().getMoveAlert(), nullptr);
    drag (0, "Pads", 0, "Pads");  // a folder onto itself
    EXPECT_EQ (browser().getMoveAlert(), nullptr);
}

TEST_F (PresetBrowserTest, TheCurrentPresetFollowsAMoveOfItsFolder)
{
    const auto a = makePreset ("Pads/Warm/a");
    folder ("Other");
    open();
    ASSERT_TRUE (plugin->loadPreset (collection, a));

    drag (0, "Pads", 0, "Other");
    answer (browser().getMoveAlert(), AlertWindow::yes);
    pump();

    // The dragged folder keeps its own name below the target, so Pads/Warm/a becomes
    // Other/Pads/Warm/a.
    const auto moved = root.getChildFile ("Other/Pads/Warm/a" + collection->getExtension());
    EXPECT_TRUE (moved.existsAsFile());
    EXPECT_FALSE (a.exists());
    EXPECT_EQ (plugin->getCurrentPresetPath (collection), moved);
    // The browser shows the folder that received the drop, not the preset, even though the current
    // preset's path has followed the move.
    EXPECT_EQ (chain(), juce::StringArray ({ "/", "Other" }));
}

TEST_F (PresetBrowserTest, AMoveReplacesAPresetOnlyWhenTheUserAnswersReplace)
{
    const auto mine = makePreset ("a"), theirs = makePreset ("Pads/a");
    folder ("Pads/Sub");   // a folder first, so the drop target row is stable
    const auto bytesMine = mine.loadFileAsString(), bytesTheirs = theirs.loadFileAsString();
    open();

    struct Case { int answer; bool replaced; };
    // Cancel has to come first: after a replace, a is gone from the root and there would be
    // nothing left to drag.
    for (const auto& c : { Case { AlertWindow::cancel, false }, Case { AlertWindow::replace, true } })
    {
        drag (0, "a", 0, "Pads");
        answer (browser().getMoveAlert(), AlertWindow::yes);
        auto* replace = browser().getReplaceAlert();
        ASSERT_NE (replace, nullptr);
        EXPECT_EQ (replace->getMessageLabel().getText(),
                   "Destination directory already contains some of moved presets.\nDo you want to replace them?");
        answer (replace, c.answer);
        pump();

        EXPECT_EQ (theirs.loadFileAsString(), c.replaced ? bytesMine : bytesTheirs);
        EXPECT_EQ (mine.existsAsFile(), ! c.replaced);
    }

    // The replaced preset is in the trash, whole.
    EXPECT_EQ (trashFolder().getChildFile (theirs.getFileName()).loadFileAsString(), bytesTheirs);
}

TEST_F (PresetBrowserTest, RenamesStayLegalAndInPlaceAndARefusedOneKeepsTheOldItem)
{
    const auto a = makePreset ("Pads/a");
    makePreset ("Pads/taken");
    open();
    clickRow (column (0), "Pads");
    const auto ext = collection->getExtension();

    struct Case { const char* typed; const char* expected; };
    // Only the last case renames the file, and it must stay last because every round looks for a
    // row named a. There the slashes are dropped and the dots stay: three times ".." gives six
    // dots, followed by "escape".
    for (const auto& c : { Case { "taken", "a" },            // refused: the name exists
                           Case { "..", "a" },               // refused: not a name
                           Case { "   ", "a" },
                           Case { "../../../escape", "......escape" } })
    {
        window->showPath (root.getChildFile ("Pads/a" + ext).existsAsFile() ? root.getChildFile ("Pads/a" + ext) : juce::File());
        pump();
        auto& pads = column (1);
        pads.renameItem (rowOf (pads, "a"), c.typed);
        pump();

        const auto expected = root.getChildFile ("Pads").getChildFile (juce::String (c.expected) + ext);
        EXPECT_TRUE (expected.existsAsFile()) << c.typed;
        juce::StringArray expectedChain ({ "/", "Pads" });
        expectedChain.add ("[" + juce::String (c.expected) + "]");
        EXPECT_EQ (chain(), expectedChain) << c.typed;
        EXPECT_TRUE (column (1).getListBox().isRowSelected (rowOf (column (1), c.expected))) << c.typed;
    }

    // Nothing ever left the folder.
    EXPECT_EQ (root.getChildFile ("Pads").getNumberOfChildFiles (juce::File::findFiles), 2);
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles), 0);
    // The test never calls loadPreset() itself, yet the plug-in's current path must name the
    // renamed file.
    EXPECT_EQ (plugin->getCurrentPresetPath (collection).getFileName(), "......escape" + ext);
    juce::ignoreUnused (a);

    // A folder rename through the collection, the browser following it.
    auto& rootColumn = column (0);
    // The trailing slash is dropped as in the preset names, so the folder becomes "Strings".
    rootColumn.renameItem (rowOf (rootColumn, "Pads"), "Strings/");
    pump();
    EXPECT_TRUE (root.getChildFile ("Strings").isDirectory());
    EXPECT_EQ (chain(), juce::StringArray ({ "/", "Strings" }));
}

TEST_F (PresetBrowserTest, ViewingNeverWritesAndOnlyAClickOnTheStarsDoes)
{
    const auto rated = makePreset ("rated", 5), unrated = root.getChildFile ("unrated" + collection->getExtension());
    // A sparse file: loading fills the other values from the template, the file keeps its own.
    ASSERT_TRUE (unrated.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Preset name=\"unrated\" version=\"1.0\">"
                                          "<param name=\"FX 1 Decay\" value=\"0.25\"/></Preset>\n"));
    // The contents are read before the window opens, so a write caused by opening or by viewing
    // would show up in the comparison below.
    const auto bytesRated = rated.loadFileAsString(), bytesUnrated = unrated.loadFileAsString();
    open();

    // The second pass shows the rated preset again after the unrated one, so a rating carried over
    // from one info column to the next would be noticed in both directions.
    for (int pass = 0; pass < 2; ++pass)
    {
        window->showPath (rated);
        pump();
        auto* info = dynamic_cast<Info*> (browser().getLastColumn());
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (info->getRating().getRating(), 5);
        EXPECT_EQ (info->getNameLabel().getText(), "rated");
        EXPECT_EQ (info->getAuthorLabel().getText(), "Author of rated");

        window->showPath (unrated);
        pump();
        info = dynamic_cast<Info*> (browser().getLastColumn());
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (info->getRating().getRating(), 3);   // a new column's own value
    }

    EXPECT_EQ (rated.loadFileAsString(), bytesRated);
    EXPECT_EQ (unrated.loadFileAsString(), bytesUnrated);

    // The user loads the preset and clicks the second star: the rating is written, nothing else.
    ASSERT_TRUE (plugin->loadPreset (collection, unrated));
    pump();
    auto* info = dynamic_cast<Info*> (browser().getLastColumn());
    ASSERT_NE (info, nullptr);
    auto& stars = info->getRating();
    // The middle of the second star is one whole star plus half a star from the left: with a
    // starSize of 16, x would be 24, inside the second star's 16 to 31.
    const juce::Point<int> second (RatingComponent::starSize + RatingComponent::starSize / 2, stars.getHeight() / 2);
    // Move, press and release at the same point make up one click; the last argument says whether
    // the button is down.
    mouseAt (stars, second, false);
    mouseAt (stars, second, true);
    mouseAt (stars, second, false);
    pump();
    EXPECT_EQ (stars.getRating(), 2);
    FilePreset reread (unrated);
    ASSERT_TRUE (reread.loadFromOwnFile (&plugin->getParameterManager()));
    EXPECT_EQ (reread.getRating(), 2);
    // Only the "FX 1 Decay" value is in the file. A higher count would mean that saving the rating
    // had also written the values filled in from the template.
    EXPECT_EQ (reread.getNumValues(), 1);
}

TEST_F (PresetBrowserTest, RestoreDefaultLoadsTheTemplateAndShowsTheCurrentFolder)
{
    const auto a = makePreset ("Pads/a");
    open();
    ASSERT_TRUE (plugin->loadPreset (collection, a));
    pump();
    ASSERT_EQ (chain(), juce::StringArray ({ "/", "Pads", "[a]" }));

    clickOn (window->getRestoreDefaultButton());
    pump();
    EXPECT_TRUE (plugin->isInitialPreset (collection));
    // The template belongs to no file in the folder, so the info column goes while the folder of
    // the preset loaded before stays open.
    EXPECT_EQ (chain(), juce::StringArray ({ "/", "Pads" }));

    clickOn (window->getOkButton());
    EXPECT_FALSE (window->isVisible());
}

TEST_F (PresetBrowserTest, CallbacksFromAnotherThreadNeverWaitForTheMessageThread)
{
    const auto a = makePreset ("Pads/a");
    open();
    ASSERT_TRUE (plugin->loadPreset (collection, a));
    // The browser is sent back to the root so that the final check can pass only if the worker's
    // calls brought it to the current preset.
    window->showPath ({});
    pump();
    ASSERT_EQ (chain(), juce::StringArray ({ "/" }));

    // The message thread joins the worker, as the installer's wait does: a
    // callback that locked the message manager would never return.
    std::thread worker ([this]
    {
        window->currentPresetChanged (collection);
        window->presetCollectionChanged (collection);
        collection->rescan();
    });
    // No messages are handled while this thread waits here, so the browser's columns are checked
    // only after the pump that follows.
    worker.join();

    pump (100);
    EXPECT_EQ (chain(), juce::StringArray ({ "/", "Pads", "[a]" }));
}
