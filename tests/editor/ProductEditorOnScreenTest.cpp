// The synthesizer's own editor with the skins the build draws, in a window on the
// display as a host shows it, driven by mouse events: the delay's linked right
// time, the memory the editor keeps over browsers, pages and skin switches, and what
// wakes an idle editor (its keyboard, its tooltips).
// Pictures go to "skin-screenshots" beside the test program.

#include "gui/ControlTestSupport.h"
#include "gui/GuiTestSupport.h"

#include "editor/InstallFactoryPresetsWindow.h"
#include "editor/MorvantaEditor.h"
#include "gui/skin/GFXDisplay.h"
#include "gui/ColourContrast.h"
#include "gui/ModulationMatrixComponent.h"
#include "gui/TabbedComponentEx.h"
#include "gui/ToolbarDrawableButton.h"
#include "gui/skin/GFXButton.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/GFXToggleButton.h"
#include "gui/skin/NumericDisplay.h"

#include <malloc.h>
#include <thread>
#include <unistd.h>

namespace
{
    const juce::StringArray productSkins { "Plix-562 Compact", "Plix-562 Large" };

    void writePicture (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("skin-screenshots");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    template <typename Type>
    void collect (juce::Component& root, std::vector<Type*>& found)
    {
        if (auto* c = dynamic_cast<Type*> (&root))
            found.push_back (c);
        for (auto* child : root.getChildren())
            collect (*child, found);
    }

    /** The product, the shipped skins in its data folder, its editor in a window. */
    class ProductEditorOnScreenTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            PLIX_REQUIRE_DISPLAY();
            plugin.reset (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()));
            ASSERT_NE (plugin, nullptr);

            const auto skins = plugin->getCommonDataFolder().getChildFile (BasePluginEditor::skinsFolderName);
            skins.createDirectory();
            for (const auto& name : productSkins)
            {
                const auto package = SkinHost::packageFileIn (juce::File (PLIX_SKINS_DIR).getChildFile ("Skins"), name);
                ASSERT_TRUE (package.copyFileTo (SkinHost::packageFileIn (skins, name))) << package.getFullPathName();
            }

            window.reset (plugin->createEditor());
            ASSERT_NE (window, nullptr);
            window->addToDesktop (0);
            window->setVisible (true);
            editor = dynamic_cast<MORVANTA::MorvantaEditor*> (window->getChildComponent (0));
            ASSERT_NE (editor, nullptr);
            closeOverlays();   // the first start's question about the factory presets
        }

        void TearDown() override
        {
            window.reset();
            plugin.reset();
        }

        /** Hides every in-editor window that is open, as its close button would. */
        void closeOverlays()
        {
            GuiTest::pumpMessages();
            std::vector<ModalComponent*> overlays;
            collect (*editor, overlays);
            for (auto* overlay : overlays)
                if (overlay->isVisible())
                    overlay->hide();
            GuiTest::pumpMessages();
        }

        template <typename Type>
        Type& element (const juce::String& name)
        {
            auto* found = dynamic_cast<Type*> (BasePluginEditor::findChildByName (editor->getMainPanel(), name));
            if (found == nullptr)
                throw std::runtime_error ((name + " is missing").toStdString());
            return *found;
        }

        ParameterManager& parameters() { return plugin->getParameterManager(); }

        std::unique_ptr<MORVANTA::Morvanta> plugin;
        std::unique_ptr<juce::AudioProcessorEditor> window;
        MORVANTA::MorvantaEditor* editor = nullptr;
    };

    /** The brightest channel sum among a component's pixels: how strongly its digits show. */
    int brightest (juce::Component& editorRoot, juce::Component& c)
    {
        const auto picture = editorRoot.createComponentSnapshot (editorRoot.getLocalArea (&c, c.getLocalBounds()), true, 1.0f);
        int most = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                const auto p = picture.getPixelAt (x, y);
                most = juce::jmax (most, p.getRed() + p.getGreen() + p.getBlue());
            }
        return most;
    }

    /** Runs the message loop until the condition holds (bounded, never a timing assertion). */
    template <typename Condition>
    bool runUntil (Condition&& condition)
    {
        for (int i = 0; i < 200 && ! condition(); ++i)
            GuiTest::pumpMessages();
        return condition();
    }

    /** Resident memory of this process in bytes. */
    double residentBytes()
    {
        const auto statm = juce::File ("/proc/self/statm").loadFileAsString();
        return statm.fromFirstOccurrenceOf (" ", false, false).getDoubleValue() * (double) ::sysconf (_SC_PAGESIZE);
    }
}

TEST_F (ProductEditorOnScreenTest, ALinkedRightDelayTimeShowsTheLeftTimeDimmed)
{
    editor->handleEditorEvent (nullptr, MORVANTA::MorvantaEditor::mixerView);
    for (auto [index, value] : { std::pair { 236, 3 }, { 237, 16 }, { 239, 5 }, { 240, 8 } })
        parameters().setIntValue (index, value);
    GuiTest::pumpMessages();

    auto& link = element<GFXToggleButton> ("FX2RightLinkedToggle");
    auto& leftNumerator = element<NumericDisplay> ("FX2DelayTimeLeftNominator");
    auto& rightNumerator = element<NumericDisplay> ("FX2DelayTimeRightNominator");
    auto& rightDenominator = element<NumericDisplay> ("FX2DelayTimeRightDenominator");
    ASSERT_FALSE (link.getToggleState());
    const int lit = brightest (*editor, rightNumerator);

    GuiTest::click (link);
    ASSERT_TRUE (runUntil ([&] { return ! rightNumerator.isEnabled(); }));
    editor->timerTick();

    // The left time, in digits plainly there but dimmer than the live ones.
    EXPECT_EQ (rightNumerator.getValue(), 3.0);
    EXPECT_EQ (rightDenominator.getValue(), 16.0);
    const int dimmed = brightest (*editor, rightNumerator);
    EXPECT_LT (dimmed, lit * 3 / 4);
    EXPECT_GT (dimmed, lit / 4) << "dimmed, not blank";
    writePicture (editor->createComponentSnapshot (editor->getLocalArea (&leftNumerator, leftNumerator.getLocalBounds())
                                                       .withSizeKeepingCentre (420, 150), true, 1.0f),
                  "Delay with LINK L on");

    // Linked, the right side follows the left time as it changes.
    parameters().setIntValue (236, 7);
    GuiTest::pumpMessages();
    editor->timerTick();
    EXPECT_EQ (rightNumerator.getValue(), 7.0);

    // Unlinked, the right side shows its own time again, lit.
    GuiTest::click (link);
    ASSERT_TRUE (runUntil ([&] { return rightNumerator.isEnabled(); }));
    EXPECT_EQ (rightNumerator.getValue(), 5.0);
    EXPECT_EQ (rightDenominator.getValue(), 8.0);
    EXPECT_EQ (brightest (*editor, rightNumerator), lit);
}

TEST_F (ProductEditorOnScreenTest, MemoryStaysFlatOverBrowsersPagesAndSkinSwitches)
{
   #if defined (__SANITIZE_ADDRESS__)
    // Its quarantine keeps freed blocks resident (up to 256 MB) to catch late uses; the leak
    // checker covers this build, and the measurement is the plain build's.
    GTEST_SKIP() << "the address sanitizer keeps freed memory resident";
   #endif
    // Every browser, settings window, the about box and each options page opened and closed,
    // then the other skin: one round. Resident memory after ten more rounds stays within a
    // fifth of what it was after the first.
    const int openers[] = { 1000, 1001, 1004, 63, 70, 77, 82, 85, 86 };
    auto round = [&] (int number)
    {
        for (int event : openers)
        {
            editor->handleEditorEvent (nullptr, event);
            GuiTest::pumpMessages();
            std::vector<TabbedComponentEx*> tabs;
            collect (*editor, tabs);
            for (auto* t : tabs)
                for (int page = 0; page < t->getNumTabs(); ++page)
                {
                    t->setCurrentTabIndex (page);
                    GuiTest::pumpMessages();
                }
            closeOverlays();
        }
        for (int view = 0; view < MORVANTA::MorvantaEditor::numViews; ++view)
            editor->handleEditorEvent (nullptr, view);
        ASSERT_TRUE (editor->applySkin (productSkins[(number + 1) % 2]));
        GuiTest::pumpMessages();
    };
    auto settledResident = [&]
    {
        for (int i = 0; i < 10; ++i)
            GuiTest::pumpMessages();
        const double untrimmed = residentBytes();
        ::malloc_trim (0);   // what was freed goes back to the system, so only what is held counts
        std::cout << "resident memory: " << untrimmed / 1.0e6 << " MB, " << residentBytes() / 1.0e6 << " MB once freed pages are returned\n";
        return residentBytes();
    };

    round (0);
    const double afterFirst = settledResident();
    for (int number = 1; number <= 10; ++number)
        round (number);
    const double afterAll = settledResident();

    RecordProperty ("residentAfterFirstRoundMB", juce::String (afterFirst / 1.0e6, 1).toStdString());
    RecordProperty ("residentAfterElevenRoundsMB", juce::String (afterAll / 1.0e6, 1).toStdString());
    std::cout << "resident memory: " << afterFirst / 1.0e6 << " MB after the first round, " << afterAll / 1.0e6 << " MB after eleven\n";
    EXPECT_LT (afterAll, afterFirst * 1.2);
}

TEST_F (ProductEditorOnScreenTest, TheMatrixIconsStandOutFromTheSurfaceUnderThem)
{
    // Each of the four row buttons at rest: its strongest icon pixel against the table's surface
    // around it, at least 4.5 : 1, in both skins.
    for (const auto& skinName : productSkins)
    {
        ASSERT_TRUE (editor->applySkin (skinName));
        editor->handleEditorEvent (nullptr, MORVANTA::MorvantaEditor::matrixView);
        GuiTest::pumpMessages();

        std::vector<ModulationMatrixComponent*> matrices;
        collect (*editor, matrices);
        auto shown = std::find_if (matrices.begin(), matrices.end(), [] (auto* m) { return m->isShowing(); });
        ASSERT_NE (shown, matrices.end()) << skinName;
        auto& matrix = **shown;

        std::vector<ToolbarDrawableButton*> buttons;
        collect (matrix, buttons);
        ASSERT_EQ (buttons.size(), 4u);
        const auto picture = editor->createComponentSnapshot (editor->getLocalArea (&matrix, matrix.getLocalBounds()), true, 1.0f);
        writePicture (picture.getClippedImage (picture.getBounds().withHeight (juce::jmin (picture.getHeight(), 140))),
                      "Matrix table - " + skinName);

        for (auto* button : buttons)
        {
            const auto area = matrix.getLocalArea (button, button->getLocalBounds());
            const auto surface = picture.getPixelAt (area.getX() + 1, area.getY() + 1);
            double strongest = 1.0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    strongest = juce::jmax (strongest, contrastRatio (picture.getPixelAt (x, y), surface));
            EXPECT_GE (strongest, 4.5) << skinName << " " << button->getName() << " on " << surface.toString();
        }
    }
}

TEST_F (ProductEditorOnScreenTest, AMatrixRowShowsDashesInItalicsWhereItHasNoDestination)
{
    // Clicked as a user does: the matrix view, "Add Row", then each source in turn from
    // the source box's menu. The destination menus are groups of sub-menus whose
    // captions must never stand in for a destination the row does not have.
    GuiTest::ScreenMouse mouse (*window);
    auto& viewButton = element<juce::Component> ("SelectViewFMMButton");
    mouse.clickAt (viewButton, viewButton.getLocalBounds().getCentre());
    GuiTest::pumpMessages();

    std::vector<ModulationMatrixComponent*> matrices;
    collect (*editor, matrices);
    auto shown = std::find_if (matrices.begin(), matrices.end(), [] (auto* m) { return m->isShowing(); });
    ASSERT_NE (shown, matrices.end()) << "the matrix view is not on screen";
    auto& matrix = **shown;
    ASSERT_EQ (matrix.getNumRows(), 0);

    auto& add = matrix.getButton (ModulationMatrixComponent::addButton);
    mouse.clickAt (add, add.getLocalBounds().getCentre());
    ASSERT_EQ (matrix.getNumRows(), 1);
    auto& source = matrix.getRow (0)->getSourceBox();
    auto& destination = matrix.getRow (0)->getDestinationBox();

    const auto picture = [&] (juce::Component& c) { return editor->createComponentSnapshot (editor->getLocalArea (&c, c.getLocalBounds()), true, 1.0f); };
    const auto pictureOfTopRows = [&]
    {
        const auto area = editor->getLocalArea (&matrix, matrix.getLocalBounds());
        return editor->createComponentSnapshot (area.withHeight (juce::jmin (area.getHeight(), 140)), true, 1.0f);
    };
    const auto differingPixels = [] (const juce::Image& a, const juce::Image& b)
    {
        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return differing;
    };

    // A new row: both boxes read "---" in italics, and look alike to the pixel (the row
    // selected by a click, as choosing in its boxes selects it).
    for (auto* box : { &source, &destination })
    {
        EXPECT_EQ (box->getText(), "---");
        EXPECT_TRUE (box->isTextItalic());
    }
    writePicture (pictureOfTopRows(), "Matrix - a new row");
    auto& row = *matrix.getRow (0);
    mouse.clickAt (row, { row.getWidth() - 30, row.getHeight() - 4 });
    ASSERT_EQ (matrix.getSelectedRow(), 0);
    const auto nothing = picture (destination);
    EXPECT_EQ (differingPixels (picture (source), nothing), 0) << "the new row's destination box shows something";

    for (int s = 0; s < ParameterModulationMatrix::numSources; ++s)
    {
        GuiTest::chooseInComboBox (mouse, source, s);
        const auto name = ParameterModulationMatrix::getSourceName (s);
        ASSERT_EQ (source.getText(), name);
        EXPECT_EQ (destination.getSelectedId(), -1) << name;
        EXPECT_EQ (destination.getText(), "---") << name;
        EXPECT_TRUE (destination.isTextItalic()) << name;
        EXPECT_EQ (differingPixels (picture (destination), nothing), 0) << "after " << name << " the destination box shows something";
        if (s == ParameterModulationMatrix::velocitySource)
            writePicture (pictureOfTopRows(), "Matrix - source Velocity");
    }
    EXPECT_EQ (plugin->getModulationMatrix (0).getAssignment (0), (ParameterModulationMatrix::Assignment { ParameterModulationMatrix::numSources - 1, -1, 0.0f }));
}

TEST_F (ProductEditorOnScreenTest, TheLargeMixerShowsTheLayerNamesTheCompactOneShows)
{
    // The factory bank installed from the first start's box, a global preset of four
    // layers loaded, the mixer in both skins: each layer's name shows at least as far
    // in the large skin as in the compact one.
    ASSERT_TRUE (juce::File (PLIX_FACTORY_ARCHIVE).copyFileTo (plugin->getFactoryPresetsArchive()));
    auto* box = dynamic_cast<MORVANTA::MorvantaEditor::InstallFactoryPresetsWindow*> (editor->getInstallerWindow());
    ASSERT_NE (box, nullptr);
    box->show();
    GuiTest::ScreenMouse mouse (*window);
    mouse.clickAt (box->getStartButton(), box->getStartButton().getLocalBounds().getCentre());
    ASSERT_TRUE (runUntil ([&] { return box->getOkButton().isVisible(); }));
    ASSERT_TRUE (plugin->hasPresetFiles());
    mouse.clickAt (box->getOkButton(), box->getOkButton().getLocalBounds().getCentre());

    auto* presets = plugin->getPresetCollectionByKind ("Presets");
    ASSERT_NE (presets, nullptr);
    const auto found = presets->getRootFolder().findChildFiles (juce::File::findFiles, true, "Band in a Box.*");
    ASSERT_EQ (found.size(), 1);
    ASSERT_TRUE (plugin->loadPreset (presets, found[0]));

    std::map<juce::String, juce::StringArray> shown;
    for (const auto& skinName : productSkins)
    {
        ASSERT_TRUE (editor->applySkin (skinName));
        auto& mixerButton = element<juce::Component> ("SelectViewMixerButton");
        mouse.clickAt (mixerButton, mixerButton.getLocalBounds().getCentre());
        auto& bass = element<GFXDisplay> ("Layer1PresetName");
        ASSERT_TRUE (runUntil ([&] { return bass.isShowing() && bass.getText() == "Fat Saw Bass"; })) << skinName << ": " << bass.getText();
        for (int layer = 1; layer <= 4; ++layer)
            shown[skinName].add (element<GFXDisplay> ("Layer" + juce::String (layer) + "PresetName").getVisibleText());
        writePicture (editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f), "Mixer after Band in a Box - " + skinName);
    }

    EXPECT_EQ (shown["Plix-562 Large"][0], "Fat Saw Bass");
    EXPECT_EQ (element<GFXDisplay> ("Layer4PresetName").getText(), "Bright Saw Lead");
    // The band's reverb and delay come from the factory's own, and the mixer names them.
    EXPECT_EQ (element<GFXDisplay> ("FX1PresetNameDisplay").getText(), "Wooden Studio");
    EXPECT_EQ (element<GFXDisplay> ("FX2PresetNameDisplay").getText(), "Dotted Eighth");
    for (int i = 0; i < 4; ++i)
        EXPECT_GE (shown["Plix-562 Large"][i].length(), shown["Plix-562 Compact"][i].length())
            << "\"" << shown["Plix-562 Large"][i] << "\" in the large skin, \"" << shown["Plix-562 Compact"][i] << "\" in the compact one";
}

TEST_F (ProductEditorOnScreenTest, AStillEditorTicksSlowlyAndAPlayedNoteBringsBackTheFullPace)
{
    // Nothing plays: after a second of ticks that find nothing to show, the tick rests.
    editor->handleEditorEvent (nullptr, MORVANTA::MorvantaEditor::mixerView);
    const int fullPace = editor->getTickIntervalMs();
    ASSERT_GT (fullPace, 0);
    ASSERT_LT (fullPace, BasePluginEditor::restingTickMs);
    ASSERT_TRUE (runUntil ([&] { return editor->getTickIntervalMs() == BasePluginEditor::restingTickMs; }));

    // A chord: the meters move, and the tick is back at full pace at once.
    plugin->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (MORVANTA::Morvanta::numOutputChannels, 512);
    juce::MidiBuffer midi;
    for (int note = 48; note < 60; note += 3)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);
    plugin->processBlock (buffer, midi);
    ASSERT_TRUE (runUntil ([&]
    {
        juce::MidiBuffer none;
        plugin->processBlock (buffer, none);
        return editor->getTickIntervalMs() == fullPace;
    }));
    plugin->releaseResources();
}

TEST_F (ProductEditorOnScreenTest, TheKeyboardFollowsTheTickAndTheMouseWithoutATimerOfItsOwn)
{
    auto* keyboard = editor->getSkinElements().keyboard;
    ASSERT_NE (keyboard, nullptr);
    ASSERT_TRUE (keyboard->isShowing());
    EXPECT_FALSE (keyboard->isPollingOnItsOwn()) << "the editor's tick polls the keyboard";

    // A note arriving from MIDI input (raised on another thread) lights its key at a tick.
    auto& state = keyboard->getKeyboardState();
    constexpr int played = 64;
    std::thread ([&state] { state.noteOn (1, played, 0.8f); }).join();
    EXPECT_TRUE (runUntil ([&] { return keyboard->isKeyPressed (played); }));
    std::thread ([&state] { state.noteOff (1, played, 0.0f); }).join();
    EXPECT_TRUE (runUntil ([&] { return ! keyboard->isKeyPressed (played); }));

    // A key pressed with the mouse shows at once, before any tick.
    auto* peer = keyboard->getPeer();
    ASSERT_NE (peer, nullptr);
    const juce::Point<float> onKey (keyboard->getWidth() * 0.5f, keyboard->getHeight() * 0.9f);
    const int note = keyboard->getNoteAndVelocityAtPosition (onKey).note;
    ASSERT_GE (note, 0);
    const auto mouse = [&] (juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->getComponent().getLocalPoint (keyboard, onKey), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    mouse ({});
    mouse (juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE (keyboard->isKeyPressed (note));
    mouse ({});
    EXPECT_FALSE (keyboard->isKeyPressed (note));

    // Hidden, it polls nothing; with the editor gone (it lives as long as the plug-in),
    // a keyboard polls on its own again.
    ImageMidiKeyboard standalone;
    EXPECT_FALSE (standalone.isPollingOnItsOwn()) << "not in view";
    window.reset();
    plugin.reset();
    juce::Component parent;
    parent.setSize (200, 60);
    parent.addAndMakeVisible (standalone);
    parent.addToDesktop (0);
    parent.setVisible (true);
    EXPECT_TRUE (standalone.isPollingOnItsOwn());
}

TEST_F (ProductEditorOnScreenTest, TheTooltipWindowLivesOnlyWhileThePointerIsOnSomethingWithATip)
{
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto moveTo = [peer] (juce::Point<float> position)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    // The test program keeps the X server's own pointer off every window (PrepareXDisplay.h).
    ASSERT_FALSE (peer->getBounds().contains (juce::Desktop::getMousePosition()));

    // A control that explains itself when the pointer comes to it.
    auto& explained = element<GFXButton> ("AboutButton");
    ASSERT_TRUE (explained.isShowing());

    const auto away = juce::Point<float> (-40.0f, -40.0f);
    moveTo (away);
    GuiTest::pumpMessages();
    EXPECT_EQ (editor->getTooltips().getWindow(), nullptr);

    moveTo (peer->getComponent().getLocalPoint (&explained, explained.getLocalBounds().getCentre()).toFloat());
    auto* tooltip = editor->getTooltips().getWindow();
    ASSERT_NE (tooltip, nullptr);
    EXPECT_EQ (tooltip->getParentComponent(), editor);
    EXPECT_TRUE (explained.getTooltip().isNotEmpty());
    GuiTest::pumpMessages();
    EXPECT_NE (editor->getTooltips().getWindow(), nullptr) << "the pointer rests on the button";

    // On something with nothing to tell (the panel, a knob), and outside the editor: no window.
    juce::Point<int> silent;
    for (int y = 0; y < editor->getHeight() && silent.isOrigin(); y += 7)
        for (int x = 0; x < editor->getWidth() && silent.isOrigin(); x += 7)
            if (auto* c = editor->getComponentAt (x, y); c != nullptr && c != editor)
                if (auto* client = dynamic_cast<juce::TooltipClient*> (c); client == nullptr || client->getTooltip().isEmpty())
                    silent = { x, y };
    ASSERT_FALSE (silent.isOrigin());
    moveTo (peer->getComponent().getLocalPoint (editor, silent).toFloat());
    EXPECT_EQ (editor->getTooltips().getWindow(), nullptr);

    moveTo (peer->getComponent().getLocalPoint (&explained, explained.getLocalBounds().getCentre()).toFloat());
    EXPECT_NE (editor->getTooltips().getWindow(), nullptr);
    moveTo (away);
    EXPECT_EQ (editor->getTooltips().getWindow(), nullptr);
}

TEST_F (ProductEditorOnScreenTest, TheWindowRepaintsNoMoreOftenThanTheTickWhateverTheDisplaySays)
{
    // Xvfb states no refresh rate, for which JUCE's windows would wake 100 times a second.
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    ASSERT_FALSE (displays.isEmpty());
    for (const auto& display : displays)
    {
        ASSERT_TRUE (display.verticalFrequencyHz.has_value());
        EXPECT_GE (*display.verticalFrequencyHz, 1.0);
        EXPECT_LE (*display.verticalFrequencyHz, 1000.0 / 25.0);
    }
}

// The first start's box on the shipped skin, "Start" and then "OK" clicked as a
// user does: neither click gives the keyboard focus to anything (it went to
// the skin's first text field, which had the editor's window ask for the X
// input focus). A click on the preset name still takes it for typing; closing
// the window gives it back.
TEST_F (ProductEditorOnScreenTest, OnlyTextFieldsTakeTheKeyboardFocusAndAClosingWindowGivesItBack)
{
    auto* box = dynamic_cast<MORVANTA::MorvantaEditor::InstallFactoryPresetsWindow*> (editor->getInstallerWindow());
    ASSERT_NE (box, nullptr);
    box->show();
    GuiTest::ScreenMouse mouse (*window);

    const auto focused = []
    {
        auto* c = juce::Component::getCurrentlyFocusedComponent();
        return c == nullptr ? juce::String ("nothing") : c->getName() + " (" + typeid (*c).name() + ")";
    };

    mouse.clickAt (box->getStartButton(), box->getStartButton().getLocalBounds().getCentre());
    EXPECT_EQ (focused(), "nothing") << "after \"Start\"";

    for (int i = 0; i < 100 && ! box->getOkButton().isVisible(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    ASSERT_TRUE (box->getOkButton().isVisible());
    mouse.clickAt (box->getOkButton(), box->getOkButton().getLocalBounds().getCentre());
    EXPECT_FALSE (box->isVisible());
    EXPECT_EQ (focused(), "nothing") << "after \"OK\"";
    EXPECT_FALSE (window->getPeer()->isFocused()) << "the window took the X input focus";

    auto& presetName = element<GFXDisplay> ("GlobalPresetNameDisplay");
    mouse.clickAt (presetName, presetName.getLocalBounds().getCentre());
    EXPECT_TRUE (presetName.hasKeyboardFocus (true)) << focused();

    window.reset();
    EXPECT_EQ (focused(), "nothing") << "after the window closed";
}
