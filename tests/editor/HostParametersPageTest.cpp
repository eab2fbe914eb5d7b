/*
 * Drives the page that maps 128 host slots to plugin parameters, and checks each edit on both
 * sides: the text in the combo box and the assignment in the plugin. The tests lay the page out,
 * give it a parameter menu where they need one, act through boxes and buttons, and pump messages
 * before reading results that may arrive later. File dialogs are replaced by a scripted browser
 * whose answer must be queued before the click that opens it. Slots count from 0 in code and from
 * 1 in names, and -1 stands for an empty slot.
 */
#include "PageTestSupport.h"

#include "editor/pages/HostParametersComponent.h"

using namespace pagetest;

namespace
{
    class HostParametersPageTest : public PageFixture
    {
    protected:
        void SetUp() override
        {
            // The base goes first here and last in TearDown, so the page never outlives the
            // fixture state that its plugin pointer refers to.
            PageFixture::SetUp();
            page = std::make_unique<HostParametersComponent> (&plugin);
            page->setFileType (".mvhpmap", "*.mvhpmap");
        }

        void TearDown() override
        {
            page.reset();
            PageFixture::TearDown();
        }

        // Fetched through the page at each call, because a test may replace the page and a stored
        // reference would then dangle.
        HostParametersComponent::ListComponent& list() { return page->getList(); }

        PopupMenuEx makeMenu()
        {
            PopupMenuEx menu;
            // The id -1 equals the value the plugin reports for an empty slot. It takes row 0, so
            // parameter i sits in row i + 1.
            menu.addItem (-1, "- none -");

            for (int i = 0; i < 10; ++i)
                menu.addItem (firstIndex + i, parameter (i)->getName());

            return menu;
        }

        std::unique_ptr<HostParametersComponent> page;
    };
}

TEST_F (HostParametersPageTest, RowsPerColumnGiveTheColumnsAndTheLastColumnEndsInPlainBody)
{
    PLIX_REQUIRE_DISPLAY();
    show (*page, 700, 320);

    struct Case { int rows, columns, rowsUsed; };
    // The columns are 128 divided by the rows, rounded up: 12.8 gives 13 and 6.4 gives 7. Zero
    // rows is raised to one, which gives 128 columns.
    for (const auto& c : { Case { 10, 13, 10 }, Case { 20, 7, 20 }, Case { 0, 128, 1 } })
    {
        SCOPED_TRACE (c.rows);
        page->setRowsPerColumn (c.rows);
        EXPECT_EQ (list().getRowsPerColumn(), c.rowsUsed);
        EXPECT_EQ (list().getNumColumns(), c.columns);

        // The last column holds slot 128, and with 10 or 20 rows slots 121 to 128 (one row: slot 128 alone).
        const int lastColumnX = (int) ((float) (c.columns - 1) * list().getColumnWidth());
        // Strictly greater, since the number column lies to the left of the box within its column.
        EXPECT_GT (list().getComboBox (127)->getX(), lastColumnX);
        // Index 120 is in the last column for 10 rows (120 / 10 = 12) and for 20 rows (120 / 20 =
        // 6), but with one row it is in column 120 of 0 to 127.
        EXPECT_EQ (list().getComboBox (120)->getX() > lastColumnX, c.rows > 0);
        EXPECT_NEAR (list().getWidth(), c.columns * list().getColumnWidth(), 1.0f);
    }

    page->setRowsPerColumn (10);
    // The view shows three whole columns, with the fractional column width rounded to the nearest
    // pixel after multiplying.
    EXPECT_EQ (page->getViewport().getViewWidth(), (int) (list().getColumnWidth() * 3 + 0.5f));

    // The last column's rows 9 and 10 (slots 129, 130 do not exist) are body colour, number column included.
    const auto image = GuiTest::render (list());
    // The middle of the number column in column index 12, the thirteenth and last.
    const int x = (int) (12 * list().getColumnWidth()) + list().getNumberWidth() / 2;
    // Rows start at y = 20 and are 22 high, so row index 9 is sampled at y = 228.
    EXPECT_EQ (image.getPixelAt (x, 20 + 22 * 9 + 10), juce::Colour (0xFFE3E3E3));
    // Row index 7 is slot 128 (12 * 10 + 7 = 127 from zero) and still has the number colour. Two
    // heights are tried because a digit may cover one of them.
    EXPECT_EQ (image.getPixelAt (x, 20 + 22 * 7 + 10).getARGB() == 0xFFBFBFBF
                   || image.getPixelAt (x, 20 + 22 * 7 + 3).getARGB() == 0xFFBFBFBF, true);

    // Asks for a position beyond the end; the viewport limits it, which brings the last columns
    // into view.
    page->getViewport().setViewPosition (list().getWidth(), 0);
    editortest::writeRender (GuiTest::render (*page), "page-host-parameters-last-columns.png");
}

TEST_F (HostParametersPageTest, WithoutAMenuEveryBoxShowsDashesAndWithOneTheMapIsShownAndEdited)
{
    PLIX_REQUIRE_DISPLAY();
    show (*page, 700, 320);

    for (int i = 0; i < list().getNumSlots(); ++i)
        ASSERT_EQ (list().getComboBox (i)->getText(), "---") << i;

    EXPECT_EQ (list().getComboBox (127)->getName(), "HPComboBox128");

    // Assigned before the menu is set, so the box has to pick up an existing assignment when the
    // menu arrives.
    plugin.assignHostParameter (4, firstIndex + 2, true);
    page->setParameterMenu (makeMenu());
    GuiTest::pumpMessages();
    EXPECT_EQ (list().getComboBox (4)->getText(), "Param 3");
    EXPECT_EQ (list().getComboBox (0)->getText(), "- none -");

    // Choosing the parameter of slot 5 for slot 9 (third parameter: row 3 of the menu) moves it there.
    auto& box = *list().getComboBox (8);
    mouse.clickAt (box, box.getLocalBounds().getCentre());
    auto& menu = list().getParameterMenu();
    // The popup layer and its window are used next, so a menu that did not open must end the test
    // here.
    ASSERT_TRUE (menu.isOpen());
    auto& window = *menu.getPopupLayer()->getWindow (0);
    // Row 3 counts from zero with "- none -" as row 0, so the click, 9 pixels into the row, hits
    // the third parameter.
    mouse.clickAt (window, { window.getWidth() / 2, 9 + PopupMenuEx::rowHeight * 3 });
    GuiTest::pumpMessages();
    EXPECT_EQ (plugin.getHostParameterAssignment (8), firstIndex + 2);
    // A parameter sits on one slot at a time: giving it to index 8 empties index 4.
    EXPECT_EQ (plugin.getHostParameterAssignment (4), -1);
    EXPECT_EQ (list().getComboBox (4)->getText(), "- none -");
    EXPECT_EQ (list().getComboBox (8)->getText(), "Param 3");

    // "- none -" empties a slot.
    list().getComboBox (8)->setSelectedId (-1, true);
    GuiTest::pumpMessages();
    EXPECT_EQ (plugin.getHostParameterAssignment (8), -1);

    editortest::writeRender (GuiTest::render (*page), "page-host-parameters.png");
}

TEST_F (HostParametersPageTest, AHostSlotAssignedOnThePageTellsTheHostItsNewName)
{
    PLIX_REQUIRE_DISPLAY();
    show (*page, 700, 320);
    page->setParameterMenu (makeMenu());
    plixtest::HostListener host;
    // Registered just before the edit, so the updates counted below follow from the page's
    // assignment and not from the setup.
    plugin.addListener (&host);

    list().getComboBox (0)->setSelectedId (firstIndex + 6, true);
    GuiTest::pumpMessages();
    EXPECT_EQ (plugin.getParameterName (0), "Param 7");
    EXPECT_GT (host.displayUpdates, 0);

    // A host write moves the parameter that the page put on the slot.
    plugin.setParameter (0, 1.0f);
    GuiTest::pumpMessages();
    EXPECT_EQ (parameter (6)->getIntValue(), 1);
    // The listener is a local and the plugin outlives it, so it has to be removed before the test
    // returns.
    plugin.removeListener (&host);
}

TEST_F (HostParametersPageTest, ClearAllOnlyOnYesAndSavedMapsCarryTheExtension)
{
    PLIX_REQUIRE_DISPLAY();
    show (*page, 700, 320);
    page->setParameterMenu (makeMenu());
    plugin.assignHostParameter (2, firstIndex + 1, true);

    GuiTest::click (page->getClearButton());
    // Answering no must leave the assignment as it was; the same click is answered with yes
    // further down.
    editortest::answer (page->getFileCommands().getQuestion(), Qir::AlertWindow::no);
    EXPECT_EQ (plugin.getHostParameterAssignment (2), firstIndex + 1);

    const auto saved = folder.getChildFile ("Mix.mvhpmap");
    // The scripted answer ends in .xml, yet the file expected is Mix.mvhpmap: the page replaces
    // the extension with the type set in SetUp.
    ScriptedBrowser::answers().add (folder.getChildFile ("Mix.xml"));
    GuiTest::click (page->getSaveButton());
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_EQ (ScriptedBrowser::log().getLast().title, "Save Host Parameters Map file as");

    GuiTest::click (page->getClearButton());
    editortest::answer (page->getFileCommands().getQuestion(), Qir::AlertWindow::yes);
    GuiTest::pumpMessages();
    EXPECT_EQ (plugin.getHostParameterAssignment (2), -1);
    EXPECT_EQ (list().getComboBox (2)->getText(), "- none -");

    // A second save to that name asks first; "Yes" replaces the file with the empty map.
    ScriptedBrowser::answers().add (folder.getChildFile ("Mix.xml"));
    GuiTest::click (page->getSaveButton());
    ASSERT_NE (page->getFileCommands().getQuestion(), nullptr);
    // The question concerns the name after the extension change, since that is the file which
    // would be overwritten.
    EXPECT_EQ (page->getFileCommands().getPendingSaveFile(), saved);
    editortest::answer (page->getFileCommands().getQuestion(), Qir::AlertWindow::yes);
    // The slot was cleared after the first save, so the old parameter name would remain if the
    // file had not been replaced.
    EXPECT_FALSE (saved.loadFileAsString().contains ("Param 2"));

    // Loading an older map file back.
    plugin.assignHostParameter (2, firstIndex + 1, true);
    const auto older = folder.getChildFile ("Older.mvhpmap");
    ASSERT_TRUE (plugin.saveHostParametersMapFile (older));
    // Cleared between saving and loading, so the text checked at the end can come from the file
    // alone.
    plugin.clearHostParametersMap();
    ScriptedBrowser::answers().add (older);
    GuiTest::click (page->getLoadButton());
    GuiTest::pumpMessages();
    EXPECT_EQ (list().getComboBox (2)->getText(), "Param 2");
}

TEST_F (HostParametersPageTest, TheDefaultMapBoxFollowsAndSetsThePluginFlags)
{
    PLIX_REQUIRE_DISPLAY();
    const auto map = folder.getChildFile ("Start.mvhpmap");
    plugin.setHostParametersMapFile (map);
    plugin.setHostParametersMapLoadAtStart (true);
    // The flags are set before this page is built, so its box has to read them on construction.
    // The page from SetUp is replaced.
    page = std::make_unique<HostParametersComponent> (&plugin);
    show (*page, 700, 320);

    EXPECT_TRUE (page->getDefaultMapBox().isChecked());
    GuiTest::click (page->getDefaultMapBox().getCheckBox());
    EXPECT_FALSE (plugin.getHostParametersMapLoadAtStart());
    // Unticking clears the load flag but keeps the path, so the choice of file is not lost.
    EXPECT_EQ (plugin.getHostParametersMapFile(), map);
}
