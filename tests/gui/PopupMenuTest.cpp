/*
 * Checks a pop-up menu first as a tree of items and then as open windows on a test desktop. The
 * tree tests cover copying, lookup, and the tick and enabled summaries that have to agree up
 * through the sub-menus. The window tests show a menu, send it mouse moves and clicks, and compare
 * bounds, pixels and a log of listener calls. Clicks are answered only when messages are pumped,
 * and sub-menus open and close after a pause, so these tests pump or wait before they look at the
 * outcome.
 */
#include "ControlTestSupport.h"

#include "gui/PopupMenuEx.h"

using GuiTest::TestDesktop;

namespace
{
    // The name at the front of each entry tells several listeners on one log apart, and the menu's
    // name at the end shows which menu of the tree did the reporting.
    struct MenuLog : PopupMenuEx::Listener
    {
        explicit MenuLog (juce::StringArray& l, juce::String n = "log") : log (l), name (std::move (n)) {}

        void popupMenuItemChosen (PopupMenuEx* menu, int id, bool ticked) override
        {
            log.add (name + " chose " + juce::String (id) + (ticked ? " ticked" : "") + " from " + menu->getName());
        }

        void popupMenuDismissed (PopupMenuEx* menu) override { log.add (name + " dismissed " + menu->getName()); }

        juce::StringArray& log;
        juce::String name;
    };

    /** Root: "One" (1), "Two" (2, disabled), a sub-menu "More" holding "Three" (3, ticked) and a
        nested sub-menu "Deeper" holding "Four" (4). */
    PopupMenuEx makeMenu()
    {
        // Built from the innermost menu outwards, so each one is complete when it is added to its
        // parent. These are locals that end with the function, so the returned tree must not refer
        // to them.
        PopupMenuEx deeper ("deeper");
        deeper.addItem (4, "Four");

        PopupMenuEx more ("more");
        more.addItem (3, "Three", true);
        more.addSubMenu ("Deeper", deeper);

        PopupMenuEx root ("root");
        root.addItem (1, "One");
        root.addItem (2, "Two", false, false);
        root.addSubMenu ("More", more);
        return root;
    }

    // A point inside the given row, in the window's own coordinates. Row 1 gives y = 9 + 16 = 25,
    // which getRowAt turns back into (25 - 6) / 16 = 1.
    juce::Point<int> rowCentre (const PopupMenuEx::Window& window, int row)
    {
        return { window.getWidth() / 2, 9 + PopupMenuEx::rowHeight * row };
    }

    /** An editor-sized window with a target to open menus at. */
    struct OpenMenuFixture : ::testing::Test
    {
        void SetUp() override
        {
            desktop.putOnScreen();
            desktop.addAndMakeVisible (target);
            target.setBounds (40, 30, 120, 22);
            target.setName ("target");
        }

        // Needs an open menu and an index below getNumWindows(). The reference is good only as
        // long as that window, so fetch it again after the menu is shown or assigned anew.
        PopupMenuEx::Window& window (PopupMenuEx& menu, int index)
        {
            return *menu.getPopupLayer()->getWindow (index);
        }

        // isOpen() is asked first so that the layer is not used while the menu is closed. Callers
        // assert the result, because going on without the expected window would make window()
        // fail.
        bool waitForWindows (PopupMenuEx& menu, int count)
        {
            return plixtest::runUntil ([&] { return menu.isOpen() && menu.getPopupLayer()->getNumWindows() == count; });
        }

        // Members are destroyed in reverse order, so the target and the mouse go before the
        // desktop, and the listener before the log it refers to. Menus are locals of the test
        // bodies and are gone before any of these.
        TestDesktop desktop { 600, 400 };
        juce::Component target;
        GuiTest::ScreenMouse mouse { desktop };
        juce::StringArray log;
        MenuLog listener { log };
    };
}

TEST (PopupMenuEx, CopiesSetDepthsOwnersAndSummaries)
{
    const auto original = makeMenu();
    PopupMenuEx copy (original);

    EXPECT_EQ (copy.getName(), "root");
    ASSERT_EQ (copy.getNumItems(), 3);
    auto* more = copy.getItem (2);
    ASSERT_TRUE (more->isSubMenu());
    EXPECT_EQ (more->id, -1);
    // Owners have to point into the copy; one left pointing at the original would dangle once that
    // is deleted.
    EXPECT_EQ (more->owner, &copy);
    EXPECT_EQ (more->subMenu->getDepth(), 1);
    EXPECT_EQ (more->subMenu->getItem (1)->subMenu->getDepth(), 2);
    EXPECT_EQ (more->subMenu->getItem (0)->owner, more->subMenu.get());
    // "Three" is ticked inside this sub-menu, and the item that opens it sums that up.
    EXPECT_TRUE (more->containsTicked);
    EXPECT_TRUE (more->containsEnabled);
    EXPECT_NE (more->subMenu.get(), original.getItem (2)->subMenu.get());   // deep

    // findItem: depth first, a sub-menu searched where it stands.
    EXPECT_EQ (copy.findItem (4)->text, "Four");
    // "More" and "Deeper" both have the id -1; the outer one is met first and wins.
    EXPECT_EQ (copy.findItem (-1), more);
    EXPECT_EQ (copy.findItem (99), nullptr);

    // A named item keeps its name; an empty name falls back to the text.
    PopupMenuEx named;
    named.addNamedItem (7, "Layer 1 Cutoff", "Cutoff");
    named.addNamedItem (8, "Resonance", {});
    EXPECT_EQ (named.findItem (7)->name, "Cutoff");
    EXPECT_EQ (named.findItem (8)->name, "Resonance");

    // Summaries: disabling everything leaves nothing enabled below the sub-menus.
    copy.setAllItemsEnabled (false);
    // The pointer taken earlier is still good, as the items are changed in place and not rebuilt.
    EXPECT_FALSE (more->containsEnabled);
    EXPECT_FALSE (more->subMenu->getItem (1)->containsEnabled);
    EXPECT_FALSE (copy.findItem (1)->enabled);
}

TEST (PopupMenuEx, TickingAnIdThatOccursTwiceUnticksEverythingElse)
{
    PopupMenuEx sub ("sub");
    sub.addItem (5, "Five");
    sub.addItem (6, "Six", true);

    PopupMenuEx menu;
    menu.addItem (5, "Five again");
    menu.addItem (1, "One", true);
    menu.addSubMenu ("Sub", sub);
    // Sends the tree through a copy and an assignment, so the ticking below works on copied items.
    menu = PopupMenuEx (menu);

    // The second round starts with both fives already ticked and must end the same way: ticking
    // sets the state and does not toggle it.
    for (int round = 0; round < 2; ++round)
    {
        // The last argument unticks every item with another id, at any depth: "One" in the root
        // and "Six" in the sub-menu lose their ticks, while both fives get one.
        menu.setItemTicked (5, true, true);
        EXPECT_TRUE (menu.getItem (0)->ticked);
        EXPECT_FALSE (menu.getItem (1)->ticked);
        EXPECT_TRUE (menu.getItem (2)->subMenu->getItem (0)->ticked);
        EXPECT_FALSE (menu.getItem (2)->subMenu->getItem (1)->ticked);
        EXPECT_TRUE (menu.getItem (2)->containsTicked);
    }

    // Without the exclusive flag only the fives change. "Six" was already unticked above, so
    // nothing ticked is left in the sub-menu and its summary has to fall back to false.
    menu.setItemTicked (5, false, false);
    EXPECT_FALSE (menu.getItem (2)->containsTicked);
}

TEST_F (OpenMenuFixture, EmptyMenuOpensA36By8WindowThatOnlyAClickOutsideCloses)
{
    PopupMenuEx menu ("empty");
    menu.addListener (&listener);
    menu.show (&target);

    ASSERT_TRUE (menu.isOpen());
    auto* layer = menu.getPopupLayer();
    EXPECT_EQ (layer->getBounds(), desktop.getLocalBounds());
    ASSERT_EQ (layer->getNumWindows(), 1);
    // The target's bottom edge is 30 + 22 = 52. With no items only the fixed extra remains: 36 in
    // width and 8 in height.
    EXPECT_EQ (window (menu, 0).getBounds(), juce::Rectangle<int> (40, 52, 36, 8));   // below the target

    mouse.clickAt (window (menu, 0), { 18, 4 });
    GuiTest::pumpMessages();
    EXPECT_TRUE (menu.isOpen());
    EXPECT_TRUE (log.isEmpty());

    // This point lies outside both the menu's window and the target.
    mouse.clickAt (desktop, { 400, 300 });
    EXPECT_TRUE (menu.isOpen()) << "the answer is asynchronous";
    EXPECT_TRUE (log.isEmpty());
    GuiTest::pumpMessages();
    EXPECT_FALSE (menu.isOpen());
    EXPECT_EQ (log, juce::StringArray ({ "log dismissed empty" }));
    EXPECT_EQ (menu.getTargetComponentName(), "target");
}

TEST_F (OpenMenuFixture, DisabledItemKeepsTheMenuOpenAndSubMenuChoiceIsReportedOnceByTheRoot)
{
    auto menu = makeMenu();
    MenuLog second (log, "second");
    menu.addListener (&listener);
    menu.addListener (&second);
    menu.addListener (&listener);   // twice: still called once
    menu.addListener (nullptr);
    menu.show (&target);
    ASSERT_EQ (menu.getPopupLayer()->getNumWindows(), 1);
    auto& root = window (menu, 0);

    // Width from the widest text in bold + 36; 16-pixel rows + 8.
    const auto bold = desktop.lookAndFeel.getBoldFont();
    EXPECT_EQ (root.getWidth(), juce::jmax (bold.getStringWidth ("One"), bold.getStringWidth ("Two"), bold.getStringWidth ("More")) + 36);
    EXPECT_EQ (root.getHeight(), 3 * 16 + 8);
    // Rows at y = (y - 6) / 16, rounding toward zero: the top margin belongs to row 0.
    EXPECT_EQ (root.getRowAt (0), 0);
    EXPECT_EQ (root.getRowAt (21), 0);
    EXPECT_EQ (root.getRowAt (22), 1);
    // (54 - 6) / 16 = 3, one past the last of the three rows.
    EXPECT_EQ (root.getRowAt (54), -1);

    // Row 1 is the disabled "Two".
    mouse.clickAt (root, rowCentre (root, 1));
    GuiTest::pumpMessages();
    EXPECT_TRUE (menu.isOpen());
    EXPECT_TRUE (log.isEmpty());

    // Resting on "More" opens the sub-menu beside its row after the pause, not at once.
    mouse.moveTo (root, rowCentre (root, 2));
    // No messages have run since the move, so the pause cannot have ended yet.
    EXPECT_EQ (menu.getPopupLayer()->getNumWindows(), 1);
    EXPECT_EQ (root.getHoveredItem(), menu.getItem (2));
    ASSERT_TRUE (waitForWindows (menu, 2));
    auto& sub = window (menu, 1);
    EXPECT_EQ (&sub.getMenu(), menu.getItem (2)->subMenu.get());
    // 5 pixels right of the root window, and level with the third row: 2 * 16 = 32 below the
    // root's top.
    EXPECT_EQ (sub.getPosition(), juce::Point<int> (root.getRight() + 5, root.getY() + 32));

    // Into the sub-menu: the "More" row stays armed; then "Deeper" opens a third level.
    mouse.moveTo (sub, rowCentre (sub, 1));
    // Hovered follows the mouse, while armed marks the row whose sub-menu is open. The two part as
    // soon as the mouse enters the sub-menu.
    EXPECT_EQ (root.getHoveredItem(), nullptr);
    EXPECT_EQ (root.getArmedItem(), menu.getItem (2));
    ASSERT_TRUE (waitForWindows (menu, 3));

    // Back on a plain row of the sub-menu: the deeper window closes after the pause.
    mouse.moveTo (sub, rowCentre (sub, 0));
    ASSERT_TRUE (waitForWindows (menu, 2));

    mouse.clickAt (sub, rowCentre (sub, 0));
    EXPECT_TRUE (log.isEmpty());
    GuiTest::pumpMessages();
    EXPECT_FALSE (menu.isOpen());
    // Listeners are called last added first, and adding one again neither repeats its call nor
    // moves it up. The item sits in "more", but the report names the root, where the listeners are
    // registered.
    EXPECT_EQ (log, juce::StringArray ({ "second chose 3 ticked from root", "log chose 3 ticked from root" }));
    EXPECT_EQ (desktop.getNumChildComponents(), 1) << "the layer and its covering window are gone";
}

TEST_F (OpenMenuFixture, Placements)
{
    PopupMenuEx menu;
    for (int i = 0; i < 5; ++i)
        menu.addItem (i + 1, "Item " + juce::String (i));

    // "Item 0" stands for all five texts, which holds as long as the font's digits are equally
    // wide.
    const int width = desktop.lookAndFeel.getBoldFont().getStringWidth ("Item 0") + 36;
    const int height = 5 * 16 + 8;

    // The anchor is relative to the target: { 10, 2, 30, 5 } in a target at (40, 30) has its left
    // edge at 50 and its bottom at 30 + 2 + 5 = 37. An empty anchor means the whole target.
    struct Case { const char* what; juce::Rectangle<int> targetBounds; juce::Rectangle<int> anchor; int placement; juce::Point<int> expected; };
    // The desktop is 600 by 400 and the menu 88 high. Below a target ending at 382 it would reach
    // 470, so it moves up to 382 + 24 - 88 = 318. To the right of a target ending at 570 it would
    // pass 600, so it flips to the left, where a negative x is kept.
    const Case cases[] =
    {
        { "below the whole target",          { 40, 30, 120, 22 },  {},                 16, { 40, 52 } },
        { "below an anchor",                 { 40, 30, 120, 22 },  { 10, 2, 30, 5 },   16, { 50, 37 } },
        { "16: left of the editor clamps",   { -50, 30, 120, 22 }, {},                 16, { 0, 52 } },
        { "16: past the right edge clamps",  { 560, 30, 40, 22 },  {},                 16, { 600 - width, 52 } },
        { "16: past the bottom moves up",    { 40, 360, 120, 22 }, {},                 16, { 40, 382 + 24 - height } },
        { "2: to the right",                 { 40, 30, 120, 22 },  {},                  2, { 160, 30 } },
        { "2: flips left, even negative",    { 10, 30, 560, 22 },  {},                  2, { 10 - width, 30 } },
        { "2: past the bottom moves up",     { 40, 330, 120, 22 }, {},                  2, { 160, 330 + 24 - height } },
        { "another code: top left",          { 40, 30, 120, 22 },  {},                  5, { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        target.setBounds (c.targetBounds);
        // The menu is still open from the case before; showing it again has to replace that
        // window, not add a second one.
        menu.show (&target, c.anchor, c.placement);
        ASSERT_TRUE (menu.isOpen());
        ASSERT_EQ (menu.getPopupLayer()->getNumWindows(), 1);
        EXPECT_EQ (window (menu, 0).getBounds(), juce::Rectangle<int> (c.expected.x, c.expected.y, width, height));
    }

    // Taller than the editor: moved up past the top edge, no further clamp.
    PopupMenuEx tall;
    for (int i = 0; i < 30; ++i)
        tall.addItem (i, "Row");
    target.setBounds (40, 30, 120, 22);
    tall.show (&target);
    // 30 rows make 488 pixels, more than the desktop's 400, so y comes to 52 + 24 - 488 = -412.
    EXPECT_EQ (window (tall, 0).getY(), 52 + 24 - (30 * 16 + 8));
}

TEST_F (OpenMenuFixture, PaintsRowsTicksAndSubMenuArrows)
{
    auto menu = makeMenu();
    menu.show (&target);
    auto& root = window (menu, 0);
    // The highlight is drawn only for the hovered row, so the mouse has to be on row 0 before the
    // render.
    mouse.moveTo (root, rowCentre (root, 0));
    ASSERT_EQ (root.getHoveredItem(), menu.getItem (0));

    const auto image = GuiTest::render (root);
    const int w = root.getWidth();
    const auto isHighlight = [] (juce::Colour c) { return c.getARGB() == 0xFFADADADu; };
    const auto isDark = [] (juce::Colour c) { return c.getBrightness() < 0.3f; };
    const auto isGreyText = [] (juce::Colour c) { return c.getBrightness() > 0.35f && c.getBrightness() < 0.6f; };

    EXPECT_EQ (image.getPixelAt (w / 2, root.getHeight() - 3).getARGB(), 0xFFE3E3E3u);                    // background
    EXPECT_GT (GuiTest::countPixels (image, { 4, 4, w - 8, 16 }, isHighlight), 100);     // hovered row 0
    EXPECT_LT (GuiTest::countPixels (image, { 4, 21, w - 8, 31 }, isHighlight), 5);   // no row, only stray text pixels
    EXPECT_GT (GuiTest::countPixels (image, { 6, 20, w - 20, 16 }, isGreyText), 10);     // the disabled "Two"
    EXPECT_EQ (GuiTest::countPixels (image, { 6, 20, w - 20, 16 }, isDark), 0);
    // The sub-menu holds a tick: its arrow is filled.
    EXPECT_GE (GuiTest::countPixels (image, { w - 14, 9 + 32 - 1, 8, 8 }, isDark), 15);

    mouse.moveTo (root, rowCentre (root, 2));
    ASSERT_TRUE (waitForWindows (menu, 2));
    plixtest::writeRender (desktop, "popup_menu.png");

    // Ticks: a circle at the right edge by default, a square before the text otherwise.
    PopupMenuEx ticks;
    ticks.addItem (1, "A", true);
    ticks.show (&target);
    const auto circle = GuiTest::render (window (ticks, 0));
    const int tw = window (ticks, 0).getWidth();
    // A circle covers part of its 5 by 5 box and leaves the corners light, so the dark count lies
    // between 9 and 24. The square further down has to fill all 25.
    EXPECT_GE (GuiTest::countPixels (circle, { tw - 12, 9, 5, 5 }, isDark), 9);
    EXPECT_LT (GuiTest::countPixels (circle, { tw - 12, 9, 5, 5 }, isDark), 25);

    ticks.setDisplayOptions (0, 0);
    // Shown again after the options change, and the window is then fetched anew for the render.
    ticks.show (&target);
    const auto square = GuiTest::render (window (ticks, 0));
    EXPECT_EQ (GuiTest::countPixels (square, { 7, 9, 5, 5 }, isDark), 25);
}

TEST_F (OpenMenuFixture, AssigningWhileASubMenuIsOpenRebuildsOnTheNewTree)
{
    PopupMenuEx menu;
    menu = makeMenu();
    menu.addListener (&listener);
    menu.show (&target);
    // A pointer and not a reference, because it has to be set to the new root window after the
    // assignment below.
    auto* root = &window (menu, 0);
    mouse.moveTo (*root, rowCentre (*root, 2));
    ASSERT_TRUE (waitForWindows (menu, 2));
    mouse.moveTo (window (menu, 1), rowCentre (window (menu, 1), 1));   // arms the old sub-menu's rows

    PopupMenuEx replacement ("replacement");
    replacement.addItem (10, "Ten");
    replacement.addItem (11, "Eleven");
    // The listener was added before this and still reports at the end, so assignment keeps the
    // listeners while it takes over the name and the items.
    menu = replacement;

    // The old windows are gone with the old tree; the root is open again on the new one.
    ASSERT_TRUE (menu.isOpen());
    ASSERT_EQ (menu.getPopupLayer()->getNumWindows(), 1);
    root = &window (menu, 0);
    EXPECT_EQ (root->getHeight(), 2 * 16 + 8);
    EXPECT_EQ (root->getHoveredItem(), nullptr);

    // The pending rest on the old sub-menu row was dropped with it; moving and painting are safe.
    mouse.moveTo (*root, rowCentre (*root, 1));
    GuiTest::render (desktop);
    // The condition is never met, so this simply lets messages run up to the limit of 40, giving a
    // leftover rest the chance to open a window if one were still pending.
    plixtest::runUntil ([] { return false; }, 40);
    EXPECT_EQ (menu.getPopupLayer()->getNumWindows(), 1);

    mouse.clickAt (*root, rowCentre (*root, 1));
    GuiTest::pumpMessages();
    EXPECT_EQ (log, juce::StringArray ({ "log chose 11 from replacement" }));
}

TEST_F (OpenMenuFixture, DeletedWhileOpenTellsNobody)
{
    auto menu = std::make_unique<PopupMenuEx> (makeMenu());
    menu->addListener (&listener);
    menu->show (&target);
    mouse.clickAt (window (*menu, 0), rowCentre (window (*menu, 0), 0));   // answer pending
    // The click has already queued its answer. Deleting the menu has to cancel that, or the pump
    // below would report from a deleted object.
    menu.reset();
    GuiTest::pumpMessages();
    EXPECT_TRUE (log.isEmpty());
    EXPECT_EQ (desktop.getNumChildComponents(), 1);   // only the target

    // A target that goes while its menu is open: the menu stays usable and names nobody.
    auto doomed = std::make_unique<juce::Component> ("doomed");
    desktop.addAndMakeVisible (*doomed);
    doomed->setBounds (10, 10, 50, 20);
    PopupMenuEx other;
    other.addItem (1, "One");
    other.addListener (&listener);
    other.show (doomed.get());
    // Only the target goes; the menu's window lies on the desktop's layer and stays open.
    doomed.reset();
    EXPECT_EQ (other.getTargetComponentName(), "");
    mouse.clickAt (window (other, 0), rowCentre (window (other, 0), 0));
    GuiTest::pumpMessages();
    // The entry ends in a blank because this menu was made without a name; the lost target plays
    // no part in the text.
    EXPECT_EQ (log, juce::StringArray ({ "log chose 1 from " }));
}
