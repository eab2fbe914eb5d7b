/*
 * Exercises the editor against a real plug-in processor and generated fixture skins. A typical
 * test calls open(), which installs a skin, builds the editor and loads the skin into it, then
 * changes a parameter, sends an event or calls the editor directly and reads the bound widgets
 * back. Parameter changes reach the widgets through the message loop, so those tests run it before
 * checking, while direct calls are checked at once. The fixture holds both processor and editor,
 * and the editor refers to the processor, so the processor has to outlive it.
 */
#include "EditorTestSupport.h"
#include "ProductSkinFixture.h"
#include "common/AllocationCounter.h"

#include "editor/MorvantaEditor.h"
#include "editor/pages/HostParametersComponent.h"
#include "gui/skin/GFXAnimation.h"
#include "gui/skin/GFXButton.h"
#include "gui/skin/GFXKnob.h"
#include "gui/skin/GFXMultiStateButton.h"
#include "gui/skin/GFXSwitch.h"
#include "gui/skin/ImageMidiKeyboard.h"
#include "gui/skin/NumericDisplay.h"

#include <map>
#include <memory>
#include <set>

using namespace editortest;
using MORVANTA::Morvanta;
using MORVANTA::MorvantaEditor;
using namespace productskin;

namespace
{
    /** A stand-in for a layer's matrix table. */
    struct FakeMatrix : public juce::Component, public ModulationMatrixView
    {
        // The name goes to the juce::Component base, since the editor finds skin elements by
        // component name.
        explicit FakeMatrix (const juce::String& name) : juce::Component (name) {}
        // Keeps the address only and takes no ownership, so a test can compare it with the
        // processor's own matrix.
        void attachMatrix (ParameterModulationMatrix* m) override { matrix = m; }
        // Keeps just the menu's name. A second call for the same index overwrites the first, so
        // the map's size counts distinct indices, not calls.
        void setDestinationMenu (int index, const PopupMenuEx& menu) override { menuNames[index] = menu.getName(); }

        ParameterModulationMatrix* matrix = nullptr;
        std::map<int, juce::String> menuNames;
    };

    // Editor under test with two switches and a set of fake matrices. It adds the matrices to the
    // skin's component tree during binding, so the base class meets them as if the skin had
    // brought them.
    class ProductEditor : public MorvantaEditor
    {
    public:
        ProductEditor (Morvanta& p, WindowFactories f) : MorvantaEditor (p, std::move (f)) {}

        bool isStatusBarVisible() const override { return statusBarShown; }

        // Runs on each binding, so also after a skin change. The order matters: drop the old
        // matrices, add new ones to the holder, then let the base class search for names.
        void bindSkin() override
        {
            // Destroying a juce::Component also removes it from its parent, so a second binding
            // starts from none and ends with eight, not sixteen.
            matrices.clear();

            // Without a "Holder" component, or with withMatrices off, no matrix is made and the
            // base binding still runs.
            if (auto* holder = findChildByName (getMainPanel(), "Holder"); holder != nullptr && withMatrices)
            {
                for (int i = 1; i <= 8; ++i)
                {
                    // Names count from 1 and the vector from 0: i = 6 makes
                    // "ModulationMatrixLayer6", stored at matrices[5].
                    matrices.push_back (std::make_unique<FakeMatrix> ("ModulationMatrixLayer" + juce::String (i)));
                    // Adding by reference leaves ownership with the vector; the holder only
                    // displays the component.
                    holder->addAndMakeVisible (*matrices.back());
                }
            }

            // Has to come last, because a matrix added after the search would stay unbound.
            MorvantaEditor::bindSkin();
        }

        // Both switches are read while the skin loads, so they have to be set before initialise(),
        // as open() does.
        bool statusBarShown = true;
        bool withMatrices = true;
        // Owns the matrices. Members of a derived class are destroyed before its base, so they
        // leave the holder before MorvantaEditor takes its own parts down.
        std::vector<std::unique_ptr<FakeMatrix>> matrices;
    };

    class Installer : public ModalComponent {};

    class ProductEditorTest : public ::testing::Test
    {
    protected:
        // Supplies bare windows and pages in place of the real ones. No title or size is set here,
        // so the ones the tests read come from the editor.
        MorvantaEditor::WindowFactories makeFactories()
        {
            MorvantaEditor::WindowFactories f;
            // Records each kind asked for, which lets a test check both which browsers were made
            // and in what order. It captures the fixture, so the factories must not be called
            // after the fixture is gone.
            f.presetBrowser = [this] (Morvanta&, PresetCollection&, int kind)
            {
                browserKinds.push_back (kind);
                return std::make_unique<WindowComponent>();
            };
            f.presetSettingsDialog = [] (Morvanta&, int) { return std::make_unique<WindowComponent>(); };
            f.inputOutputPage = [] (Morvanta&) { return std::make_unique<juce::Component> ("in out"); };
            f.installerWindow = [] (Morvanta&) { return std::make_unique<Installer>(); };
            f.guiPage = [] (MorvantaEditor&)
            {
                auto page = std::make_unique<FakeGUIPage>();
                page->names = { "Fixture" };
                return page;
            };
            return f;
        }

        /** Makes the editor over a fixture skin and loads it, as the plug-in does. */
        ProductEditor& open (const juce::String& controls, bool statusBar = true, bool matrices = true)
        {
            installProductSkin (*plugin, "Fixture", controls);
            editor = std::make_unique<ProductEditor> (*plugin, makeFactories());
            // The switches go in between construction and initialise(): the constructor loads no
            // skin, and initialise() is what leads to bindSkin().
            editor->statusBarShown = statusBar;
            editor->withMatrices = matrices;
            editor->initialise();
            // The reference is to the object held by the fixture, so it dies with editor.reset()
            // or a second open().
            return *editor;
        }

        ParameterManager& parameters() { return plugin->getParameterManager(); }

        // Declared ahead of the editor because members are destroyed in reverse order: the editor
        // goes first and its reference to the processor stays valid to the end.
        std::unique_ptr<Morvanta> plugin { dynamic_cast<Morvanta*> (createPluginFilter()) };
        // Filled in call order by the presetBrowser factory. GoogleTest builds a new fixture for
        // each test, so it starts empty every time.
        std::vector<int> browserKinds;
        std::unique_ptr<ProductEditor> editor;
    };

    // Returns the bound element as the given widget class. The result is null both when the name
    // is unbound and when the element is of another class.
    template <typename Widget>
    Widget* element (MorvantaEditor& editor, const juce::String& name)
    {
        return dynamic_cast<Widget*> (editor.getBoundSkinElement (name));
    }
}

//==============================================================================
TEST_F (ProductEditorTest, EveryNamedElementOfAFullSkinIsBoundWhereverItSits)
{
    auto& e = open (productControls());
    ASSERT_EQ (e.getCurrentSkinName(), "Fixture");

    const auto& names = MorvantaEditor::getSkinElementNames();
    EXPECT_EQ (names.size(), 176);
    // A set drops repeats, so equal sizes for list and set mean that no name occurs twice.
    EXPECT_EQ (std::set<juce::String> (names.begin(), names.end()).size(), 176u);
    EXPECT_EQ (productSkinElements().size(), 176u);

    for (const auto& [name, tag] : productSkinElements())
    {
        EXPECT_TRUE (names.contains (name)) << name;
        EXPECT_NE (e.getBoundSkinElement (name), nullptr) << name;
    }

    EXPECT_EQ (e.getNumBoundSkinElements(), 176);

    // The matrices are attached to their layers' matrices and get the three menus by column.
    for (int layer = 0; layer < 8; ++layer)
    {
        auto& matrix = *e.matrices[(size_t) layer];
        EXPECT_EQ (matrix.matrix, &plugin->getModulationMatrix (layer));
        // The size is checked before the lookups below, because operator[] on a std::map inserts
        // an empty entry for a missing index and would change the count.
        EXPECT_EQ (matrix.menuNames.size(), 10u);
        EXPECT_EQ (matrix.menuNames[0], "parameterChoiceMenuForCommonControllers");
        EXPECT_EQ (matrix.menuNames[4], "parameterChoiceMenuForVelocity");
        EXPECT_EQ (matrix.menuNames[8], "parameterChoiceMenuForCommonControllers");
        EXPECT_EQ (matrix.menuNames[9], "parameterChoiceMenuForUnknownControllers");
    }

    // The skin keyboard plays into the plug-in's own keyboard state.
    auto* keyboard = element<ImageMidiKeyboard> (e, "Keyboard");
    ASSERT_NE (keyboard, nullptr);
    // Compares addresses: the two must be the same object, not merely hold the same notes.
    EXPECT_EQ (&keyboard->getKeyboardState(), &plugin->getKeyboardState());

    // Gate and tie steps drag together in their own groups; length steps blink.
    EXPECT_EQ (element<GFXToggleButton> (e, "ArpeGateStep1Button")->getRadioGroup()->getNumButtons(), 16);
    // The groups must be separate objects; one group shared by gates and ties would hold 32
    // buttons instead of the 16 expected above.
    EXPECT_NE (element<GFXToggleButton> (e, "ArpeGateStep1Button")->getRadioGroup(),
               element<GFXToggleButton> (e, "ArpeTieStep1Button")->getRadioGroup());
    EXPECT_TRUE (element<GFXMultiStateButton> (e, "ArpeLengthRow2Step16Button")->isBlinking());
}

TEST_F (ProductEditorTest, ElementsOfAnotherClassOrCaseStayUnbound)
{
    // Each entry keeps the element's name but builds it with a different tag, so a binding that
    // looked at names alone would accept all eight.
    const std::map<juce::String, juce::String> wrong {
        { "Keyboard", "Panel" }, { "PitchBender", "Knob" }, { "Layer3SelectButton", "ToggleButton" },
        { "ArpeGateStep5Button", "MultiStateButton" }, { "LFO1NoteRateSwitch", "Knob" },
        { "TimbreNameDisplay", "NumericDisplay" }, { "VowelVocalButton", "MultiStateButton" }, { "FX1ClipLeft", "Knob" },
    };
    auto& e = open (productControls (wrong));

    // Comparing two booleans checks both directions: a listed name must be unbound, and a name not
    // listed must be bound.
    for (const auto& [name, tag] : productSkinElements())
        EXPECT_EQ (e.getBoundSkinElement (name) == nullptr, wrong.count (name) > 0) << name;

    // With eight wrong entries this is 176 - 8 = 168.
    EXPECT_EQ (e.getNumBoundSkinElements(), 176 - (int) wrong.size());
    EXPECT_EQ (e.getSkinElements().keyboard, nullptr);
    // "ArpeGateStep5Button" belongs to index 4, as steps are numbered from 1 and the array from 0.
    EXPECT_EQ (e.getSkinElements().gateSteps[4], nullptr);

    // A keyboard that is a plain panel is left alone by the channel step.
    parameters().setIntValue (4, 5);
    // Nothing is expected to change, so there is no condition to wait for and the loop simply runs
    // for 30 ms. The channel update has to get through that with a null keyboard pointer.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (e.getSkinElements().keyboard, nullptr);
}

TEST_F (ProductEditorTest, ASkinWithoutAnyNamedElementStillLoads)
{
    // Names are case-sensitive: these are not the editor's.
    auto& e = open ("<MidiKeyboard name='keyboard'><size width='200' height='40'/></MidiKeyboard>"
                    "<Panel name='synthesisPanel'><size width='30' height='30'/></Panel>", true, false);

    EXPECT_EQ (e.getCurrentSkinName(), "Fixture");
    // An ASSERT, because the next line dereferences the panel.
    ASSERT_NE (e.getMainPanel(), nullptr);
    EXPECT_TRUE (e.getMainPanel()->isVisible());
    EXPECT_EQ (e.getNumBoundSkinElements(), 0);

    // Every update runs with nothing bound, and the size is the skin's (it has no bottom strip).
    for (int view : { 2, 1, 0 })
        e.handleEditorEvent (nullptr, view);

    // Among these are the parameters other tests use for the layer (256), insert effect (18),
    // arpeggio length (141), delay link (241) and MIDI channel (4). Their updates must tolerate
    // null widgets.
    for (auto index : { 256, 18, 141, 241, 115, 4, 261 })
        parameters().setIntValue (index, 1);

    e.setKeyboardVisible (false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    // Hiding the keyboard normally changes the bottom strip; with no strip in the skin the height
    // stays that of the skin.
    EXPECT_EQ (e.getSkinAreaHeight(), skinHeight);
}

TEST_F (ProductEditorTest, LayerSelectionShowsOnlyAValidLayer)
{
    auto& e = open (productControls());
    const auto& skin = e.getSkinElements();

    // 1..8 select a layer; 0 and values past 8 select none, and nothing is indexed with them.
    parameters().setIntValue (256, 6);
    // Value 6 lights index 5. The change arrives through the message loop, hence the wait.
    EXPECT_TRUE (dispatchUntil ([&] { return skin.layerSelectButtons[5]->getState() == 1; }));
    EXPECT_TRUE (e.matrices[5]->isVisible());

    // The order makes the "none" cases do work: 0 follows 3 and has to switch layer 3 off, 9 must
    // leave everything off, 8 is the highest valid layer, and -1 then has to switch it off.
    for (int value : { 3, 0, 9, 8, -1 })
    {
        e.showSelectedLayer (value);
        // 3 becomes index 2 and 8 becomes index 7; 0, 9 and -1 become -1, which matches no layer
        // in the loop, so all eight are expected off.
        const int selected = value >= 1 && value <= 8 ? value - 1 : -1;

        for (int layer = 0; layer < 8; ++layer)
        {
            EXPECT_EQ (skin.layerSelectButtons[(size_t) layer]->getState(), layer == selected ? 1 : 0) << value;
            EXPECT_EQ (e.matrices[(size_t) layer]->isVisible(), layer == selected) << value;
        }
    }
}

TEST_F (ProductEditorTest, ArpeggiatorLengthEnablesItsStepsAndLengthEditingSwapsTheRows)
{
    auto& e = open (productControls());
    const auto& skin = e.getSkinElements();

    // The lengths go down and up again, so steps are both disabled and re-enabled: 16 enables all,
    // 0 none, 5 brings back the first five, and 1 leaves only step 0.
    for (int length : { 16, 0, 5, 1 })
    {
        e.showArpeggioLength (length);

        for (int s = 0; s < 16; ++s)
        {
            // For length 5, s = 4 is the last step inside the pattern and s = 5 the first outside.
            const bool inPattern = s < length;
            EXPECT_EQ (skin.gateSteps[(size_t) s]->isEnabled(), inPattern) << length << " " << s;
            EXPECT_EQ (skin.tieSteps[(size_t) s]->isEnabled(), inPattern);
            // The length rows show the pattern through the button state, whereas gate and tie
            // steps show it by being enabled.
            EXPECT_EQ (skin.lengthRow1[(size_t) s]->getState(), inPattern ? 1 : 0);
            EXPECT_EQ (skin.lengthRow2[(size_t) s]->getState(), inPattern ? 1 : 0);
        }
    }

    // The parameter drives the same rows.
    parameters().setIntValue (141, 1);
    EXPECT_TRUE (dispatchUntil ([&] { return ! skin.gateSteps[1]->isEnabled(); }));
    EXPECT_TRUE (skin.gateSteps[0]->isEnabled());
    EXPECT_EQ (skin.lengthRow1[1]->getState(), 0);

    // Length rows and gate/tie rows exchange visibility. The checks sample the first step on the
    // way in and the last step on the way out, using the other row of each pair.
    e.setArpeLengthEditing (true);
    EXPECT_EQ (skin.arpeLengthButton->getState(), 1);
    EXPECT_TRUE (skin.lengthRow1[0]->isVisible());
    EXPECT_FALSE (skin.gateSteps[0]->isVisible());
    e.setArpeLengthEditing (false);
    EXPECT_FALSE (skin.lengthRow2[15]->isVisible());
    EXPECT_TRUE (skin.tieSteps[15]->isVisible());
}

TEST_F (ProductEditorTest, ParameterDrivenWidgetsFollowTheirParameters)
{
    auto& e = open (productControls());
    const auto& skin = e.getSkinElements();

    // Insert effect 3: only the string ensemble panel, and its menu item ticked.
    parameters().setIntValue (18, 3);
    EXPECT_TRUE (dispatchUntil ([&] { return skin.effectPanels[3]->isVisible(); }));
    // The parameter value is the panel index itself, without the offset of one that layers have;
    // exactly one of the nine panels may show.
    for (int panel = 0; panel < 9; ++panel)
        EXPECT_EQ (skin.effectPanels[(size_t) panel]->isVisible(), panel == 3);
    EXPECT_TRUE (e.getInsertEffectMenu().findItem (3)->ticked);
    EXPECT_FALSE (e.getInsertEffectMenu().findItem (0)->ticked);

    // LFO 2 synced: the note-rate switch replaces the rate knob.
    parameters().setBoolValue (122, true);
    // Parameter 122 acts on index 1. Parameter 115 is set off so that index 0 keeps its rate knob,
    // which shows that the two LFOs switch independently.
    parameters().setBoolValue (115, false);
    EXPECT_TRUE (dispatchUntil ([&] { return skin.lfoNoteRateSwitches[1]->isVisible(); }));
    EXPECT_FALSE (skin.lfoRateKnobs[1]->isVisible());
    EXPECT_TRUE (skin.lfoNoteRateSwitches[1]->isVisible());
    EXPECT_TRUE (skin.lfoRateKnobs[0]->isVisible());

    // A linked right delay time disables its own settings.
    parameters().setBoolValue (241, true);
    // The link acts in two ways: the scale switch is hidden, while the nominator field is only
    // disabled.
    EXPECT_TRUE (dispatchUntil ([&] { return ! skin.delayRightScaleSwitch->isVisible(); }));
    EXPECT_FALSE (skin.delayTimeRightNominator->isEnabled());
    EXPECT_FALSE (skin.delayRightScaleSwitch->isVisible());

    // Channel 0 plays on channel 1 and shows all sixteen; channel 5 only itself.
    parameters().setIntValue (4, 0);
    // The result of the wait is left unused; if it runs out, the comparisons below fail and print
    // the actual values. 0xffff has one bit set for each of the 16 channels.
    dispatchUntil ([&] { return skin.keyboard->getMidiChannelsToDisplay() == 0xffff; });
    EXPECT_EQ (skin.keyboard->getMidiChannel(), 1);
    EXPECT_EQ (skin.keyboard->getMidiChannelsToDisplay(), 0xffff);
    parameters().setIntValue (4, 5);
    dispatchUntil ([&] { return skin.keyboard->getMidiChannel() == 5; });
    EXPECT_EQ (skin.keyboard->getMidiChannel(), 5);
    // Channels count from 1 and mask bits from 0, so channel 5 is bit 4, a mask of 16.
    EXPECT_EQ (skin.keyboard->getMidiChannelsToDisplay(), 1 << 4);

    // Views: the panel and the button of the view shown, the others off.
    e.handleEditorEvent (nullptr, 2);
    EXPECT_EQ (e.getCurrentView(), 2);
    EXPECT_TRUE (skin.viewPanels[2]->isVisible());
    EXPECT_FALSE (skin.viewPanels[0]->isVisible());
    EXPECT_EQ (element<GFXMultiStateButton> (e, "SelectViewMixerButton")->getState(), 1);
    EXPECT_EQ (element<GFXMultiStateButton> (e, "SelectViewSynthButton")->getState(), 0);

    // The timbre padlock of layer 4 lights its button.
    plugin->toggleTimbrePadlock (3);
    dispatchUntil ([&] { return skin.layerPadlockButtons[3]->getState() == 1; });
    EXPECT_EQ (skin.layerPadlockButtons[3]->getState(), 1);
    // The neighbouring layer must stay dark, which catches an index that is off by one.
    EXPECT_EQ (skin.layerPadlockButtons[2]->getState(), 0);
}

TEST_F (ProductEditorTest, WheelsMoveOnTheTickAfterTheProcessorSaysSo)
{
    auto& e = open (productControls());
    plugin->handleModWheel (0, 0.5f);
    // The processor's call only marks the wheels as pending. JUCE delivers timer callbacks through
    // the message loop, which does not run here, so no tick can slip in before this check.
    EXPECT_TRUE (e.areWheelsPendingUpdate());

    e.timerTick();
    EXPECT_FALSE (e.areWheelsPendingUpdate());
    // Compared with the processor's own value for the current layer, not with 0.5, so the test
    // holds however the processor stores the wheel.
    EXPECT_NEAR (e.getSkinElements().modWheel->getValue(),
                 plugin->getModulationSourceValue (plugin->getCurrentLayer(), 0), 1.0e-6);
}

//==============================================================================
TEST_F (ProductEditorTest, LayoutFollowsTheBottomStripAndSizesTheWindows)
{
    // The status bar is switched off and the heights below count the skin alone: 600 + 100 = 700
    // with the keyboard, 600 + 40 = 640 without.
    auto& e = open (productControls(), false);

    // With the keyboard the editor ends with the 100 pixel strip at 600: 1000 x 700.
    EXPECT_EQ (e.getWidth(), 1000);
    EXPECT_EQ (e.getHeight(), 700);
    EXPECT_TRUE (e.getSkinElements().bottomPanel->isVisible());
    EXPECT_FALSE (e.getSkinElements().bottomPanelNoKeyboard->isVisible());

    EXPECT_EQ (e.getOptionsWindow().getWidth(), 800);
    // The options window is 100 pixels lower than the editor in both states: 700 gives 600 here,
    // and 640 gives 540 further down.
    EXPECT_EQ (e.getOptionsWindow().getHeight(), 600);
    // This agrees with the formula used below for the smaller window: (600 - 156) / 22 = 444 / 22,
    // which integer division cuts to 20.
    EXPECT_EQ (e.getHostParametersRowsPerColumn(), 20);
    ASSERT_NE (e.getHostParametersPage(), nullptr);
    EXPECT_EQ (e.getHostParametersPage()->getList().getRowsPerColumn(), 20);

    // Width and height by kind, from 0 to 4. The first two may be wider than the 1000 pixel
    // editor.
    const int expected[][2] = { { 1024, 600 }, { 1024, 600 }, { 800, 500 }, { 800, 500 }, { 800, 500 } };

    for (int kind = 0; kind < 5; ++kind)
    {
        ASSERT_NE (e.getPresetBrowser (kind), nullptr);
        EXPECT_EQ (e.getPresetBrowser (kind)->getWidth(), expected[kind][0]) << kind;
        EXPECT_EQ (e.getPresetBrowser (kind)->getHeight(), expected[kind][1]) << kind;
    }

    // Without the keyboard: the 40 pixel strip, and windows as small as they go.
    e.setKeyboardVisible (false);
    EXPECT_EQ (e.getHeight(), 640);
    EXPECT_FALSE (e.getSkinElements().bottomPanel->isVisible());
    EXPECT_TRUE (e.getSkinElements().bottomPanelNoKeyboard->isVisible());
    EXPECT_EQ (e.getOptionsWindow().getHeight(), 540);
    // 384 / 22 rounds down to 17 full rows.
    EXPECT_EQ (e.getHostParametersRowsPerColumn(), (540 - 156) / 22);
    // The page itself shows that many rows, so its list still fits the smaller window.
    EXPECT_EQ (e.getHostParametersPage()->getList().getRowsPerColumn(), (540 - 156) / 22);
    EXPECT_EQ (e.getPresetBrowser (0)->getHeight(), 540);
    // This browser was already 500 high, so it keeps its size, while browser 0 shrinks from 600 to
    // 540.
    EXPECT_EQ (e.getPresetBrowser (4)->getHeight(), 500);
}

TEST_F (ProductEditorTest, ConstructionMakesTheWindowsThatHaveACollection)
{
    installSkin (*plugin, "Fixture", skinWidth, skinHeight);
    // A plain MorvantaEditor without initialise(): the skin is installed but not loaded, so
    // everything checked here is the constructor's work.
    MorvantaEditor e (*plugin, makeFactories());

    // Comparing whole vectors also fixes the order and rules out a browser being made twice.
    EXPECT_EQ (browserKinds, (std::vector<int> { 0, 1, 2, 3, 4 }));
    const char* titles[] = { "Presets", "Timbres", "Arpe", "Reverb", "Delay" };

    for (int kind = 0; kind < 5; ++kind)
    {
        EXPECT_EQ (e.getPresetBrowser (kind)->getTitle(), titles[kind]);
        EXPECT_FALSE (e.getPresetBrowser (kind)->isVisible());
        EXPECT_EQ (e.getPresetBrowser (kind)->getParentComponent(), &e);
    }

    // These are the sizes before any layout for a skin; in the layout test the same browser is
    // 1024 wide and the options window 800.
    EXPECT_EQ (e.getPresetBrowser (0)->getWidth(), 1200);
    EXPECT_EQ (e.getPresetSettingsDialog (0)->getTitle(), "Global Preset Settings");
    EXPECT_EQ (e.getPresetSettingsDialog (1)->getTitle(), "Timbre Preset Settings");
    EXPECT_EQ (e.getPresetSettingsDialog (1)->getWidth(), 931);
    EXPECT_EQ (e.getOptionsWindow().getWidth(), 900);
    EXPECT_TRUE (e.getOptionsWindow().getTabs().getTabNames().contains ("In/Out"));
    EXPECT_EQ (e.getHostParametersRowsPerColumn(), 20);
    EXPECT_EQ (e.getNumBoundSkinElements(), 0);

    // The skin-less editor has nothing to show a window over yet, but the events still find them.
    e.handleEditorEvent (nullptr, 86);
    EXPECT_TRUE (e.getPresetSettingsDialog (1)->isVisible());
}

TEST_F (ProductEditorTest, WithoutAReverbCollectionThereIsNoReverbBrowser)
{
    // Processor that returns null for the "Reverb" collection and passes the other kinds on to
    // Morvanta.
    class NoReverb : public Morvanta
    {
    public:
        PresetCollection* getPresetCollectionByKind (const juce::String& kind) override
        {
            return kind == "Reverb" ? nullptr : Morvanta::getPresetCollectionByKind (kind);
        }
    };

    NoReverb processor;
    // This processor is constructed directly and not through createPluginFilter(), so the test
    // starts it up itself before putting an editor over it.
    processor.startUp();
    MorvantaEditor e (processor, makeFactories());
    // Kind 3 is skipped and the others keep their numbers, so 4 still finds its browser and slot 3
    // is null.
    EXPECT_EQ (browserKinds, (std::vector<int> { 0, 1, 2, 4 }));
    EXPECT_EQ (e.getPresetBrowser (3), nullptr);
    EXPECT_NE (e.getPresetBrowser (4), nullptr);

    e.handleEditorEvent (nullptr, 77);   // shows nothing, touches nothing
    e.handleEditorEvent (nullptr, 82);
    EXPECT_TRUE (e.getPresetBrowser (4)->isVisible());
    // The layout goes over the browsers too and has to step past the null one.
    e.updateLayout();
}

TEST_F (ProductEditorTest, TheInstallerShowsOnlyWhileEveryPresetFolderIsEmpty)
{
    {
        // The inner scope destroys this editor before the folder's content changes.
        MorvantaEditor e (*plugin, makeFactories());
        ASSERT_NE (e.getInstallerWindow(), nullptr);
        EXPECT_TRUE (e.getInstallerWindow()->isVisible());
    }

    // A hidden file in the last folder examined counts.
    plugin->getFolder ("delayDirectory").getChildFile (".hidden").replaceWithText ("x");
    // The choice is made in the constructor, so a second editor is needed to see it. One file in
    // one folder is enough to leave the installer out.
    MorvantaEditor e (*plugin, makeFactories());
    EXPECT_EQ (e.getInstallerWindow(), nullptr);
}

TEST_F (ProductEditorTest, DestroyingBeforeAnySkinOrWithASkinChangePendingIsClean)
{
    {
        // Built and destroyed at once, so the destructor runs with no skin loaded and nothing
        // bound.
        MorvantaEditor e (*plugin, makeFactories());
    }

    // The processor no longer reaches a destroyed editor.
    plugin->handlePitchWheel (0, 0.25f);
    plugin->handleModWheel (0, 0.25f);

    auto& e = open (productControls());
    installSkin (*plugin, "Other", 900, 700);
    e.showSkinLoadingMessage ("Other");
    // The change is only requested at this point and waits for a later timerTick(), so the editor
    // is destroyed with it outstanding.
    ASSERT_TRUE (e.isSkinChangePending());
    // From here on e refers to a destroyed object and must not be used.
    editor.reset();

    plugin->handlePitchWheel (0, -0.5f);
    parameters().setIntValue (256, 2);
    parameters().setIntValue (18, 4);
    // Gives updates queued by the calls above time to be delivered; a listener left registered by
    // the editor would be called during these 60 ms.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
}

TEST_F (ProductEditorTest, ASkinChangeRebindsToTheNewWidgets)
{
    auto& e = open (productControls());
    auto* oldKeyboard = e.getSkinElements().keyboard;

    // The second skin turns the keyboard into a plain panel, so a pointer kept from the first skin
    // would show up as a non-null keyboard.
    installProductSkin (*plugin, "Second", productControls ({ { "Keyboard", "Panel" } }));
    e.showSkinLoadingMessage ("Second");
    // Carries out the pending change directly, without waiting for the real timer.
    e.timerTick();

    ASSERT_EQ (e.getCurrentSkinName(), "Second");
    EXPECT_EQ (e.getSkinElements().keyboard, nullptr);
    EXPECT_NE (e.getSkinElements().gateSteps[0], nullptr);
    // The casts to void* allow pointers to different widget classes to be compared; the old
    // pointer is never dereferenced.
    EXPECT_NE ((void*) e.getSkinElements().gateSteps[0], (void*) oldKeyboard);
    // Still 16 and not 32: the buttons of the previous skin must not be counted in the new group.
    EXPECT_EQ (e.getSkinElements().gateSteps[0]->getRadioGroup()->getNumButtons(), 16);

    plugin->toggleTimbrePadlock (1);
    dispatchUntil ([&] { return e.getSkinElements().layerPadlockButtons[1]->getState() == 1; });
    // Shows that later updates reach the new skin's widgets; toggling index 1 lights the button at
    // the same index.
    EXPECT_EQ (e.getSkinElements().layerPadlockButtons[1]->getState(), 1);
}

TEST_F (ProductEditorTest, EachViewSwitchShowsItsOwnViewWithoutAllocatingPerWidget)
{
    auto& e = open (productControls());
    const char* files[] = { "product-editor-synth.png", "product-editor-matrix.png", "product-editor-mixer.png" };

    for (int view : { 2, 1, 0 })
    {
        // The count is read before the snapshot below, which allocates an image of its own.
        const plixtest::ScopedAllocationCounter allocations;
        e.handleEditorEvent (nullptr, view);
        // One allocation is allowed for the whole switch, so a cost that grew with the number of
        // widgets would exceed it.
        EXPECT_LE (allocations.count(), 1u) << "view " << view;

        const auto image = e.createComponentSnapshot (e.getLocalBounds());
        writeRender (image, files[view]);
        // The centre of the view area must have the colour of the view just chosen, so a view left
        // visible on top would be noticed.
        EXPECT_EQ (image.getPixelAt (skinWidth / 2, viewTop + viewHeight / 2), viewColour (view)) << view;
        // One pixel above the view area the background must still show, so the view has not
        // spilled over its top edge.
        EXPECT_EQ (image.getPixelAt (skinWidth / 2, viewTop - 1), juce::Colours::darkslategrey) << view;
    }

    // Switching the layer shown: the parameter's update and the editor's reaction.
    auto* layerParameter = parameters().getParameter (256);

    for (int layer : { 2, 7, 1 })
    {
        // Set before the counter starts, so only the direct parameterChanged() call below is
        // measured.
        layerParameter->setIntValue (layer);
        const plixtest::ScopedAllocationCounter allocations;
        e.parameterChanged (layerParameter);
        EXPECT_LE (allocations.count(), 1u) << "layer " << layer;
        // The parameter counts layers from 1, so layer 7 is matrices[6].
        EXPECT_TRUE (e.matrices[(size_t) layer - 1]->isVisible());
    }
}
