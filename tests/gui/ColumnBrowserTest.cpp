#include "ColumnBrowserTestSupport.h"
#include "GalleryOutput.h"

using namespace BrowserTest;
using Mode = ColumnBrowser::ListColumn::DropMode;

namespace
{
    juce::StringArray chain (std::initializer_list<const char*> names)
    {
        juce::StringArray result;

        for (auto* n : names)
            result.add (n);

        return result;
    }

    /** A key press as the window delivers it when the list has the focus. */
    void pressKey (ColumnBrowser::ListColumn& column, int keyCode)
    {
        auto& list = column.getListBox();
        auto* peer = list.getPeer();
        ASSERT_NE (peer, nullptr);

        if (list.hasKeyboardFocus (true))
            peer->handleKeyPress (juce::KeyPress (keyCode));
        else
            list.keyPressed (juce::KeyPress (keyCode));   // a bare X server may refuse the focus
    }

    juce::DragAndDropTarget::SourceDetails dragFrom (ColumnBrowser::ListColumn& source, juce::Point<int> at)
    {
        return { juce::var ("ListColumn"), &source.getListBox(), at };
    }

    /** Runs the message loop until the condition holds, for at most 5 s: the hover timer's
        500 ms can run late on a loaded machine. */
    template <typename Condition>
    void runMessagesUntil (Condition&& condition)
    {
        for (int i = 0; i < 500 && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}

TEST (ColumnBrowser, ChoosingOpensTheItemsColumnAndClosesTheRest)
{
    PLIX_REQUIRE_DISPLAY();
    Fixture f;
    auto& b = f.browser;

    EXPECT_EQ (b.names(), chain ({ "root" }));
    EXPECT_EQ (b.indexOfActive(), 0);

    b.openColumnsFrom (nullptr);
    EXPECT_EQ (b.names(), chain ({ "root" }));

    clickRow (*b.tree (0), 0);
    EXPECT_EQ (b.names(), chain ({ "root", "Bass" }));
    EXPECT_EQ (b.indexOfActive(), 0);
    clickRow (*b.tree (1), 0);
    EXPECT_EQ (b.names(), chain ({ "root", "Bass", "Deep" }));
    EXPECT_EQ (b.indexOfActive(), 1);

    // Another branch closes everything that does not descend from it, deleted on the next message.
    juce::Component::SafePointer<ColumnBrowser::Column> deep (b.getColumn (2));
    clickRow (*b.tree (0), 1);
    EXPECT_EQ (b.names(), chain ({ "root", "Keys" }));
    ASSERT_NE (deep, nullptr);
    EXPECT_FALSE (deep->isInChain());
    GuiTest::pumpMessages();
    EXPECT_EQ (deep, nullptr);

    // A row without a column closes nothing, yet its column becomes active and hears of it.
    clickRow (*b.tree (1), 0);
    EXPECT_EQ (b.indexOfActive(), 1);
    clickRow (*b.tree (0), 4);
    EXPECT_EQ (b.names(), chain ({ "root", "Keys" }));
    EXPECT_EQ (b.indexOfActive(), 0);
    EXPECT_EQ (b.log[b.log.size() - 1], "selected Lead");

    // Neighbours are linked; the last column keeps its grip only when resizable.
    EXPECT_EQ (b.getColumn (0)->getNextColumn(), b.getColumn (1));
    EXPECT_EQ (b.getColumn (1)->getPrevColumn(), b.getColumn (0));
    EXPECT_EQ (b.getColumn (1)->getNextColumn(), nullptr);
}

TEST (ColumnBrowser, ADeepColumnBringsItsAncestorsTopMostFirst)
{
    Tree tree;
    Browser b (tree.root);
    b.setSize (500, 300);

    b.openColumnsFrom (new TreeColumn (b, tree.find ("Bass/Deep/Wide")));
    EXPECT_EQ (b.names(), chain ({ "root", "Bass", "Deep", "Wide" }));
    EXPECT_EQ (b.getTotalWidth(), 4 * 200);

    for (int i = 0; i < b.getNumColumns(); ++i)
        EXPECT_EQ (b.getColumn (i)->getX(), 200 * i);

    // The content keeps what is in view when columns close, so nothing jumps left.
    b.setViewPosition (300, 0);
    b.openColumnsFrom (b.getColumn (0));
    EXPECT_EQ (b.names(), chain ({ "root" }));
    EXPECT_EQ (b.getViewPositionX(), 300);
    EXPECT_GE (b.getContentComponent().getWidth(), 300 + b.getViewWidth());
}

TEST (ColumnBrowser, ANewColumnInheritsTheClosedWidthButNotBelowItsMinimum)
{
    PLIX_REQUIRE_DISPLAY();
    Fixture f;
    auto& b = f.browser;

    clickRow (*b.tree (0), 0);
    ASSERT_EQ (b.getNumColumns(), 2);
    EXPECT_EQ (b.getColumn (1)->getWidth(), 200);   // nothing closed: its default width

    // Widening Bass by its grip: a drag from the strip right of the box.
    auto& bass = *b.getColumn (1);
    const juce::Point<int> grip (bass.getWidth() - 3, bass.getHeight() / 2);
    mouse (bass, grip, false);
    mouse (bass, grip, true);
    EXPECT_TRUE (bass.isBeingResized());
    mouse (bass, grip + juce::Point<int> (60, 0), true);
    mouse (bass, grip + juce::Point<int> (120, 0), true);
    mouse (bass, grip + juce::Point<int> (120, 0), false);
    EXPECT_FALSE (bass.isBeingResized());
    EXPECT_EQ (bass.getWidth(), 320);
    EXPECT_EQ (b.getTotalWidth(), 200 + 320);

    clickRow (*b.tree (0), 1);
    EXPECT_EQ (b.names(), chain ({ "root", "Keys" }));
    EXPECT_EQ (b.getColumn (1)->getWidth(), 320);

    // A drag far left stops at the minimum; the next column's own minimum is larger.
    auto& keys = *b.getColumn (1);
    const juce::Point<int> keysGrip (keys.getWidth() - 3, 40);
    mouse (keys, keysGrip, true);
    mouse (keys, keysGrip - juce::Point<int> (400, 0), true);
    mouse (keys, keysGrip - juce::Point<int> (400, 0), false);
    EXPECT_EQ (keys.getWidth(), 100);

    f.tree.find ("Pads").minimumWidth = 250;
    clickRow (*b.tree (0), 2);
    EXPECT_EQ (b.names(), chain ({ "root", "Pads" }));
    EXPECT_EQ (b.getColumn (1)->getWidth(), 250);

    // A press inside the box does not resize.
    mouse (*b.getColumn (0), { 100, 10 }, true);
    EXPECT_FALSE (b.getColumn (0)->isBeingResized());
    mouse (*b.getColumn (0), { 100, 10 }, false);
}

TEST (ColumnBrowser, TheSelectedRowOfAnInactiveColumnReopensItsColumn)
{
    PLIX_REQUIRE_DISPLAY();
    Fixture f (900);   // four columns in view
    auto& b = f.browser;

    clickRow (*b.tree (0), 0);
    clickRow (*b.tree (1), 0);
    clickRow (*b.tree (2), 1);
    EXPECT_EQ (b.names(), chain ({ "root", "Bass", "Deep", "Wide" }));
    EXPECT_EQ (b.indexOfActive(), 2);

    clickRow (*b.tree (0), 0);
    EXPECT_EQ (b.names(), chain ({ "root", "Bass" }));
    EXPECT_EQ (b.indexOfActive(), 0);

    // In the active column the same click changes nothing.
    auto* bass = b.getColumn (1);
    clickRow (*b.tree (0), 0);
    EXPECT_EQ (b.getColumn (1), bass);

    // A click on empty space closes the columns right of it and clears the selection.
    auto& list = b.tree (0)->getListBox();
    mouse (list, { 20, list.getHeight() - 5 }, false);
    mouse (list, { 20, list.getHeight() - 5 }, true);
    mouse (list, { 20, list.getHeight() - 5 }, false);
    EXPECT_EQ (b.names(), chain ({ "root" }));
    EXPECT_EQ (list.getNumSelectedRows(), 0);
    EXPECT_EQ (b.log[b.log.size() - 1], "cleared in root");
}

TEST (ColumnBrowser, ArrowKeysMoveAcrossColumns)
{
    PLIX_REQUIRE_DISPLAY();
    Fixture f;
    auto& b = f.browser;

    clickRow (*b.tree (0), 0);
    pressKey (*b.tree (0), juce::KeyPress::rightKey);
    EXPECT_EQ (b.names(), chain ({ "root", "Bass", "Deep" }));
    EXPECT_EQ (b.indexOfActive(), 1);
    EXPECT_TRUE (b.tree (1)->getListBox().isRowSelected (0));

    pressKey (*b.tree (1), juce::KeyPress::rightKey);
    EXPECT_EQ (b.indexOfActive(), 2);
    EXPECT_EQ (b.log[b.log.size() - 1], "selected Sub");

    // Left from the last column re-opens it from its parent: the column whose
    // key handler runs is closed under it (and deleted on the next message).
    juce::Component::SafePointer<ColumnBrowser::Column> oldDeep (b.getColumn (2));
    pressKey (*b.tree (2), juce::KeyPress::leftKey);
    EXPECT_EQ (b.names(), chain ({ "root", "Bass", "Deep" }));
    EXPECT_NE (b.getColumn (2), oldDeep.getComponent());
    EXPECT_EQ (b.indexOfActive(), 1);
    GuiTest::pumpMessages();
    EXPECT_EQ (oldDeep, nullptr);

    pressKey (*b.tree (1), juce::KeyPress::leftKey);
    EXPECT_EQ (b.names(), chain ({ "root", "Bass" }));
    EXPECT_EQ (b.indexOfActive(), 0);

    // Up and down stay the list's: they choose as they select.
    pressKey (*b.tree (0), juce::KeyPress::downKey);
    EXPECT_EQ (b.names(), chain ({ "root", "Keys" }));
    pressKey (*b.tree (0), juce::KeyPress::leftKey);    // no column to the left: nothing
    EXPECT_EQ (b.names(), chain ({ "root", "Keys" }));
}

TEST (ColumnBrowser, DropPositionsAreClassifiedInFivePixelBands)
{
    PLIX_REQUIRE_DISPLAY();

    struct Case { const char* name; bool into, before, after, column; int offset; int mode; };
    const Case cases[] =
    {
        { "top edge",               true,  true,  true,  true,  0,  Mode::dropBeforeItem },
        { "last pixel of top band", true,  true,  true,  true,  4,  Mode::dropBeforeItem },
        { "first pixel inside",     true,  true,  true,  true,  5,  Mode::dropIntoItem },
        { "last pixel inside",      true,  true,  true,  true,  14, Mode::dropIntoItem },
        { "bottom band",            true,  true,  true,  true,  15, Mode::dropAfterItem },
        { "bottom edge",            true,  true,  true,  true,  19, Mode::dropAfterItem },
        { "no drop before",         true,  false, true,  true,  2,  Mode::dropIntoItem },
        { "no drop after",          true,  true,  false, true,  17, Mode::dropIntoItem },
        { "not into: upper half",   false, true,  true,  true,  9,  Mode::dropBeforeItem },
        { "not into: lower half",   false, true,  true,  true,  10, Mode::dropAfterItem },
        { "only after",             false, false, true,  true,  1,  Mode::dropAfterItem },
        { "accepts nothing",        false, false, false, true,  8,  Mode::dropIntoColumn },
        { "nothing at all",         false, false, false, false, 8,  Mode::dropNowhere },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fixture f;
        auto& column = *f.browser.tree (0);
        auto& keys = f.tree.find ("Keys");
        keys.acceptsInto = c.into;
        keys.acceptsBefore = c.before;
        keys.acceptsAfter = c.after;
        f.tree.root.acceptsColumn = c.column;

        const auto details = dragFrom (column, rowPoint (column, 1, c.offset));
        ASSERT_TRUE (column.isInterestedInDragSource (details));
        column.itemDragEnter (details);
        EXPECT_EQ (column.getDropMode(), c.mode);
        EXPECT_EQ (column.getHoverRow(), 1);
        EXPECT_EQ (column.isHoverTimerRunning(), c.mode == Mode::dropIntoItem);
        column.itemDragExit (details);
        EXPECT_EQ (column.getHoverRow(), -1);
        EXPECT_FALSE (column.isHoverTimerRunning());
    }
}

TEST (ColumnBrowser, DropTargetsAcceptOnlyTheirOwnBrowsersColumnsAndOutlineTheColumn)
{
    PLIX_REQUIRE_DISPLAY();
    Fixture f, other;
    auto& column = *f.browser.tree (0);
    auto& list = column.getListBox();

    EXPECT_FALSE (column.isInterestedInDragSource ({ juce::var ("Files"), &list, {} }));
    EXPECT_FALSE (column.isInterestedInDragSource (dragFrom (*other.browser.tree (0), {})));
    EXPECT_FALSE (column.isInterestedInDragSource ({ juce::var ("ListColumn"), &f.browser, {} }));

    // Below the last row: into the column, shown by a red outline round it.
    const juce::Point<int> empty (column.getWidth() / 2, column.getHeight() - 20);
    column.itemDragEnter (dragFrom (column, empty));
    EXPECT_EQ (column.getDropMode(), Mode::dropIntoColumn);

    const auto isRed = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 80 && c.getBlue() < 80; };
    const auto edge = juce::Rectangle<int> (0, 0, column.getInnerWidth(), column.getHeight()).withTrimmedTop (30).withTrimmedBottom (30);
    auto image = GuiTest::render (column);
    EXPECT_GT (GuiTest::countPixels (image, edge.withWidth (2), isRed), 100);
    GuiTest::writeGalleryPng (GuiTest::render (f.browser), "column-browser-drop-on-column.png");

    column.itemDragExit (dragFrom (column, empty));
    image = GuiTest::render (column);
    EXPECT_EQ (GuiTest::countPixels (image, edge.withWidth (2), isRed), 0);

    // Into a row: a red rounded frame round that row only.
    const auto intoKeys = dragFrom (column, rowPoint (column, 1, 10));
    column.itemDragEnter (intoKeys);
    image = GuiTest::render (column);
    const auto rowArea = column.getLocalArea (&list, list.getRowPosition (1, true));
    EXPECT_GT (GuiTest::countPixels (image, rowArea, isRed), 40);
    EXPECT_EQ (GuiTest::countPixels (image, rowArea.translated (0, 2 * 20), isRed), 0);
    column.itemDragExit (intoKeys);
}

TEST (ColumnBrowser, HoldingADragOverARowOpensItOnTheMessageLoop)
{
    PLIX_REQUIRE_DISPLAY();
    Fixture f;
    auto& b = f.browser;
    auto& column = *b.tree (0);

    const auto overKeys = dragFrom (column, rowPoint (column, 1, 10));
    column.itemDragEnter (overKeys);
    EXPECT_EQ (b.names(), chain ({ "root" }));

    runMessagesUntil ([&] { return b.names() == chain ({ "root", "Keys" }); });
    // Held on for another hover time: a timer that fired again would choose Keys twice.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ColumnBrowser::ListColumn::hoverOpenMs + 100);
    EXPECT_EQ (b.names(), chain ({ "root", "Keys" }));
    EXPECT_EQ (b.indexOfActive(), 0);
    EXPECT_TRUE (column.getListBox().isRowSelected (1));
    EXPECT_EQ (b.log, chain ({ "selected Keys" }));   // chosen once
    column.itemDragExit (overKeys);
}

TEST (ColumnBrowser, HandlersStopWhenAHookClosesTheirColumn)
{
    PLIX_REQUIRE_DISPLAY();

    // The hover timer: choosing the row rebuilds the chain under the timer's column.
    {
        Fixture f;
        auto& b = f.browser;
        juce::Component::SafePointer<ColumnBrowser::ListColumn> root (b.tree (0));
        b.rebuildOnSelect = true;
        root->itemDragEnter (dragFrom (*root, rowPoint (*root, 1, 10)));
        runMessagesUntil ([&] { return root == nullptr; });
        EXPECT_EQ (root, nullptr);
        EXPECT_EQ (b.names(), chain ({ "root" }));
        EXPECT_EQ (b.indexOfActive(), 0);
    }

    // A drop whose handler rebuilds the chain.
    {
        Fixture f;
        auto& b = f.browser;
        juce::Component::SafePointer<ColumnBrowser::ListColumn> root (b.tree (0));
        b.rebuildOnDrop = true;
        const auto details = dragFrom (*root, rowPoint (*root, 1, 10));
        root->itemDragEnter (details);
        root->itemDropped (details);
        EXPECT_EQ (b.log[b.log.size() - 1], "dropped from root into Keys");
        EXPECT_EQ (b.names(), chain ({ "root" }));
        EXPECT_NE (b.getColumn (0), root.getComponent());
        GuiTest::pumpMessages();
        EXPECT_EQ (root, nullptr);
    }

    // A click whose selection handler rebuilds the chain.
    {
        Fixture f;
        auto& b = f.browser;
        clickRow (*b.tree (0), 0);
        juce::Component::SafePointer<ColumnBrowser::ListColumn> bass (b.tree (1));
        b.rebuildOnSelect = true;
        clickRow (*bass, 0);
        GuiTest::pumpMessages();
        EXPECT_EQ (bass, nullptr);
        EXPECT_EQ (b.names(), chain ({ "root" }));
    }
}

TEST (ColumnBrowser, TheDragSourceColumnIsHeldBackUntilTheDrop)
{
    PLIX_REQUIRE_DISPLAY();
    Fixture f;
    auto& b = f.browser;

    clickRow (*b.tree (0), 0);
    clickRow (*b.tree (1), 1);   // Pluck: Bass is the active column, nothing right of it
    juce::Component::SafePointer<ColumnBrowser::ListColumn> bass (b.tree (1));
    auto& rootColumn = *b.tree (0);

    // A real drag of Pluck out of Bass...
    auto& bassList = bass->getListBox();
    const auto start = bassList.getRowPosition (1, true).getCentre();
    mouse (bassList, start, true);
    mouse (bassList, start + juce::Point<int> (-10, 2), true);
    ASSERT_TRUE (b.isDragAndDropActive());
    EXPECT_EQ (b.getDragSourceColumn(), bass.getComponent());
    EXPECT_EQ (bass->getDraggedRows().size(), 1);

    // ...held over Keys in the root column, which opens Keys in Bass's place.
    const auto overKeys = bassList.getLocalPoint (&rootColumn, rowPoint (rootColumn, 1, 10));
    mouse (bassList, overKeys + juce::Point<int> (5, 0), true);
    mouse (bassList, overKeys, true);
    EXPECT_EQ (rootColumn.getDropMode(), Mode::dropIntoItem);
    runMessagesUntil ([&] { return b.names() == chain ({ "root", "Keys" }); });

    EXPECT_EQ (b.names(), chain ({ "root", "Keys" }));
    ASSERT_NE (bass, nullptr);
    EXPECT_EQ (b.getHeldColumn(), bass.getComponent());
    EXPECT_FALSE (bass->isVisible());
    EXPECT_TRUE (b.isDragAndDropActive());

    // Dropped on Pads: the handler hears of the held source, then the held column goes.
    const auto overPads = bassList.getLocalPoint (&rootColumn, rowPoint (rootColumn, 2, 10));
    mouse (bassList, overPads, true);
    mouse (bassList, overPads, false);
    EXPECT_EQ (b.log[b.log.size() - 1], "dropped from Bass into Pads");
    EXPECT_EQ (b.getHeldColumn(), nullptr);
    // Also until the drag image's 120 ms fade has ended: the desktop's animator would outlive the test with it.
    runMessagesUntil ([&] { return bass == nullptr && ! b.isDragAndDropActive() && ! juce::Desktop::getInstance().getAnimator().isAnimating(); });
    EXPECT_EQ (bass, nullptr);
    EXPECT_FALSE (b.isDragAndDropActive());
}

TEST (ColumnBrowser, RenamingInPlace)
{
    PLIX_REQUIRE_DISPLAY();
    Fixture f;
    auto& b = f.browser;
    auto& column = *b.tree (0);
    auto& list = column.getListBox();

    const auto doubleClick = [&] (int row)
    {
        const auto at = list.getRowPosition (row, true).getCentre();
        mouse (list, at, true);
        mouse (list, at, false, 2);
        mouse (list, at, true, 2);
        mouse (list, at, false, 2);
    };

    const auto editorOf = [&] (int row) -> ModalTextEditor*
    {
        for (auto* child : list.getComponentForRowNumber (row)->getChildren())
            if (auto* field = dynamic_cast<InlineTextField*> (child))
                return field->getEditor();

        return nullptr;
    };

    // Committed: Return hands the new text to the column on the next message.
    clickRow (column, 2);
    doubleClick (2);
    auto* editor = editorOf (2);
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "Pads");
    editor->selectAll();
    editor->insertTextAtCaret ("Warm Pads");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    GuiTest::pumpMessages();
    GuiTest::pumpMessages();
    EXPECT_EQ (b.log[b.log.size() - 1], "renamed Pads to Warm Pads");
    EXPECT_EQ (editorOf (2), nullptr);
    EXPECT_EQ (column.getItemText (2), "Warm Pads");

    // Escape restores the text and renames nothing.
    const auto logSize = b.log.size();
    doubleClick (2);
    editor = editorOf (2);
    ASSERT_NE (editor, nullptr);
    editor->insertTextAtCaret ("Cold");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    GuiTest::pumpMessages();
    GuiTest::pumpMessages();
    EXPECT_EQ (b.log.size(), logSize);

    // Refused by the column.
    clickRow (column, 3);
    doubleClick (3);
    EXPECT_EQ (editorOf (3), nullptr);
    EXPECT_FALSE (column.startRenaming (3));
}

TEST (ColumnBrowser, AColumnOfFiveThousandRowsBuildsOnlyItsVisibleRows)
{
    PLIX_REQUIRE_DISPLAY();
    Fixture f;
    auto& bigNode = f.tree.root.add ("Big");

    for (int i = 0; i < 5000; ++i)
        bigNode.add ("Item " + juce::String (i), i % 7 == 0);

    f.browser.openColumnsFrom (new TreeColumn (f.browser, bigNode));
    auto& column = *f.browser.tree (1);
    auto& list = column.getListBox();
    EXPECT_EQ (column.getNumItems(), 5000);

    const auto countRowComponents = [&]
    {
        int n = 0;

        for (int row = 0; row < 5000; ++row)
            n += list.getComponentForRowNumber (row) != nullptr ? 1 : 0;

        return n;
    };

    // The list keeps a few spare row components beyond the rows in view.
    const int visibleRows = list.getHeight() / ColumnBrowser::ListColumn::rowHeight + 5;
    EXPECT_LE (countRowComponents(), visibleRows);

    column.selectRow (4999, true);
    EXPECT_LE (countRowComponents(), visibleRows);
    EXPECT_NE (list.getComponentForRowNumber (4999), nullptr);
    EXPECT_EQ (list.getComponentForRowNumber (0), nullptr);

    // The last rows are drawn: the selected one in the selection colour.
    const auto image = GuiTest::render (f.browser);
    const auto selectedColour = f.desktop.lookAndFeel.findColour (ColumnBrowser::selectedItemColourId);
    const auto rowArea = f.browser.getLocalArea (&list, list.getRowPosition (4999, true)).reduced (25, 3);
    EXPECT_GT (GuiTest::countPixels (image, rowArea, [&] (juce::Colour c) { return c == selectedColour; }),
               rowArea.getWidth() * rowArea.getHeight() / 3);
    GuiTest::writeGalleryPng (image, "column-browser-5000-rows.png");
}

TEST (ColumnBrowser, PaintsColumnsTheEmptyBoxAndGrips)
{
    PLIX_REQUIRE_DISPLAY();
    Fixture f;
    auto& b = f.browser;
    clickRow (*b.tree (0), 0);
    clickRow (*b.tree (1), 0);

    const auto image = GuiTest::render (b);
    GuiTest::writeGalleryPng (image, "column-browser.png");

    const auto& lf = f.desktop.lookAndFeel;
    const auto columnFill = lf.findColour (ColumnBrowser::columnBackgroundColourId);
    const auto outline = lf.findColour (ColumnBrowser::columnOutlineColourId);
    const auto background = lf.findColour (ColumnBrowser::backgroundColourId);
    const auto is = [] (juce::Colour wanted) { return [wanted] (juce::Colour c) { return c == wanted; }; };

    // Three columns of 200, then the empty box to the right edge.
    EXPECT_EQ (b.getTotalWidth(), 600);
    b.setSize (800, 300);
    const auto wide = GuiTest::render (b);
    const juce::Rectangle<int> emptyBox (610, 20, 180, 200);
    EXPECT_EQ (GuiTest::countPixels (wide, emptyBox, is (columnFill)), emptyBox.getWidth() * emptyBox.getHeight());

    // Each column's grip: three outline-coloured lines in its right strip, background between them.
    const int mid = b.getColumn (0)->getHeight() / 2;
    for (int x : { 194, 196, 198 })
        EXPECT_EQ (wide.getPixelAt (x, mid), outline) << x;

    EXPECT_EQ (wide.getPixelAt (195, mid), background);
    EXPECT_EQ (wide.getPixelAt (194, mid - 12), background);

    // The selected rows are filled, container rows carry their arrow (white inside).
    auto& list = b.tree (0)->getListBox();
    const auto selectedRow = b.getLocalArea (&list, list.getRowPosition (0, true));
    const auto selectedColour = lf.findColour (ColumnBrowser::selectedItemColourId);
    EXPECT_GT (GuiTest::countPixels (wide, selectedRow, is (selectedColour)), selectedRow.getWidth() * 8);
    const auto unselectedRow = selectedRow.translated (0, 20);
    EXPECT_GT (GuiTest::countPixels (wide, unselectedRow.withTrimmedLeft (unselectedRow.getWidth() - 14),
                                     is (juce::Colours::white)), 3);
}

TEST (ColumnBrowser, ColumnsFollowTheLookOfWhereTheBrowserIsPlaced)
{
    Tree tree;
    GuiTest::TestDesktop desktop;
    Browser b (tree.root);
    b.setSize (400, 200);
    b.refresh();   // before it has a parent: the default look

    desktop.addAndMakeVisible (b);
    EXPECT_EQ (&b.getColumn (0)->getLookAndFeel(), &desktop.lookAndFeel);
    EXPECT_EQ (b.getScrollBarThickness(), desktop.lookAndFeel.getDefaultScrollbarWidth());
    EXPECT_EQ (b.tree (0)->getListBox().findColour (juce::ListBox::backgroundColourId),
               desktop.lookAndFeel.findColour (ColumnBrowser::columnBackgroundColourId));
    desktop.removeChildComponent (&b);
}
