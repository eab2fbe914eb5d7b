// The modulation matrix table through real clicks on a real window: rows,
// menus that follow the source, the buttons, rebuilds, skin geometry and a
// rendered picture; and an edit in the table that changes how a note sounds.

#include "gui/ControlTestSupport.h"

#include "editor/MorvantaParameterMenus.h"
#include "gui/ModulationMatrixComponent.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/Skin.h"
#include "processor/Morvanta.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <functional>
#include <memory>

using GuiTest::TestDesktop;
using Row = ModulationMatrixComponent::Row;
using Assignment = ParameterModulationMatrix::Assignment;

namespace
{
    /** Menu s holds ids 100 + s and 200; the no-source menu holds 999 alone. */
    PopupMenuEx makeDestinationMenu (int s)
    {
        PopupMenuEx menu ("destinations " + juce::String (s));

        if (s == ModulationMatrixComponent::noSourceMenu)
            menu.addItem (999, "Nothing", false, false);
        else
        {
            menu.addItem (100 + s, "Target " + juce::String (100 + s));
            menu.addItem (200, "Shared target");
        }

        return menu;
    }

    struct MatrixFixture : ::testing::Test
    {
        void SetUp() override
        {
            desktop.putOnScreen();
            desktop.addAndMakeVisible (widget);
            widget.setBounds (10, 10, 620, 260);
        }

        void attach (ParameterModulationMatrix& m)
        {
            widget.attachMatrix (&m);
            for (int s = 0; s < ModulationMatrixComponent::numDestinationMenus; ++s)
                widget.setDestinationMenu (s, makeDestinationMenu (s));
        }

        void press (ModulationMatrixComponent::ButtonIndex which, bool command = false)
        {
            const juce::ModifierKeys mods (command ? juce::ModifierKeys::commandModifier : 0);
            juce::ModifierKeys::currentModifiers = mods;
            auto& button = widget.getButton (which);
            mouse.clickAt (button, button.getLocalBounds().getCentre());
            juce::ModifierKeys::currentModifiers = {};
        }

        /** Opens the box's menu and clicks its row `menuRow`. */
        void choose (ComboBoxEx& box, int menuRow) { GuiTest::chooseInComboBox (mouse, box, menuRow); }

        void selectRow (int index)
        {
            mouse.clickAt (*widget.getRow (index), { widget.getRow (index)->getWidth() - 30, 33 });
        }

        std::vector<Assignment> assignments() const
        {
            std::vector<Assignment> list;
            for (int i = 0; i < matrix.getNumAssignments(); ++i)
                list.push_back (matrix.getAssignment (i));
            return list;
        }

        TestDesktop desktop { 700, 400 };
        GuiTest::ScreenMouse mouse { desktop };
        ParameterModulationMatrix matrix;
        ModulationMatrixComponent widget { "ModulationMatrixLayer1" };
    };
}

TEST_F (MatrixFixture, ANewRowIsEmptyAndItsSourceBringsItsDestinationMenu)
{
    PLIX_REQUIRE_DISPLAY();
    attach (matrix);

    press (ModulationMatrixComponent::addButton);
    ASSERT_EQ (widget.getNumRows(), 1);
    auto& row = *widget.getRow (0);
    EXPECT_EQ (assignments(), std::vector<Assignment> ({ { -1, -1, 0.0f } }));
    EXPECT_EQ (row.getSourceBox().getText(), "---");
    EXPECT_EQ (row.getDestinationBox().getText(), "---");
    EXPECT_EQ (row.getDestinationBox().getOwnMenu().getName(), "destinations 9");
    EXPECT_EQ (row.getAmountSlider().getValue(), 0.0);
    EXPECT_EQ (row.getValueLabel().getText(), "0.0000");
    EXPECT_EQ (widget.getSelectedRow(), -1);

    // "Velocity" (row 3 of the source menu): its menu at once, written to the matrix.
    choose (row.getSourceBox(), 3);
    EXPECT_EQ (row.getSourceBox().getText(), "Velocity");
    EXPECT_EQ (row.getDestinationBox().getOwnMenu().getName(), "destinations 3");
    EXPECT_EQ (assignments(), std::vector<Assignment> ({ { 3, -1, 0.0f } }));

    choose (row.getDestinationBox(), 0);
    EXPECT_EQ (row.getDestinationBox().getText(), "Target 103");
    EXPECT_EQ (assignments(), std::vector<Assignment> ({ { 3, 103, 0.0f } }));

    // Another source: its menu lacks 103, which shows "---" and stays in the matrix.
    choose (row.getSourceBox(), 0);
    EXPECT_EQ (row.getDestinationBox().getOwnMenu().getName(), "destinations 0");
    EXPECT_EQ (row.getDestinationBox().getSelectedId(), 103);
    EXPECT_EQ (row.getDestinationBox().getText(), "---");
    EXPECT_EQ (assignments(), std::vector<Assignment> ({ { 0, 103, 0.0f } }));

    // Clicking on the slider's track sets the amount; the label follows.
    auto& slider = row.getAmountSlider();
    const float quarter = 8.0f + (slider.getWidth() - 16.0f) * 0.625f;
    mouse.clickAt (slider, { juce::roundToInt (quarter), 20 });
    EXPECT_NEAR (matrix.getAssignment (0).amount, 0.25f, 0.02f);
    EXPECT_EQ (row.getValueLabel().getText(), ModulationMatrixComponent::formatAmount (slider.getValue()));
    EXPECT_EQ (widget.getSelectedRow(), 0);   // pressing the slider selected the row
}

TEST (ModulationMatrixAmount, ShowsFourDecimalsAndASignAboveZero)
{
    const std::pair<double, const char*> cases[] = {
        { 0.25, "+0.2500" }, { -0.5, "-0.5000" }, { 0.0, "0.0000" }, { 1.0, "+1.0000" }, { -1.0, "-1.0000" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (ModulationMatrixComponent::formatAmount (value), text) << value;
}

TEST_F (MatrixFixture, ButtonsSelectDeleteAndMoveRows)
{
    PLIX_REQUIRE_DISPLAY();
    for (int i = 0; i < 3; ++i)
        matrix.insertAssignment ({ i, 100 + i, 0.1f * (float) (i + 1) }, -1, false);
    attach (matrix);
    ASSERT_EQ (widget.getNumRows(), 3);
    EXPECT_EQ (widget.getRow (2)->getDestinationBox().getText(), "Target 102");

    // Without a selection: delete does nothing, down selects the first row.
    press (ModulationMatrixComponent::deleteButton);
    EXPECT_EQ (matrix.getNumAssignments(), 3);
    press (ModulationMatrixComponent::downButton);
    EXPECT_EQ (widget.getSelectedRow(), 0);

    // Up on row 0 without the command key: nothing. Down and up move only the selection.
    press (ModulationMatrixComponent::upButton);
    EXPECT_EQ (widget.getSelectedRow(), 0);
    press (ModulationMatrixComponent::downButton);
    press (ModulationMatrixComponent::downButton);
    press (ModulationMatrixComponent::downButton);
    EXPECT_EQ (widget.getSelectedRow(), 2);
    EXPECT_EQ (matrix.getAssignment (0).source, 0);

    // With the command key the row and its assignment move; the selection follows.
    press (ModulationMatrixComponent::upButton, true);
    EXPECT_EQ (widget.getSelectedRow(), 1);
    EXPECT_EQ (assignments(), std::vector<Assignment> ({ { 0, 100, 0.1f }, { 2, 102, 0.3f }, { 1, 101, 0.2f } }));
    EXPECT_EQ (widget.getRow (1)->getSourceBox().getText(), "Pitch Bend");
    EXPECT_EQ (widget.getRow (1)->getY(), ModulationMatrixComponent::rowHeight);
    EXPECT_TRUE (widget.getRow (1)->isSelected());
    EXPECT_FALSE (widget.getRow (2)->isSelected());
    press (ModulationMatrixComponent::downButton, true);
    press (ModulationMatrixComponent::downButton, true);   // already the last row
    EXPECT_EQ (widget.getSelectedRow(), 2);
    EXPECT_EQ (matrix.getAssignment (2), (Assignment { 2, 102, 0.3f }));

    // Deleting the last row selects the one above; a click off the rows selects none.
    press (ModulationMatrixComponent::deleteButton);
    EXPECT_EQ (assignments(), std::vector<Assignment> ({ { 0, 100, 0.1f }, { 1, 101, 0.2f } }));
    EXPECT_EQ (widget.getSelectedRow(), 1);
    mouse.clickAt (widget.getTable().getViewportComponent(), { 100, 3 * ModulationMatrixComponent::rowHeight });
    EXPECT_EQ (widget.getSelectedRow(), -1);
    selectRow (0);
    EXPECT_EQ (widget.getSelectedRow(), 0);
    press (ModulationMatrixComponent::deleteButton);
    press (ModulationMatrixComponent::deleteButton);
    EXPECT_EQ (widget.getNumRows(), 0);
    EXPECT_EQ (widget.getSelectedRow(), -1);
    EXPECT_EQ (matrix.getNumAssignments(), 0);
}

TEST_F (MatrixFixture, AWholesaleChangeRebuildsTheRowsAndSourcesDriveTheLiveBars)
{
    PLIX_REQUIRE_DISPLAY();
    attach (matrix);
    press (ModulationMatrixComponent::addButton);
    selectRow (0);

    // A preset load replaces the list: the rows follow, the selection goes.
    auto xml = juce::parseXML ("<ModulationMatrix/>");
    ParameterManager noParameters;
    matrix.loadFromXml (xml.get(), noParameters);
    for (int i = 0; i < 9; ++i)
        matrix.insertAssignment ({ i % 9, 200, -0.5f }, -1, false);
    ASSERT_TRUE (plixtest::runUntil ([&] { return widget.getNumRows() == 9; }));
    EXPECT_EQ (widget.getSelectedRow(), -1);
    EXPECT_EQ (widget.getRow (8)->getValueLabel().getText(), "-0.5000");
    EXPECT_EQ (widget.getRow (4)->getDestinationBox().getOwnMenu().getName(), "destinations 4");

    // More rows than fit: the list is as tall as its rows and scrolls.
    auto& content = widget.getTable().getViewportComponent();
    EXPECT_EQ (content.getHeight(), 9 * ModulationMatrixComponent::rowHeight);
    EXPECT_TRUE (widget.getTable().getViewport().canScrollVertically());
    EXPECT_EQ (content.getWidth(), widget.getTable().getWidth() - 2 - widget.getTable().getViewport().getScrollBarThickness());
    EXPECT_EQ (widget.getRow (8)->getWidth(), content.getWidth());

    matrix.setSourceValue (ParameterModulationMatrix::velocitySource, 0.75f);
    ASSERT_TRUE (plixtest::runUntil ([&] { return widget.getRow (3)->getAmountSlider().getModulationAmount() == 0.75f; }));
    EXPECT_EQ (widget.getRow (2)->getAmountSlider().getModulationAmount(), 0.0f);

    // Fewer rows: the list still fills the visible height.
    matrix.clear();
    ASSERT_TRUE (plixtest::runUntil ([&] { return widget.getNumRows() == 0; }));
    EXPECT_EQ (content.getHeight(), widget.getTable().getHeight() - 21);
}

TEST_F (MatrixFixture, DrawsItsRowsHeaderAndSelection)
{
    PLIX_REQUIRE_DISPLAY();
    matrix.insertAssignment ({ 0, 100, 0.5f }, -1, false);
    matrix.insertAssignment ({ 3, 200, -0.25f }, -1, false);
    matrix.insertAssignment ({ -1, -1, 0.0f }, -1, false);
    attach (matrix);
    selectRow (1);

    const auto image = GuiTest::render (widget);
    plixtest::writeRender (widget, "modulation_matrix.png");

    const auto rowInWidget = [&] (int i) { return widget.getLocalArea (widget.getRow (i), widget.getRow (i)->getLocalBounds()); };
    const auto countOf = [&] (juce::Rectangle<int> area, juce::uint32 argb)
    {
        return GuiTest::countPixels (image, area, [argb] (juce::Colour c) { return c.getARGB() == argb; });
    };

    // Even rows grey, the selected odd row orange; the header dark with white text.
    EXPECT_GT (countOf (rowInWidget (0), 0xFFC5C5C5), 200);
    EXPECT_GT (countOf (rowInWidget (1), 0xFFD09B59), 200);
    EXPECT_LT (countOf (rowInWidget (1), 0xFFA3A3A3), 20);
    const auto table = widget.getTable().getBounds();
    const auto header = juce::Rectangle<int> (table.getX() + 2, table.getY() + 2, table.getWidth() - 4, 16);
    EXPECT_GT (countOf (header, 0xFF5B5B5B), header.getWidth() * 8);
    EXPECT_GT (GuiTest::countPixels (image, header, [] (juce::Colour c) { return c.getBrightness() > 0.9f; }), 40);
    // A line under each row.
    EXPECT_EQ (image.getPixelAt (rowInWidget (0).getCentreX(), rowInWidget (0).getBottom() - 1).getBrightness(), 0.0f);
    // The button row sits above the table, inside the thick outline.
    EXPECT_EQ (widget.getButton (ModulationMatrixComponent::addButton).getParentComponent()->getBounds(),
               juce::Rectangle<int> (5, 4, 4 * 24, 24));
    EXPECT_EQ (table.getY(), 4 + 24 + 3);
}

TEST (ModulationMatrixSkin, SizeAndPositionComeFromTheSkinElement)
{
    struct Case { const char* element; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { "<ModulationMatrix name=\"m\"><pos left=\"10\" top=\"20\"/><size width=\"500\" height=\"150\"/></ModulationMatrix>", { 10, 20, 500, 150 } },
        { "<ModulationMatrix name=\"m\"><size width=\"500\"/></ModulationMatrix>", { 0, 0, 500, 0 } },
        { "<ModulationMatrix name=\"m\"><pos left=\"7\"/></ModulationMatrix>", { 7, 0, 400, 200 } },
    };

    for (const auto& c : cases)
    {
        plixtest::TestSkinHost host;
        auto panel = plixtest::buildSkin (host, {}, c.element);
        ASSERT_NE (panel, nullptr);
        auto* widget = plixtest::findWidget<ModulationMatrixComponent> (*panel, "m");
        ASSERT_NE (widget, nullptr) << c.element;
        EXPECT_EQ (widget->getBounds(), c.bounds) << c.element;
    }

    // Read under another tag, the widget takes the default size.
    plixtest::TestSkinHost host;
    Skin skin (host, "Test");
    ModulationMatrixComponent widget;
    auto other = juce::parseXML ("<Other><size width=\"10\" height=\"10\"/></Other>");
    widget.loadFromXml (*other, skin);
    EXPECT_EQ (widget.getBounds().getWidth(), 400);
    EXPECT_EQ (widget.getBounds().getHeight(), 200);
}

//==============================================================================
namespace
{
    using MORVANTA::Morvanta;

    /** How bright one note of layer 1 is: the share of its power above 1 kHz
        (its eighth harmonic), in dB. */
    double brightnessOfNote (Morvanta& plugin, int velocity)
    {
        constexpr double rate = 44100.0;
        constexpr int blockSize = 512, order = 14, size = 1 << order;
        plugin.resetAllLayerNotes();
        juce::AudioBuffer<float> buffer (Morvanta::numOutputChannels, blockSize);
        std::vector<float> data ((size_t) size * 2, 0.0f);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) velocity), 0);

        // Past the attack, a stretch of the held note.
        for (int done = -4 * blockSize; done < size; done += blockSize)
        {
            plugin.processBlock (buffer, midi);
            midi.clear();
            for (int i = 0; i < blockSize; ++i)
                if (done + i >= 0 && done + i < size)
                    data[(size_t) (done + i)] = buffer.getSample (0, i) + buffer.getSample (1, i);
        }

        plugin.resetAllLayerNotes();
        juce::dsp::WindowingFunction<float> (size, juce::dsp::WindowingFunction<float>::hann).multiplyWithWindowingTable (data.data(), size);
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

        double high = 1.0e-20, total = 1.0e-20;
        for (int bin = 1; bin < size / 2; ++bin)
        {
            const double power = (double) data[(size_t) bin] * data[(size_t) bin];
            high += bin * rate / size >= 1000.0 ? power : 0.0;
            total += power;
        }

        EXPECT_GT (total, 1.0e-6) << "the note is silent";
        return 10.0 * std::log10 (high / total);
    }
}

TEST_F (MatrixFixture, VelocityAssignedToCutoffInTheTableOpensTheLouderNoteMore)
{
    PLIX_REQUIRE_DISPLAY();
    std::unique_ptr<Morvanta> plugin (dynamic_cast<Morvanta*> (createPluginFilter()));
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 512);
    auto& manager = plugin->getParameterManager();
    manager.getParameter (86)->setNormalisedValue (0.5f);   // the cutoff half open
    manager.getParameter (92)->setNormalisedValue (0.0f);   // no resonance peak
    manager.getParameter (190)->setNormalisedValue (0.0f);  // no reverb or delay tail
    manager.getParameter (191)->setNormalisedValue (0.0f);

    // The editor's menus, attached to layer 1's matrix (let go before the plug-in goes):
    // the per-note columns get the velocity menu, the others the common one.
    namespace Menus = MORVANTA::ParameterMenus;
    const auto common = Menus::makeCommonControllerMenu (manager);
    widget.attachMatrix (&plugin->getModulationMatrix (0));
    const std::unique_ptr<void, std::function<void (void*)>> detach (this, [this] (void*) { widget.attachMatrix (nullptr); });
    for (int column = 0; column < ModulationMatrixComponent::numDestinationMenus; ++column)
        widget.setDestinationMenu (column, ParameterModulationMatrix::isPerNoteSource (column) ? Menus::makeVelocityMenu (manager)
                                         : column == ModulationMatrixComponent::noSourceMenu  ? Menus::makeUnknownControllerMenu (common)
                                                                                               : common);

    const double softBefore = brightnessOfNote (*plugin, 20), loudBefore = brightnessOfNote (*plugin, 127);

    // Add a row, pick "Velocity", then Filters > Cutoff in its menu, then a full amount.
    press (ModulationMatrixComponent::addButton);
    auto& row = *widget.getRow (0);
    choose (row.getSourceBox(), ParameterModulationMatrix::velocitySource);
    ASSERT_EQ (row.getDestinationBox().getOwnMenu().getName(), "parameterChoiceMenuForVelocity");

    mouse.clickAt (row.getDestinationBox(), { 40, 10 });
    auto& menu = row.getDestinationBox().getShownMenu();
    ASSERT_TRUE (menu.isOpen());
    int filtersRow = -1;
    for (int i = 0; i < menu.getNumItems(); ++i)
        if (menu.getItem (i)->text == "Filters")
            filtersRow = i;
    ASSERT_GE (filtersRow, 0);
    auto& root = *menu.getPopupLayer()->getWindow (0);
    mouse.moveTo (root, { root.getWidth() / 2, 9 + PopupMenuEx::rowHeight * filtersRow });
    ASSERT_TRUE (plixtest::runUntil ([&] { return menu.isOpen() && menu.getPopupLayer()->getNumWindows() == 2; }));
    auto& sub = *menu.getPopupLayer()->getWindow (1);
    mouse.moveTo (sub, { sub.getWidth() / 2, 9 });
    mouse.clickAt (sub, { sub.getWidth() / 2, 9 });
    GuiTest::pumpMessages();
    EXPECT_EQ (row.getDestinationBox().getText(), "Cutoff");

    auto& slider = row.getAmountSlider();
    mouse.clickAt (slider, { slider.getWidth() - 2, 20 });
    EXPECT_EQ (row.getValueLabel().getText(), "+1.0000");
    EXPECT_EQ (plugin->getModulationMatrix (0).getAssignment (0), (Assignment { ParameterModulationMatrix::velocitySource, 86, 1.0f }));

    const double soft = brightnessOfNote (*plugin, 20), loud = brightnessOfNote (*plugin, 127);
    // Velocity adds to the cutoff: both notes open up, the loud one (which
    // reaches the top) the most. Before the edit the two were alike.
    EXPECT_NEAR (softBefore, loudBefore, 0.5);
    EXPECT_GT (soft, softBefore + 6.0) << "soft " << softBefore << " dB before, " << soft << " dB after";
    EXPECT_GT (loud - soft, 2.0) << "soft " << soft << " dB, loud " << loud << " dB";

    // The amount turned fully negative: both darker, the loud note the darkest.
    mouse.clickAt (slider, { 2, 20 });
    EXPECT_EQ (row.getValueLabel().getText(), "-1.0000");
    const double softNegative = brightnessOfNote (*plugin, 20), loudNegative = brightnessOfNote (*plugin, 127);
    EXPECT_LT (softNegative, softBefore - 6.0);
    EXPECT_GT (softNegative - loudNegative, 2.0) << "soft " << softNegative << " dB, loud " << loudNegative << " dB";

    // Without the row the two notes are about as bright as before.
    selectRow (0);
    press (ModulationMatrixComponent::deleteButton);
    EXPECT_EQ (plugin->getModulationMatrix (0).getNumAssignments(), 0);
    EXPECT_NEAR (brightnessOfNote (*plugin, 127), loudBefore, 1.0);
    EXPECT_NEAR (brightnessOfNote (*plugin, 20), softBefore, 1.0);
}
