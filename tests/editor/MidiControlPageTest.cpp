/*
 * Drives the MIDI control page with mouse clicks and scripted file choices, and checks both what
 * the page shows and what the MidiControl behind it holds. The fixture builds the page on the
 * plugin's own control. A test then shows it at a height worked out from a number of rows and
 * fills the control directly, so the list has to follow changes it did not make itself. Messages
 * are pumped between a change and the check of the list. File commands take their path from
 * ScriptedBrowser, and their questions are answered through the page's file commands.
 */
#include "PageTestSupport.h"

#include "editor/pages/MidiControlComponent.h"

using namespace pagetest;

namespace
{
    class MidiControlPageTest : public PageFixture
    {
    protected:
        void SetUp() override
        {
            PageFixture::SetUp();
            page = std::make_unique<MidiControlComponent> (&control(), ".mvccmap", "*.mvccmap");
        }

        void TearDown() override
        {
            // The page was given a pointer to the control, so it goes before the base fixture
            // takes its own things down.
            page.reset();
            PageFixture::TearDown();
        }

        MidiControl& control() { return plugin.getMidiControl(); }
        MidiControlComponent::ListComponent& list() { return page->getList(); }

        // Entry index, controller number and parameter index are all the same number here, which
        // lets the tests use one for another. The messages are pumped once, after the whole batch.
        void assign (int count)
        {
            for (int i = 0; i < count; ++i)
                control().assign (i, parameter (i), true);

            GuiTest::pumpMessages();
        }

        /** The list's height that gives it exactly rows rows (header 19, rows 20, gap 6, bar 13). */
        static int pageHeightFor (int rows) { return 6 + 13 + 19 + 20 * rows + 6 + 20; }

        // Indexes run down a column and then on to the next: with ten rows, 12 is column 1, row 2.
        // An index past the last entry is allowed too, as the cell's place follows from the index
        // alone.
        void clickCell (int index)
        {
            mouse.clickAt (list(), list().getCellBounds (index).getCentre());
        }

        std::unique_ptr<MidiControlComponent> page;
    };
}

TEST_F (MidiControlPageTest, AnEmptyTableShowsThreeEmptyColumnsWithEverythingButLoadAndSaveDisabled)
{
    PLIX_REQUIRE_DISPLAY();
    // Ten rows give a height of 264: 64 for the fixed parts and 200 for the rows.
    show (*page, 600, pageHeightFor (10));

    EXPECT_EQ (list().getRowsPerColumn(), 10);
    EXPECT_EQ (list().getNumColumns(), 3);
    EXPECT_FALSE (page->getClearButton().isEnabled());
    EXPECT_FALSE (page->getDeleteButton().isEnabled());
    EXPECT_FALSE (list().getScrollBar().isEnabled());
    EXPECT_TRUE (page->getLoadButton().isEnabled());

    // Three CC columns in their grey across the body, and the scroll bar below the table.
    const auto image = GuiTest::render (list());
    // Half-way down the first row: past the header of 19, then 10 into a row of 20.
    const int y = list().getFrame().getY() + 19 + 10;
    const juce::Colour ccBody (0xFFBFBFBF);
    int ccColumns = 0;

    // Counts left edges, where a grey pixel follows one of another colour, so a column counts once
    // however wide it is. It starts at 1 because each pixel is compared with the one before it.
    for (int x = 1; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y) == ccBody && image.getPixelAt (x - 1, y) != ccBody)
            ++ccColumns;

    EXPECT_EQ (ccColumns, 3);
    EXPECT_EQ (list().getScrollBar().getHeight(), 13);
    EXPECT_GT (list().getScrollBar().getY(), list().getFrame().getBottom());
    editortest::writeRender (GuiTest::render (*page), "page-midi-control-empty.png");
}

TEST_F (MidiControlPageTest, ThirtyFiveEntriesInTenRowsScrollToTheSelectedColumnAndBack)
{
    PLIX_REQUIRE_DISPLAY();
    show (*page, 600, pageHeightFor (10));
    assign (35);

    ASSERT_EQ (list().getNumEntries(), 35);
    // 35 entries at ten a column fill three columns and half of a fourth, one more than fits, so
    // the scroll bar comes into use.
    EXPECT_EQ (list().getNumColumns(), 4);
    EXPECT_TRUE (list().getScrollBar().isEnabled());
    EXPECT_TRUE (page->getClearButton().isEnabled());
    EXPECT_EQ (list().getEntry (34).controller, 34);
    // Parameter names count from 1, while the entries count from 0.
    EXPECT_EQ (list().getEntry (34).parameterName, "Param 35");

    // Entry 34 lies in column 3 (34 / 10). Moving the table left by one column brings columns 1 to
    // 3 into view.
    list().select (34);
    GuiTest::pumpMessages();
    EXPECT_EQ (list().getScrollOffset(), -list().getColumnWidth());   // column 3 is the right-most visible one
    EXPECT_TRUE (page->getDeleteButton().isEnabled());

    list().select (0);
    GuiTest::pumpMessages();
    EXPECT_EQ (list().getScrollOffset(), 0);

    editortest::writeRender (GuiTest::render (*page), "page-midi-control-35.png");
}

TEST_F (MidiControlPageTest, ClicksSelectEntriesAndAPlacePastTheLastSelectsNothingThatCanBeDeleted)
{
    PLIX_REQUIRE_DISPLAY();
    show (*page, 600, pageHeightFor (10));
    assign (15);

    // Fifteen entries fill column 0 and half of column 1, so this cell holds a real entry.
    clickCell (12);
    EXPECT_EQ (list().getSelectedIndex(), 12);
    EXPECT_EQ (list().getSelectedController(), 12);
    EXPECT_TRUE (page->getDeleteButton().isEnabled());

    // Column 1 row 7 is past the last entry (index 17 of 15).
    clickCell (17);
    // The row is still marked as selected. It is the controller of -1 that tells there is nothing
    // to delete.
    EXPECT_EQ (list().getSelectedIndex(), 17);
    EXPECT_EQ (list().getSelectedController(), -1);
    EXPECT_FALSE (page->getDeleteButton().isEnabled());

    // "Delete Assign" on a real entry removes it; the rebuilt list has no selection.
    clickCell (3);
    GuiTest::click (page->getDeleteButton());
    GuiTest::pumpMessages();
    EXPECT_EQ (control().getParameterOfController (3), nullptr);
    EXPECT_EQ (list().getNumEntries(), 14);
    EXPECT_EQ (list().getSelectedIndex(), -1);
    EXPECT_FALSE (page->getDeleteButton().isEnabled());
}

TEST_F (MidiControlPageTest, ClearAllActsOnlyOnYes)
{
    PLIX_REQUIRE_DISPLAY();
    show (*page, 600, pageHeightFor (10));
    assign (5);

    GuiTest::click (page->getClearButton());
    // The answer "No" must leave all five assignments, so the click alone clears nothing.
    editortest::answer (page->getFileCommands().getQuestion(), Qir::AlertWindow::no);
    GuiTest::pumpMessages();
    EXPECT_EQ (control().getAssignedCount(), 5);

    GuiTest::click (page->getClearButton());
    // The text is read while the second question is still open, before it is answered.
    EXPECT_EQ (page->getFileCommands().getQuestion()->getMessageLabel().getText(),
               "Do you really want to clear all assignations?");
    editortest::answer (page->getFileCommands().getQuestion(), Qir::AlertWindow::yes);
    GuiTest::pumpMessages();
    EXPECT_EQ (control().getAssignedCount(), 0);
    EXPECT_EQ (list().getNumEntries(), 0);
    EXPECT_FALSE (page->getClearButton().isEnabled());
}

TEST_F (MidiControlPageTest, SavingPutsTheMapExtensionInPlaceAndAsksBeforeReplacingThatFile)
{
    PLIX_REQUIRE_DISPLAY();
    show (*page, 600, pageHeightFor (10));
    assign (3);

    const auto typed = folder.getChildFile ("Live.txt");
    const auto saved = folder.getChildFile ("Live.mvccmap");

    // The answer is queued before the click, since the browser is asked for a file during it.
    ScriptedBrowser::answers().add (typed);
    GuiTest::click (page->getSaveButton());
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (typed.exists());
    EXPECT_EQ (ScriptedBrowser::log().getLast().title, "Save Midi Control file as");
    EXPECT_EQ (ScriptedBrowser::log().getLast().patterns, "*.mvccmap");

    // The file of the final name exists now: "No" keeps it as it is, "Yes" replaces it.
    saved.replaceWithText ("mine");
    ScriptedBrowser::answers().add (typed);
    GuiTest::click (page->getSaveButton());
    editortest::answer (page->getFileCommands().getQuestion(), Qir::AlertWindow::no);
    EXPECT_EQ (saved.loadFileAsString(), "mine");

    ScriptedBrowser::answers().add (typed);
    GuiTest::click (page->getSaveButton());
    editortest::answer (page->getFileCommands().getQuestion(), Qir::AlertWindow::yes);
    // The map's tag in the file shows that "mine" was really overwritten.
    EXPECT_TRUE (saved.loadFileAsString().contains ("MidiControlMap"));

    // Loading it back after clearing restores the three assignments.
    control().clear (true);
    ScriptedBrowser::answers().add (saved);
    GuiTest::click (page->getLoadButton());
    GuiTest::pumpMessages();
    EXPECT_EQ (list().getNumEntries(), 3);
}

TEST_F (MidiControlPageTest, InLearnModeAClickSelectsTheControllerForLearning)
{
    PLIX_REQUIRE_DISPLAY();
    show (*page, 600, pageHeightFor (10));
    assign (4);

    // The same click is made with learn off first, to show that a selected row alone does not
    // choose a controller for learning.
    clickCell (2);
    EXPECT_EQ (control().getSelectedController(), -1);   // learn off: only the row

    control().setLearnMode (true);
    EXPECT_EQ (list().getSelectedIndex(), -1);           // switching learn clears the selection

    clickCell (1);
    GuiTest::pumpMessages();
    EXPECT_EQ (control().getSelectedController(), 1);
    EXPECT_EQ (control().getSelectedParameter(), parameter (1));
    EXPECT_EQ (list().getSelectedIndex(), 1);
    control().setLearnMode (false);
}

TEST_F (MidiControlPageTest, TheDefaultMapBoxSetsTheLoadAtStartFlagAndKeepsTheFile)
{
    PLIX_REQUIRE_DISPLAY();
    const auto map = folder.getChildFile ("Start.mvccmap");
    control().setUserMapFile (map.getFullPathName());
    control().setLoadAtStart (true);
    // The page from SetUp was built before the map file and the flag were set, so a new one is
    // made to start from them. It must be in place before show.
    page = std::make_unique<MidiControlComponent> (&control(), ".mvccmap", "*.mvccmap");
    show (*page, 600, pageHeightFor (10));

    auto& box = page->getDefaultMapBox();
    EXPECT_TRUE (box.isChecked());
    EXPECT_EQ (box.getFile(), map);

    GuiTest::click (box.getCheckBox());
    EXPECT_FALSE (control().getLoadAtStart());
    // Unticking the box clears only the flag; the path stays, so ticking it again needs no new
    // choice of file.
    EXPECT_EQ (control().getUserMapFile(), map.getFullPathName());
    EXPECT_FALSE (box.getPathComponent().isEnabled());
}

TEST_F (MidiControlPageTest, AListTooShortForARowStillHasOneAndNeverDividesByZero)
{
    PLIX_REQUIRE_DISPLAY();
    // Even one row would need a height of 84, so 40 leaves no room for any.
    show (*page, 300, 40);
    assign (5);

    EXPECT_EQ (list().getRowsPerColumn(), 1);
    // With one row a column, each of the five entries takes a column of its own.
    EXPECT_EQ (list().getNumColumns(), 5);
    list().select (4);
    // A click on the lowest pixel row, where the list is too short for a whole cell, must also be
    // survived.
    mouse.clickAt (list(), { 5, list().getHeight() - 1 });
    GuiTest::render (*page);

    // With no size at all the page must still draw, and the row count must stay at least 1, as
    // entries are divided by it.
    page->setSize (0, 0);
    GuiTest::render (*page);
    EXPECT_GE (list().getRowsPerColumn(), 1);
}

TEST_F (MidiControlPageTest, ARefusedMapFileIsNamedInAnAlertAndTheTableStaysAsItWas)
{
    PLIX_REQUIRE_DISPLAY();
    show (*page, 600, pageHeightFor (10));
    // The control's map name is what a loaded file's name is compared with. The first case below
    // has the right name but breaks off inside a tag, and the second is well-formed but has
    // another name, so each is refused for one reason only.
    control().setMapName ("BasePlugin");
    assign (3);

    const struct { const char* content; const char* why; } cases[] = {
        { "<MidiControlMap name=\"BasePlugin\"><assign CC=", "'Damaged.mvccmap' could not be read: not a readable XML document." },
        { "<MidiControlMap name=\"Another Synth\"/>",       "'Damaged.mvccmap' is not a MIDI control map of BasePlugin." },
    };

    for (const auto& c : cases)
    {
        const auto damaged = folder.getChildFile ("Damaged.mvccmap");
        damaged.replaceWithText (c.content);
        ScriptedBrowser::answers().add (damaged);
        GuiTest::click (page->getLoadButton());

        auto* alert = dynamic_cast<Qir::AlertWindow*> (page->getFileCommands().getQuestion());
        ASSERT_NE (alert, nullptr);
        EXPECT_TRUE (alert->isVisible());
        EXPECT_EQ (alert->getMessageLabel().getText(), c.why);
        // The three assignments made before the load are still there, so a refused file does not
        // clear the table first.
        EXPECT_EQ (control().getAssignedCount(), 3);
        // The alert is closed before the next case, which looks for a question of its own.
        editortest::answer (alert, Qir::AlertWindow::ok);
    }
}
