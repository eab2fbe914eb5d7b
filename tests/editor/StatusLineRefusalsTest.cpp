// The synthesizer's status line against a real processor, in a real window, driven by
// the X server's own pointer: a skin refused at start or in a restored state is said and
// stays the user's choice, a message longer than the line is read whole in its tooltip,
// and refused skins and maps stay said while the user opens the options to fix them.

#include "EditorTestSupport.h"
#include "gui/GuiTestSupport.h"

#include "common/ServerKeyboard.h"
#include "editor/MorvantaEditor.h"
#include "framework/resources/XmlReader.h"
#include "gui/skin/SkinHost.h"

namespace
{
    using editortest::dispatchUntil;
    using editortest::skinsFolderOf;
    using editortest::writeRender;

    const juce::String compact ("Plix-562 Compact"), large ("Plix-562 Large");
    const juce::String largeRefused ("Skin 'Plix-562 Large' could not be loaded: its package is not a zip archive.");

    /** The dark pixels of a picture's area: black tooltip text, never its grey outline. */
    int ink (const juce::Image& picture, juce::Rectangle<int> area)
    {
        return GuiTest::countPixels (picture, area, [] (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() < 0.2f; });
    }

    /** The ink of the whole tip drawn on one line, as a tooltip without an edge to meet would show it. */
    int inkOfWholeText (DefaultLookAndFeel& lf, const juce::String& text)
    {
        const auto size = lf.getTooltipSize (text);
        juce::Image line (juce::Image::ARGB, size.x, size.y, true);
        juce::Graphics g (line);
        g.fillAll (lf.findColour (juce::TooltipWindow::backgroundColourId));
        lf.drawTooltip (g, text, size.x, size.y);
        return ink (line, line.getBounds().reduced (2));
    }

    /** The product with both shipped skins installed; restarted as a user or a host starts it again. */
    class StatusLineRefusalsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            PLIX_REQUIRE_DISPLAY();
            plugin.reset (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()));
            ASSERT_NE (plugin, nullptr);
            const auto skins = skinsFolderOf (*plugin);
            ASSERT_TRUE (skins.createDirectory().wasOk());

            for (const auto& name : { compact, large })
            {
                const auto package = SkinHost::packageFileIn (juce::File (PLIX_SKINS_DIR).getChildFile ("Skins"), name);
                ASSERT_TRUE (package.copyFileTo (SkinHost::packageFileIn (skins, name))) << package.getFullPathName();
            }
        }

        void TearDown() override
        {
            plixtest::parkServerPointer();
            window.reset();
            plugin.reset();
        }

        /** A new instance; the settings file, when given, is written after the old one wrote its own. */
        void restart (const juce::String& settingsBody = {})
        {
            const auto settingsFile = plugin->getUserSettingsFile();
            const auto pluginName = plugin->getPluginName();
            window.reset();
            plugin.reset();

            if (settingsBody.isNotEmpty())
            {
                ASSERT_TRUE (settingsFile.replaceWithText ("<UserSettings application=\"" + pluginName + "\">"
                                                           + settingsBody + "</UserSettings>"));
            }

            plugin.reset (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()));
            ASSERT_NE (plugin, nullptr);
        }

        void breakLargeSkin()
        {
            ASSERT_TRUE (SkinHost::packageFileIn (skinsFolderOf (*plugin), large).replaceWithText ("not a zip"));
        }

        /** The host's window with the editor, the first start's installer question closed. */
        MORVANTA::MorvantaEditor& openWindow()
        {
            window.reset (plugin->createEditor());
            EXPECT_NE (window, nullptr);
            window->addToDesktop (0);
            window->setVisible (true);
            editor = dynamic_cast<MORVANTA::MorvantaEditor*> (window->getChildComponent (0));
            EXPECT_NE (editor, nullptr);

            if (auto* installer = editor->getInstallerWindow())
                installer->hide();

            GuiTest::pumpMessages();
            return *editor;
        }

        void pointAt (juce::Component& target)
        {
            ASSERT_TRUE (plixtest::moveServerPointer (target.localPointToGlobal (target.getLocalBounds().getCentre())));
        }

        void clickOn (juce::Component& target)
        {
            pointAt (target);
            GuiTest::pumpMessages();
            ASSERT_TRUE (plixtest::clickServerPointer());
            GuiTest::pumpMessages();
        }

        /** The pointer rests on the status line until its tooltip shows: every word of the line's
            text is drawn inside the tip, and the tip inside the editor. */
        void expectTooltipShowsTheWholeLine (const juce::String& renderName)
        {
            auto& bar = editor->getStatusBar();
            ASSERT_TRUE (bar.isTextCut());
            pointAt (bar);

            // The window under a person's pointer has the input focus (a window manager gives it).
            for (int i = 0; i < 100 && ! juce::Process::isForegroundProcess(); ++i)
            {
                if (auto* peer = window->getPeer())
                    peer->grabFocus();

                GuiTest::pumpMessages();
            }

            juce::TooltipWindow* tip = nullptr;
            ASSERT_TRUE (dispatchUntil ([&]
            {
                tip = editor->getTooltips().getWindow();
                return tip != nullptr && tip->isVisible();
            }));

            const auto area = tip->getBounds();
            EXPECT_TRUE (editor->getLocalBounds().contains (area)) << area.toString();
            const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            const int whole = inkOfWholeText (editor->getDefaultLookAndFeel(), bar.getText());
            ASSERT_GT (whole, 1000);
            EXPECT_NEAR (ink (picture, area.reduced (2)), whole, whole / 25) << "text lost outside the tip";
            // Nothing runs into the tip's sides (text cut there would); its rounded corners show the skin.
            const auto sides = area.reduced (0, 5);
            EXPECT_EQ (ink (picture, sides.withWidth (5)), 0);
            EXPECT_EQ (ink (picture, sides.withTrimmedLeft (sides.getWidth() - 5)), 0);
            writeRender (picture, renderName);
        }

        std::unique_ptr<MORVANTA::Morvanta> plugin;
        std::unique_ptr<juce::AudioProcessorEditor> window;
        MORVANTA::MorvantaEditor* editor = nullptr;
    };
}

TEST_F (StatusLineRefusalsTest, ARefusedDefaultSkinAndBothMapsAreReadWholeAlsoWithTheOptionsOpenAndTheChoiceIsKept)
{
    // The user chose the larger skin, whose package later broke, and two maps in folders
    // with long names: a MIDI control map past its kind's ceiling and a document that is no host map.
    breakLargeSkin();
    const auto maps = plugin->getUserDataFolder().getChildFile ("Maps for the second keyboard of the studio and the live set")
                                                 .getChildFile ("Controllers and host parameters, checked before every concert");
    ASSERT_TRUE (maps.createDirectory().wasOk());
    const auto midiMap = maps.getChildFile ("Faders of the second keyboard, large version.mvccmap");
    const auto hostMap = maps.getChildFile ("Host parameters of the live set, damaged copy.mvhpmap");
    juce::MemoryBlock spaces ((size_t) XmlReader::maxFileBytes (XmlReader::midiControlMap) + 1);
    spaces.fillWith ((juce::uint8) ' ');
    ASSERT_TRUE (midiMap.replaceWithData (spaces.getData(), spaces.getSize()));
    ASSERT_TRUE (hostMap.replaceWithText ("<AnotherSynthMap/>"));

    restart ("<Editor><Skin name=\"" + large + "\"/></Editor>"
             "<MidiControlMap default=\"yes\" file=\"" + midiMap.getFullPathName() + "\"/>"
             "<HostParametersMap default=\"yes\" file=\"" + hostMap.getFullPathName() + "\"/>");
    const auto settingsFile = plugin->getUserSettingsFile();
    auto& e = openWindow();
    auto& bar = e.getStatusBar();

    // Started on the other skin, with the refusal said next to the maps'.
    ASSERT_TRUE (dispatchUntil ([&] { return bar.getText().contains (hostMap.getFullPathName()); })) << bar.getText();
    const auto said = bar.getText();
    EXPECT_EQ (e.getCurrentSkinName(), compact);
    EXPECT_TRUE (said.contains (largeRefused)) << said;
    EXPECT_TRUE (said.contains (midiMap.getFullPathName())) << said;
    EXPECT_EQ (e.getDefaultSkinName(), large);
    ASSERT_NE (e.getGUISettingsPage(), nullptr);
    EXPECT_EQ (e.getGUISettingsPage()->getSelectedDefaultSkin(), large);

    expectTooltipShowsTheWholeLine ("status-line-tooltip-wrapped.png");

    // The options opened from the skin's button: the line still says it, above the options'
    // veil, where the pointer finds it and its tooltip shows it whole.
    auto* optionsButton = BasePluginEditor::findChildByName (e.getMainPanel(), "OptionsButton");
    ASSERT_NE (optionsButton, nullptr);
    clickOn (*optionsButton);
    ASSERT_TRUE (dispatchUntil ([&] { return e.getOptionsWindow().isVisible(); }));
    EXPECT_EQ (bar.getText(), said);
    EXPECT_EQ (e.getComponentAt (e.getLocalPoint (&bar, bar.getLocalBounds().getCentre())), &bar);
    expectTooltipShowsTheWholeLine ("status-line-tooltip-options-open.png");

    // On the page that fixes the skin, which names the user's choice.
    auto& tabs = e.getOptionsWindow().getTabs();
    const int guiTab = tabs.getTabNames().indexOf ("GUI");
    ASSERT_GE (guiTab, 0);
    clickOn (*tabs.getTabbedButtonBar().getTabButton (guiTab));
    ASSERT_EQ (tabs.getCurrentTabIndex(), guiTab);
    EXPECT_EQ (bar.getText(), said);
    plixtest::parkServerPointer();
    ASSERT_TRUE (dispatchUntil ([&] { return e.getTooltips().getWindow() == nullptr || ! e.getTooltips().getWindow()->isVisible(); }));
    writeRender (e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f), "status-line-options-gui-page.png");

    // Quitting keeps the user's choice in the settings, not the skin shown instead.
    window.reset();
    plugin.reset();
    const auto settings = juce::parseXML (settingsFile);
    ASSERT_NE (settings, nullptr);
    const auto* editorSettings = settings->getChildByName ("Editor");
    ASSERT_NE (editorSettings, nullptr);
    ASSERT_NE (editorSettings->getChildByName ("Skin"), nullptr);
    EXPECT_EQ (editorSettings->getChildByName ("Skin")->getStringAttribute ("name"), large);
}

TEST_F (StatusLineRefusalsTest, AStateNamingASkinWhosePackageBrokeIsSaidAndSavedWithIt)
{
    // A project saved with the larger skin.
    openWindow();
    ASSERT_TRUE (editor->setSkinIfValid (large));
    juce::MemoryBlock project;
    plugin->getStateInformation (project);

    // Opened again after that skin's package broke.
    breakLargeSkin();
    restart();
    auto& e = openWindow();
    ASSERT_EQ (e.getCurrentSkinName(), compact);
    plugin->setStateInformation (project.getData(), (int) project.getSize());
    ASSERT_TRUE (dispatchUntil ([&] { return e.getStatusBar().getText().isNotEmpty(); }));
    EXPECT_EQ (e.getStatusBar().getText(), largeRefused);
    EXPECT_EQ (e.getCurrentSkinName(), compact);
    ASSERT_NE (e.getMainPanel(), nullptr);
    EXPECT_TRUE (e.getMainPanel()->isVisible());
    writeRender (e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f), "status-line-state-skin-refused.png");

    // Saved again with the window closed and the instance gone: the project still names that skin.
    window.reset();
    juce::MemoryBlock savedAgain;
    plugin->getStateInformation (savedAgain);
    plugin.reset();
    const auto state = XmlReader::parseBinaryState (savedAgain.getData(), (int) savedAgain.getSize());
    ASSERT_NE (state, nullptr);
    const auto* editorState = state->getChildByName ("Editor");
    ASSERT_NE (editorState, nullptr);
    ASSERT_NE (editorState->getChildByName ("Skin"), nullptr);
    EXPECT_EQ (editorState->getChildByName ("Skin")->getStringAttribute ("name"), large);
}
