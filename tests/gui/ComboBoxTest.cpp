#include "ControlTestSupport.h"

#include "common/AllocationCounter.h"

#include "framework/parameters/EnumParameter.h"
#include "gui/ComboBoxButton.h"
#include "gui/ComboBoxEx.h"

using GuiTest::TestDesktop;

namespace
{
    struct ChangeLog : ComboBoxEx::Listener, ComboBoxButton::Listener, Parameter::Listener
    {
        void comboBoxChanged (ComboBoxEx* box) override       { log.add (box->getName() + " " + juce::String (box->getSelectedId())); }
        void comboBoxChanged (ComboBoxButton* box) override   { log.add (box->getName() + " " + juce::String (box->getSelectedId())); }
        void parameterValueChanged (Parameter* p) override    { log.add ("parameter " + juce::String (p->getIntValue())); }

        juce::StringArray log;
    };

    /** "Sine" (1), "Saw" (2, shown as "Sawtooth"), "Noise" (3, disabled). */
    PopupMenuEx makeWaveMenu (const juce::String& name = "waves")
    {
        PopupMenuEx menu (name);
        menu.addItem (1, "Sine");
        menu.addNamedItem (2, "Saw", "Sawtooth");
        menu.addItem (3, "Noise", false, false);
        return menu;
    }

    struct ComboFixture : ::testing::Test
    {
        void SetUp() override { desktop.putOnScreen(); }

        /** Clicks row `row` of the menu now open at `menu`, then lets the answer arrive. */
        void choose (PopupMenuEx& menu, int row)
        {
            ASSERT_TRUE (menu.isOpen());
            auto& window = *menu.getPopupLayer()->getWindow (0);
            mouse.clickAt (window, { window.getWidth() / 2, 9 + 16 * row });
            GuiTest::pumpMessages();
        }

        TestDesktop desktop { 500, 300 };
        GuiTest::ScreenMouse mouse { desktop };
        ChangeLog changes;
    };
}

TEST_F (ComboFixture, ComboBoxExShowsNamesTicksAndTheOpenLook)
{
    ComboBoxEx box;
    box.setName ("Source");
    desktop.addAndMakeVisible (box);
    box.setBounds (20, 20, 140, 20);
    box.addListener (&changes);

    // Nothing selected: "---" in italic, no tick.
    box.setPopupMenu (makeWaveMenu(), false);
    EXPECT_EQ (box.getText(), "---");
    EXPECT_TRUE (box.isTextItalic());

    // The name, not the menu text; ticked in the menu; by code without notify.
    box.setSelectedId (2, false);
    EXPECT_EQ (box.getText(), "Sawtooth");
    EXPECT_FALSE (box.isTextItalic());
    EXPECT_TRUE (box.getOwnMenu().findItem (2)->ticked);
    EXPECT_TRUE (changes.log.isEmpty());

    // A disabled item's id set by code: its name in italic.
    box.setSelectedId (3, true);
    EXPECT_EQ (box.getText(), "Noise");
    EXPECT_TRUE (box.isTextItalic());
    EXPECT_EQ (changes.log, juce::StringArray ({ "Source 3" }));
    EXPECT_FALSE (box.getOwnMenu().findItem (2)->ticked);

    // The same id again: nothing.
    box.setSelectedId (3, true);
    EXPECT_EQ (changes.log.size(), 1);

    // Open: below the box, orange-red outline until the answer.
    mouse.clickAt (box, { 70, 10 });
    ASSERT_TRUE (box.isOpen());
    auto& menu = box.getOwnMenu();
    ASSERT_TRUE (menu.isOpen());
    EXPECT_EQ (menu.getPopupLayer()->getWindow (0)->getPosition(), juce::Point<int> (20, 40));
    const auto openImage = GuiTest::render (box);
    const auto outline = openImage.getPixelAt (70, 0);
    EXPECT_GT (outline.getRed(), 200);
    EXPECT_LT (outline.getBlue(), 120);
    plixtest::writeRender (desktop, "combo_box_open.png");

    choose (menu, 0);
    EXPECT_FALSE (box.isOpen());
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (changes.log, juce::StringArray ({ "Source 3", "Source 1" }));
    EXPECT_EQ (GuiTest::render (box).getPixelAt (70, 0).getARGB(), 0xFFFFFFFFu);

    // Dismissing ends the open look and changes nothing.
    mouse.clickAt (box, { 70, 10 });
    ASSERT_TRUE (box.isOpen());
    mouse.clickAt (desktop, { 400, 250 });
    GuiTest::pumpMessages();
    EXPECT_FALSE (box.isOpen());
    EXPECT_EQ (changes.log.size(), 2);

    // Arrow: a 6 x 6 triangle left of the right edge, below the separator's left.
    EXPECT_EQ (box.getArrow().getBounds(), juce::Rectangle<float> (140 - 7.5f - 3.0f, 7.0f, 6.0f, 6.0f));
}

TEST_F (ComboFixture, AnIdNoItemCarriesShowsDashesNeverASubMenusCaption)
{
    // Sub-menu captions carry id -1, which is also "nothing selected": a menu of
    // groups must not lend its first caption, nor a caption of a disabled group.
    PopupMenuEx groups ("groups"), master, tone;
    master.addItem (175, "Volume");
    tone.addItem (86, "Cutoff", false, false);
    groups.addSubMenu ("Master", master);
    groups.addSubMenu ("Tone", tone);

    ComboBoxEx box;
    ComboBoxButton button;
    box.setName ("Destination");
    button.setName ("Slot");
    desktop.addAndMakeVisible (box);
    desktop.addAndMakeVisible (button);
    box.setBounds (20, 20, 140, 20);
    button.setBounds (200, 20, 140, 22);
    box.setPopupMenu (groups, false);
    button.setPopupMenu (groups, false);

    for (int id : { -1, 5, 86, -1 })
    {
        box.setSelectedId (id, false);
        button.setSelectedId (id, false);
        const juce::String expected (id == 86 ? "Cutoff" : "---");
        EXPECT_EQ (box.getText(), expected) << id;
        EXPECT_EQ (button.getButton().getButtonText(), expected) << id;
        EXPECT_TRUE (box.isTextItalic()) << id << ": no item, or a disabled one";
    }

    // A choice in a sub-menu, clicked through the menu's windows, shows plainly.
    mouse.clickAt (box, { 70, 10 });
    auto& menu = box.getOwnMenu();
    ASSERT_TRUE (menu.isOpen());
    auto& root = *menu.getPopupLayer()->getWindow (0);
    mouse.moveTo (root, { root.getWidth() / 2, 9 });
    ASSERT_TRUE (plixtest::runUntil ([&] { return menu.isOpen() && menu.getPopupLayer()->getNumWindows() == 2; }));
    auto& sub = *menu.getPopupLayer()->getWindow (1);
    mouse.moveTo (sub, { sub.getWidth() / 2, 9 });
    mouse.clickAt (sub, { sub.getWidth() / 2, 9 });
    GuiTest::pumpMessages();
    EXPECT_EQ (box.getText(), "Volume");
    EXPECT_FALSE (box.isTextItalic());
}

TEST_F (ComboFixture, SameNamedMenuIsKeptAndAnotherIsCopied)
{
    ComboBoxButton button;
    button.setSelectedId (2, false);
    button.setPopupMenu (makeWaveMenu ("waves"), true);
    EXPECT_EQ (button.getText(), "Sawtooth");
    EXPECT_EQ (button.getButton().getButtonText(), "Sawtooth");

    PopupMenuEx other ("waves");
    other.addItem (2, "Other");
    button.setPopupMenu (other, true);
    EXPECT_EQ (button.getText(), "Sawtooth");   // kept, though the items differ
    EXPECT_EQ (button.getOwnMenu().getNumItems(), 3);

    button.setPopupMenu (other, false);
    EXPECT_EQ (button.getText(), "Other");
    other.setName ("renamed");
    button.setPopupMenu (other, true);
    EXPECT_EQ (button.getOwnMenu().getName(), "renamed");
}

TEST_F (ComboFixture, ComboButtonBoundToAnEnumParameter)
{
    EnumParameter parameter (5, "Quality", "Draft;Good;Best", "Good");
    parameter.addListener (&changes);
    ComboBoxButton button;
    button.setName ("Quality");
    desktop.addAndMakeVisible (button);
    button.setBounds (10, 10, 120, 22);
    button.addListener (&changes);
    button.addListener (&changes);

    button.attachToEnumParameter (&parameter);
    EXPECT_EQ (button.getSelectedId(), 1);
    EXPECT_EQ (button.getText(), "Good");
    EXPECT_EQ (button.getButton().getBounds(), button.getLocalBounds());
    EXPECT_TRUE (changes.log.isEmpty());

    // Pressing opens the menu below the control; the button stays down until the answer.
    mouse.clickAt (button, { 40, 11 });
    ASSERT_TRUE (button.getOwnMenu().isOpen());
    EXPECT_TRUE (button.getButton().getToggleState());
    EXPECT_EQ (button.getOwnMenu().getPopupLayer()->getWindow (0)->getPosition(), juce::Point<int> (10, 32));
    choose (button.getOwnMenu(), 2);
    EXPECT_FALSE (button.getButton().getToggleState());
    EXPECT_EQ (parameter.getIntValue(), 2);
    EXPECT_EQ (changes.log, juce::StringArray ({ "Quality 2", "parameter 2" }));

    // The parameter moves the button: no listener, nothing written back.
    changes.log.clear();
    parameter.setIntValue (0, false);
    parameter.triggerControllerUpdate();
    GuiTest::pumpMessages();
    EXPECT_EQ (button.getText(), "Draft");
    EXPECT_TRUE (changes.log.isEmpty());

    // Choosing the selected item again writes nothing.
    mouse.clickAt (button, { 40, 11 });
    choose (button.getOwnMenu(), 0);
    EXPECT_TRUE (changes.log.isEmpty());
}

TEST_F (ComboFixture, SharedMenuAnswersOnlyTheComboItWasShownAt)
{
    auto shared = std::make_unique<PopupMenuEx> (makeWaveMenu ("slots"));
    ComboBoxButton first, second;
    first.setName ("HPComboBox1");
    second.setName ("HPComboBox2");
    int x = 10;

    for (auto* combo : { &first, &second })
    {
        desktop.addAndMakeVisible (*combo);
        combo->setBounds (x, 10, 120, 22);
        x += 150;
        combo->setPopupMenuSource (shared.get());
        combo->addListener (&changes);
    }

    first.setSelectedId (1, false);
    EXPECT_EQ (first.getText(), "Sine");
    EXPECT_EQ (second.getText(), "---");

    // Opening at the second ticks its own selection in the shared menu.
    mouse.clickAt (second, { 40, 11 });
    ASSERT_TRUE (shared->isOpen());
    EXPECT_FALSE (shared->findItem (1)->ticked);
    EXPECT_TRUE (second.getButton().getToggleState());
    choose (*shared, 1);
    EXPECT_EQ (changes.log, juce::StringArray ({ "HPComboBox2 2" }));
    EXPECT_EQ (first.getSelectedId(), 1);
    EXPECT_EQ (second.getText(), "Sawtooth");

    // The shared menu may go first: the buttons fall back to their own (empty) menus.
    shared.reset();
    first.setSelectedId (2, false);
    EXPECT_EQ (first.getText(), "---");
    mouse.clickAt (first, { 40, 11 });
    EXPECT_TRUE (first.getOwnMenu().isOpen());
}

TEST (ComboBoxButton, TheTreeIsCopiedOnceWhenTakenNotWhenOpened)
{
    // The size of the editor's host-slot menu: 300 parameters in 16 sub-menus.
    PopupMenuEx slots ("slots");
    for (int group = 0, id = 0; group < 16; ++group)
    {
        PopupMenuEx sub;
        for (int i = 0; i < (group < 12 ? 19 : 18); ++i, ++id)
            sub.addItem (id, "Parameter " + juce::String (id));
        slots.addSubMenu ("Group " + juce::String (group + 1), sub);
    }

    TestDesktop desktop (900, 640);
    ComboBoxButton combo;
    combo.setName ("HPComboBox1");
    desktop.addAndMakeVisible (combo);
    combo.setBounds (10, 10, 200, 22);

    combo.setPopupMenu (slots, false);
    auto& menu = combo.getOwnMenu();
    auto* const last = menu.findItem (299);
    ASSERT_NE (last, nullptr);

    // Same name: kept. Opening builds one window, nothing like 316 items.
    combo.setPopupMenu (slots, true);
    plixtest::ScopedAllocationCounter allocations;
    combo.buttonClicked (&combo.getButton());
    ASSERT_TRUE (menu.isOpen());
    EXPECT_LT (allocations.count(), 150u);
    EXPECT_EQ (menu.findItem (299), last);
    EXPECT_EQ (menu.getPopupLayer()->getNumWindows(), 1);
}
