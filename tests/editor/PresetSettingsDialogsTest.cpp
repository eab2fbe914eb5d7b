// The global and timbre preset settings dialogs against a real processor:
// clicks set parameters, parameter changes from elsewhere set the controls
// without an echo, and the timbre dialog follows the selected layer.

#include "gui/ControlTestSupport.h"

#include "editor/presets/GlobalPresetSettingsComponent.h"
#include "editor/presets/TimbrePresetSettingsComponent.h"
#include "processor/Morvanta.h"

#include <memory>

using GuiTest::TestDesktop;
using MORVANTA::Morvanta;
using MORVANTA::TimbrePresetSettingsComponent;
using MORVANTA::GlobalPresetSettingsComponent;

namespace
{
    // Each test builds its dialog as a local variable, so the dialog is destroyed before the
    // desktop it was added to and the plug-in it works on.
    struct DialogFixture : ::testing::Test
    {
        void SetUp() override { desktop.putOnScreen(); }

        Parameter& parameter (int index) { return *plugin->getParameterManager().getParameter (index); }

        // Clicks 8 pixels in from the button's left edge and half way down, through the screen
        // mouse rather than by calling the button. The group has to be on screen for the click to
        // land, so a test brings its tab to the front first.
        void clickChoice (RadioButtons_V2& group, int index)
        {
            auto& button = *group.getButton (index);
            mouse.clickAt (button, { 8, button.getHeight() / 2 });
        }

        /** Lets the parameters' deferred controller updates arrive. */
        static void settle() { GuiTest::pumpMessages(); }

        plixtest::ParameterCounter counter;   // parameters keep their listeners: it outlives the plug-in
        std::unique_ptr<Morvanta> plugin { dynamic_cast<Morvanta*> (createPluginFilter()) };
        TestDesktop desktop { 1000, 500 };
        GuiTest::ScreenMouse mouse { desktop };
    };

    constexpr int layer2 = 2000;   // the parameters of layer 2 are 2000 + k
}

TEST_F (DialogFixture, TimbreControlsSetTheirParametersAndFollowThemWithoutEcho)
{
    PLIX_REQUIRE_DISPLAY();
    TimbrePresetSettingsComponent dialog (*plugin);
    desktop.addChildComponent (dialog);
    dialog.show();
    dialog.getTabs().setCurrentTabIndex (1);
    ASSERT_TRUE (dialog.getSustainPedalButtons().isShowing());

    // "Note sustained" sets 128 true; "Note not sustained" false.
    clickChoice (dialog.getSustainPedalButtons(), 0);
    EXPECT_FALSE (plugin->getParameterManager().getBoolValue (128));
    clickChoice (dialog.getSustainPedalButtons(), 1);
    EXPECT_TRUE (plugin->getParameterManager().getBoolValue (128));

    clickChoice (dialog.getVelocityCurveButtons(), 5);
    EXPECT_EQ (plugin->getParameterManager().getIntValue (127), 5);
    EXPECT_EQ (dialog.getVelocityCurveButtons().getPicture().getFrame(), 5);   // the chosen curve's picture

    // On the page that came in with its tab, every choice's text fits its button after the circle.
    for (int i = 0; i < dialog.getVelocityCurveButtons().getNumButtons(); ++i)
    {
        auto& b = *dialog.getVelocityCurveButtons().getButton (i);
        const auto font = b.getLookAndFeel().getTextButtonFont (b, b.getHeight());
        // The circle takes 1.2 times the button's height, less 2 pixels: a button 200 wide and 20
        // high leaves 200 - 24 + 2 = 178 pixels for its text.
        EXPECT_GE ((float) (b.getWidth() - (int) (1.2f * (float) b.getHeight()) + 2), font.getStringWidthFloat (b.getButtonText()))
            << b.getButtonText();
    }
    clickChoice (dialog.getPolyphonyModeButtons(), 1);
    EXPECT_EQ (plugin->getParameterManager().getIntValue (129), 1);
    // Read before the click, so the check holds whichever state the parameter starts in.
    const bool restart = plugin->getParameterManager().getBoolValue (130);
    mouse.clickAt (dialog.getHardRestartCheckBox(), { 8, 10 });
    EXPECT_EQ (plugin->getParameterManager().getBoolValue (130), ! restart);

    // From elsewhere: the control follows and nothing comes back.
    settle();
    // The counter joins only after settle() has delivered what the clicks left pending; otherwise
    // late updates from them could be counted too.
    for (int index : { 127, 128, 129, 130 })
        parameter (index).addListener (&counter);
    // Each of the four writes changes a value the clicks left behind: 128 from true, 127 from 5,
    // 129 from 1 and 130 from the toggled state. One notification apiece makes 4, so a write-back
    // reported by a control shows up as a higher count.
    plugin->getParameterManager().setBoolValue (128, false);
    plugin->getParameterManager().setIntValue (127, 0);
    plugin->getParameterManager().setIntValue (129, 0);
    plugin->getParameterManager().setBoolValue (130, restart);
    settle();
    EXPECT_EQ (dialog.getSustainPedalButtons().getSelectedIndex(), 0);
    EXPECT_EQ (dialog.getVelocityCurveButtons().getSelectedIndex(), 0);
    EXPECT_EQ (dialog.getPolyphonyModeButtons().getSelectedIndex(), 0);
    EXPECT_EQ (dialog.getHardRestartCheckBox().isChecked(), restart);
    EXPECT_EQ (counter.values, 4);

    plixtest::writeRender (dialog, "timbre_settings_miscellaneous.png");
    dialog.getTabs().setCurrentTabIndex (0);
    plixtest::writeRender (dialog, "timbre_settings_pitch_tracking.png");
    EXPECT_TRUE (dialog.getPitchTracking().isShowing());

    mouse.clickAt (dialog.getOkButton(), { 5, 5 });
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (DialogFixture, TheTimbreDialogFollowsTheSelectedLayer)
{
    PLIX_REQUIRE_DISPLAY();
    auto& manager = plugin->getParameterManager();
    manager.setIntValue (256, 1);
    // The layers hold opposite values here, so the selected index tells which one the dialog
    // shows: 1 for layer 1, 0 for layer 2.
    manager.setBoolValue (1000 + 128, true);
    manager.setBoolValue (layer2 + 128, false);
    manager.setIntValue (layer2 + 127, 6);
    manager.setIntValue (layer2 + 129, 1);
    // The value goes to the second layer's matrix, and 0.125 is exact in binary, so the later
    // comparison can use plain equality.
    plugin->getModulationMatrix (1).setPitchScale (60, false, 0.125f);

    TimbrePresetSettingsComponent dialog (*plugin);
    desktop.addChildComponent (dialog);
    dialog.show();
    settle();
    EXPECT_EQ (dialog.getEditedLayer(), 0);
    // Compares addresses: the page must work on the plug-in's own matrix for that layer, not on a
    // copy.
    EXPECT_EQ (dialog.getPitchTracking().getMatrix(), &plugin->getModulationMatrix (0));
    EXPECT_EQ (dialog.getSustainPedalButtons().getSelectedIndex(), 1);

    // Parameter 256 counts layers from 1 and getEditedLayer() from 0, so 2 here becomes 1 there.
    manager.setIntValue (256, 2);
    settle();
    EXPECT_EQ (dialog.getEditedLayer(), 1);
    EXPECT_EQ (dialog.getPitchTracking().getMatrix(), &plugin->getModulationMatrix (1));
    EXPECT_EQ (dialog.getPitchTracking().getValue (60), 0.125f);
    EXPECT_EQ (dialog.getSustainPedalButtons().getSelectedIndex(), 0);
    EXPECT_EQ (dialog.getVelocityCurveButtons().getSelectedIndex(), 6);
    EXPECT_EQ (dialog.getPolyphonyModeButtons().getSelectedIndex(), 1);

    // Edits now land in layer 2.
    dialog.getTabs().setCurrentTabIndex (1);
    // Layer 2 has held false for 128 since the start of the test. A dialog still writing to layer
    // 1 would leave it false.
    clickChoice (dialog.getSustainPedalButtons(), 1);
    EXPECT_TRUE (manager.getBoolValue (layer2 + 128));
}

TEST (TimbreDialogLayer, OnlySelectionsOneToEightNameALayer)
{
    // The pairs cover both edges of the range: 1 and 8 give 0 and 7, while 0 and 9 just outside
    // give -1, as do a negative number and a far larger one.
    const std::pair<int, int> cases[] = { { 1, 0 }, { 8, 7 }, { 3, 2 }, { 0, -1 }, { 9, -1 }, { -1, -1 }, { 256, -1 } };
    for (const auto& [selection, layer] : cases)
        EXPECT_EQ (TimbrePresetSettingsComponent::layerForSelection (selection), layer) << selection;
}

TEST_F (DialogFixture, TheGlobalDialogSetsTheSyncModeAndFollowsIt)
{
    PLIX_REQUIRE_DISPLAY();
    GlobalPresetSettingsComponent dialog (*plugin);
    desktop.addChildComponent (dialog);
    dialog.show();
    auto& manager = plugin->getParameterManager();
    // Checked without settle(), so the dialog has to take over the current mode by the time it is
    // shown, not through a later update.
    EXPECT_EQ (dialog.getSyncModeButtons().getSelectedIndex(), manager.getIntValue (1));

    clickChoice (dialog.getSyncModeButtons(), 1);
    EXPECT_EQ (manager.getIntValue (1), 1);
    EXPECT_EQ (manager.getText (1), "All together");

    settle();
    parameter (1).addListener (&counter);
    // The click left the mode at 1, so 2 is a real change and is expected to give exactly one
    // notification.
    manager.setIntValue (1, 2);
    settle();
    EXPECT_EQ (dialog.getSyncModeButtons().getSelectedIndex(), 2);
    EXPECT_EQ (counter.values, 1);

    // Laid out in its content area: the group across the top, OK at the bottom right.
    const auto content = dialog.getContentArea();
    EXPECT_EQ (dialog.getSyncModeButtons().getPosition(), content.getPosition());
    EXPECT_EQ (dialog.getSyncModeButtons().getWidth(), content.getWidth());
    EXPECT_EQ (dialog.getOkButton().getBounds().getBottomRight(), content.getBottomRight());
    plixtest::writeRender (dialog, "global_settings.png");

    mouse.clickAt (dialog.getOkButton(), { 5, 5 });
    EXPECT_FALSE (dialog.isVisible());
}
