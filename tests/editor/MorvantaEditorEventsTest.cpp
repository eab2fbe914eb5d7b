// What the synthesizer editor does when the user acts on its skin, against a
// real processor: every skin event sits on a button of its own that a real
// mouse clicks; menus, questions and name displays are answered with the
// mouse and the keyboard as a user would.

#include "EditorTestSupport.h"
#include "ProductSkinFixture.h"
#include "gui/ControlTestSupport.h"

#include "editor/MorvantaEditor.h"
#include "editor/presets/TimbrePresetBrowserComponent.h"
#include "gui/skin/GFXDisplay.h"
#include "gui/skin/GFXMultiStateButton.h"

#include <map>
#include <memory>

using namespace editortest;
using namespace productskin;
using MORVANTA::Morvanta;
using MORVANTA::MorvantaEditor;

namespace
{
    // Layers count from 0 here, while the skin names and most remarks in the tests count from 1:
    // layer 3 is index 2. The offset k means the same setting in whichever layer it is added to.
    int layerIndex (int layer, int k) { return Morvanta::getLayerParameterBase (layer) + k; }

    /** The save dialog is scripted: it records what it was asked and is cancelled. */
    class EventsEditor : public MorvantaEditor
    {
    public:
        // The factories are taken by value and moved on, so a test can alter its own set before
        // handing it over.
        EventsEditor (Morvanta& p, WindowFactories f) : MorvantaEditor (p, std::move (f)) {}

        // Answers before it returns, with an empty file standing for a cancelled dialog. A test
        // can therefore read saveDialogs right after the click, without running the message loop,
        // and no file is written by way of this dialog.
        void chooseFileToSave (const juce::String& title, const juce::File&, const juce::String&, FileChoice onChosen) override
        {
            saveDialogs.add (title);
            onChosen ({});
        }

        juce::StringArray saveDialogs;
    };

    // Elements the tests click or type into, each placed apart in front of the views.
    const std::map<juce::String, juce::String> ownPlaces {
        { "InsertEffectButton",      "<MultiStateButton name='InsertEffectButton'><pos left='100' top='250'/><size width='40' height='20'/></MultiStateButton>" },
        { "VowelVocalButton",        "<Button name='VowelVocalButton'><pos left='200' top='250'/><size width='40' height='20'/></Button>" },
        { "Layer3PresetName",        "<Display name='Layer3PresetName'><pos left='100' top='300'/><size width='120' height='20'/></Display>" },
        { "GlobalPresetNameDisplay", "<Display name='GlobalPresetNameDisplay'><pos left='250' top='300'/><size width='120' height='20'/></Display>" },
        { "FX2PresetNameDisplay",    "<Display name='FX2PresetNameDisplay'><pos left='400' top='300'/><size width='120' height='20'/></Display>" },
        { "Layer2PadlockButton",     "<MultiStateButton name='Layer2PadlockButton'><pos left='100' top='350'/><size width='20' height='20'/></MultiStateButton>" },
        { "Layer6PadlockButton",     "<MultiStateButton name='Layer6PadlockButton'><pos left='130' top='350'/><size width='20' height='20'/></MultiStateButton>" },
        { "ArpePadlockButton",       "<MultiStateButton name='ArpePadlockButton'><pos left='160' top='350'/><size width='20' height='20'/></MultiStateButton>" },
    };

    /** Toggle buttons linked to parameters: the moved widgets of the status line and MIDI learn. */
    juce::String linkedToggle (const juce::String& name, const juce::String& parameter, int left)
    {
        return "<ToggleButton name='" + name + "'><pos left='" + juce::String (left) + "' top='400'/><size width='20' height='20'/>"
               "<links><link as='connectedTo' param='" + parameter + "'/></links></ToggleButton>";
    }

    // The ids come in two runs, 0 to 86 and 1000 to 1006, which makes 94 buttons. The position in
    // this list, not the id, decides where a button goes in the skin.
    std::vector<int> allEventIds()
    {
        std::vector<int> ids;
        for (int id = 0; id <= 86; ++id)
            ids.push_back (id);
        for (int id = 1000; id <= 1006; ++id)
            ids.push_back (id);
        return ids;
    }

    /** The product skin with a button "Event<id>" for every event, firing it by its name on a click. */
    juce::String eventsSkin (const EventsRegistry& events, bool withMenuButtons = true)
    {
        // An empty text for each of these names takes the product skin's own element out. The
        // versions from ownPlaces are added further down, so that a lookup by name finds the one
        // that can be clicked.
        std::map<juce::String, juce::String> removed;
        for (const auto& [name, element] : ownPlaces)
            removed[name] = "";

        juce::String controls = productControls (removed);
        const auto ids = allEventIds();

        for (size_t i = 0; i < ids.size(); ++i)
        {
            // Rows of 23 buttons with a pitch of 24 pixels, which leaves 4 between neighbours of
            // 20. Event 1000 has index 87, so it sits in column 18 of row 3, at x = 420 + 432 =
            // 852 and y = 50 + 72 = 122.
            const int x = 420 + (int) (i % 23) * 24, y = 50 + (int) (i / 23) * 24;
            controls << "<Button name='Event" << ids[i] << "'><pos left='" << x << "' top='" << y
                     << "'/><size width='20' height='20'/><actions><action type='onClick' event='"
                     << events.getEventName (ids[i]) << "'/></actions></Button>";
        }

        // Without the menu buttons, their two names are absent from the skin altogether, since
        // they were also removed above. This is how the effect menu test reaches the case where a
        // menu has no button to open beside.
        for (const auto& [name, element] : ownPlaces)
            if (withMenuButtons || (name != "InsertEffectButton" && name != "VowelVocalButton"))
                controls << element;

        return controls + linkedToggle ("LowKeyToggle", "Low Key", 100) + linkedToggle ("MasterToggle", "Master Level", 130)
                        + linkedToggle ("KeyRangeToggle", "Key Range Learn", 160);
    }

    class MorvantaEditorEventsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            PLIX_REQUIRE_DISPLAY();
            open (eventsSkin (plugin->getEventsRegistry()));
        }

        void TearDown() override { close(); }

        // Can be called again within a test to swap the skin. The processor stays the same, so
        // parameter values carry over to the new editor, but references to the old editor's
        // components are dead afterwards.
        void open (const juce::String& controls)
        {
            close();
            // The skin has to be installed before the editor exists, because initialise loads it.
            // The check of the skin name below stops a test that would otherwise run on some other
            // skin.
            installProductSkin (*plugin, "Fixture", controls);

            // The data folders are empty here: without this the first-run
            // installer would cover the editor and take the clicks.
            auto factories = MorvantaEditor::defaultWindowFactories();
            factories.installerWindow = nullptr;
            // The page names just this skin, so the editor's list of skins does not depend on what
            // is installed on the machine.
            factories.guiPage = [] (MorvantaEditor&)
            {
                auto page = std::make_unique<FakeGUIPage>();
                page->names = { "Fixture" };
                return page;
            };

            editor = std::make_unique<EventsEditor> (*plugin, std::move (factories));
            editor->initialise();
            ASSERT_EQ (editor->getCurrentSkinName(), "Fixture");
            editor->setVisible (true);
            editor->addToDesktop (0);
            // Made last, once the editor is visible and on the desktop, because the clicks go
            // through a real window.
            mouse = std::make_unique<GuiTest::ScreenMouse> (*editor);
        }

        void close()
        {
            // The mouse was built on the editor and goes first. The window is then taken off the
            // desktop before the editor is deleted. With nothing open, the whole method does
            // nothing, so both open and TearDown can call it freely.
            mouse.reset();

            if (editor != nullptr && editor->isOnDesktop())
                editor->removeFromDesktop();

            editor.reset();
        }

        juce::Component& element (const juce::String& name)
        {
            auto* found = BasePluginEditor::findChildByName (editor->getMainPanel(), name);
            EXPECT_NE (found, nullptr) << name;
            // A missing element is recorded as a failure, and the editor stands in for it so that
            // the caller has a valid reference. The test goes on from there, so later failures may
            // just follow from this one.
            return found != nullptr ? *found : *editor;
        }

        void click (juce::Component& target) { mouse->clickAt (target, target.getLocalBounds().getCentre()); }
        // The click lands on the skin button made for that id, so the event passes through the
        // skin's action and its name in the registry, not through a direct call to the editor.
        void fire (int eventId)              { click (element ("Event" + juce::String (eventId))); }

        /** Clicks the question's button of that answer. */
        void press (Qir::AlertWindow* question, int result)
        {
            ASSERT_NE (question, nullptr);
            ASSERT_TRUE (question->isVisible());

            // The button is found by the label belonging to the answer, so the order of the
            // buttons in the window does not matter. A fatal failure in here ends this helper but
            // not the test that called it.
            for (int i = 0; i < question->getNumButtons(); ++i)
                if (question->getButton (i)->getButtonText() == Qir::AlertWindow::getButtonText (result))
                    return click (*question->getButton (i));

            FAIL() << "no button for " << result;
        }

        ParameterManager& parameters() { return plugin->getParameterManager(); }
        const juce::String& status() { return editor->getStatusBar().getText(); }

        // The order of these members matters on destruction: the mouse goes first, then the
        // editor, and the processor they work on goes last.
        std::unique_ptr<Morvanta> plugin { dynamic_cast<Morvanta*> (createPluginFilter()) };
        std::unique_ptr<EventsEditor> editor;
        std::unique_ptr<GuiTest::ScreenMouse> mouse;
    };
}

//==============================================================================
TEST_F (MorvantaEditorEventsTest, LayerEventsSelectAndToggleTheirLayers)
{
    // Select Layer 1..8 holds the layer number in 256.
    for (int eventId = 10; eventId >= 3; --eventId)
    {
        // Event 10 must give 8 and event 3 must give 1. Going down through the ids makes every
        // step after the first a change of value.
        fire (eventId);
        EXPECT_EQ (parameters().getIntValue (256), eventId - 2);
    }

    // The active and mute switches of a layer flip each time, on that layer only.
    for (const auto& [eventId, layer, k] : { std::tuple { 11, 0, 5 }, std::tuple { 18, 7, 5 }, std::tuple { 21, 2, 177 } })
    {
        // The copy of k in the capture is needed because C++17 does not let a lambda capture a
        // structured binding by its plain name.
        const auto switches = [this, k = k]
        {
            std::vector<bool> on;
            // Reading the switch of all eight layers lets one comparison show both that the right
            // layer flipped and that the other seven did not.
            for (int l = 0; l < 8; ++l)
                on.push_back (parameters().getBoolValue (layerIndex (l, k)));
            return on;
        };

        const auto before = switches();
        auto flipped = before;
        flipped[(size_t) layer] = ! flipped[(size_t) layer];

        fire (eventId);
        EXPECT_EQ (switches(), flipped) << eventId;
        // The second click must restore the whole set, which also leaves the switches as they were
        // for the next case.
        fire (eventId);
        EXPECT_EQ (switches(), before) << eventId;
    }
}

TEST_F (MorvantaEditorEventsTest, SoloMutesTheOthersClearsOnSecondUseAndMovesToAnotherLayer)
{
    const auto mutes = [this]
    {
        // One character per layer, from layer 1 on the left, so a failure shows the whole state at
        // a glance: "M-MMMMMM" means that layer 2 alone sounds.
        juce::String pattern;
        for (int layer = 0; layer < 8; ++layer)
            pattern << (parameters().getBoolValue (layerIndex (layer, 177)) ? "M" : "-");
        return pattern;
    };

    fire (28);   // solo layer 2
    EXPECT_EQ (mutes(), "M-MMMMMM");
    fire (28);
    EXPECT_EQ (mutes(), "--------");

    fire (28);
    // Layer 2 is still soloed at this point. The new solo has to mute layer 2 and unmute layer 7
    // in one go, without the unmuted state in between that a second use of the same solo gives.
    fire (33);   // solo layer 7
    EXPECT_EQ (mutes(), "MMMMMM-M");

    // With the soloed layer muted too, a use mutes the others and unmutes it.
    fire (20);   // mute layer 2
    fire (33);
    EXPECT_EQ (mutes(), "MMMMMM-M");
}

TEST_F (MorvantaEditorEventsTest, VowelEventsStepTheCurrentLayersVowelsAndWrapAfterFour)
{
    // The layer events start at 3 for layer 1, so event 5 selects layer 3, which getCurrentLayer
    // reports as 2.
    fire (5);   // layer 3
    ASSERT_EQ (plugin->getCurrentLayer(), 2);

    struct Step { int eventId, k, before, after; };

    // Five values, 0 to 4, with 4 stepping round to 0. The pairs of event and offset show that
    // events 36, 38 and 40 each step a different vowel setting.
    for (const auto& step : { Step { 36, 41, 4, 0 }, Step { 36, 41, 0, 1 }, Step { 40, 45, 3, 4 }, Step { 38, 43, 2, 3 } })
    {
        // Setting the start value here makes each step independent of the one before. Layer 1 is
        // read before the event and again after it, to show that the step stays in the current
        // layer.
        parameters().setIntValue (layerIndex (2, step.k), step.before);
        const int otherLayer = parameters().getIntValue (layerIndex (0, step.k));
        fire (step.eventId);
        EXPECT_EQ (parameters().getIntValue (layerIndex (2, step.k)), step.after) << step.eventId << " from " << step.before;
        EXPECT_EQ (parameters().getIntValue (layerIndex (0, step.k)), otherLayer);
    }
}

TEST_F (MorvantaEditorEventsTest, ArpeggioEventsEditTheLengthAndSetIt)
{
    const auto& skin = editor->getSkinElements();

    // The event is a toggle. The first use shows the row of length buttons in place of the gate
    // steps, and the second brings the steps back.
    fire (42);
    EXPECT_TRUE (editor->isArpeLengthEditing());
    EXPECT_EQ (skin.arpeLengthButton->getState(), 1);
    EXPECT_TRUE (skin.lengthRow1[0]->isVisible());
    EXPECT_FALSE (skin.gateSteps[0]->isVisible());

    fire (42);
    EXPECT_FALSE (editor->isArpeLengthEditing());
    EXPECT_TRUE (skin.gateSteps[0]->isVisible());

    // The length is the event id less 44: 45 gives 1, 60 gives 16 and 52 gives 8. The order goes
    // up and then down, so a value that could only grow would be noticed.
    for (int eventId : { 45, 60, 52 })
    {
        fire (eventId);
        EXPECT_EQ (parameters().getIntValue (141), eventId - 44);
    }
}

TEST_F (MorvantaEditorEventsTest, EffectMenusOpenBesideTheirButtonsOrAtTheCornerAndSetTheirParameter)
{
    // The menu is fetched through a function that takes the editor, because the second pass below
    // builds a new editor and a stored menu pointer would be left dangling.
    struct Menu { int eventId; PopupMenuEx* (*menu) (MorvantaEditor&); const char* button; int parameter, row; };
    const Menu menus[] = {
        { 35, [] (MorvantaEditor& e) { return &e.getInsertEffectMenu(); }, "InsertEffectButton", 18, 3 },
        { 41, [] (MorvantaEditor& e) { return &e.getVocalTypeMenu(); },    "VowelVocalButton",   46, 5 },
    };

    for (bool withButtons : { true, false })
    {
        if (! withButtons)
            open (eventsSkin (plugin->getEventsRegistry(), false));

        for (const auto& m : menus)
        {
            fire (m.eventId);
            auto& menu = *m.menu (*editor);
            ASSERT_TRUE (menu.isOpen()) << m.eventId;
            auto& window = *menu.getPopupLayer()->getWindow (0);
            const auto shown = editor->getLocalArea (&window, window.getLocalBounds());

            // The insert menu drops below its button widened by 4 pixels each way;
            // the vocal menu opens to the right of its own. Without them: at the corner.
            juce::Point<int> expected = m.eventId == 35 ? juce::Point<int> (0, 25) : juce::Point<int> (60, 0);

            if (withButtons)
            {
                // In the skin's own coordinates the insert button spans 100 to 140 by 250 to 270,
                // so its menu starts at (100, 274). The vocal button spans 200 to 240 from 250
                // down, so its menu starts at (240, 250).
                auto& button = element (m.button);
                const auto area = editor->getLocalArea (&button, button.getLocalBounds());
                expected = m.eventId == 35 ? area.getBottomLeft().translated (0, 4) : area.getTopRight();
            }

            EXPECT_EQ (shown.getPosition(), expected) << m.eventId << (withButtons ? " with" : " without") << " its button";

            if (withButtons && m.eventId == 35)
            {
                // Drawn over the view: none of the menu's pixels is the view's own colour.
                const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
                writeRender (image, "product-editor-insert-effect-menu.png");
                EXPECT_EQ (GuiTest::countPixels (image, shown.reduced (4), [] (juce::Colour c) { return c == viewColour (0); }), 0);   // inside its rounded corners
                // A point just to the right of the menu must still have the view's colour. This
                // gives the zero count above its meaning: the colour is really there in the
                // picture, and the menu hides it.
                EXPECT_EQ (image.getPixelAt (shown.getRight() + 10, shown.getBottom() - 5), viewColour (0));
            }

            // Rows are rowHeight apart and the 9 puts the click inside the row, not on its edge.
            // The row number is also the value expected in the parameter, so row 3 of the insert
            // menu must set 18 to 3.
            mouse->clickAt (window, { window.getWidth() / 2, 9 + PopupMenuEx::rowHeight * m.row });
            EXPECT_TRUE (dispatchUntil ([&] { return parameters().getIntValue (m.parameter) == m.row; })) << m.eventId;
            // Back to 0, so that the second pass cannot succeed on the value the first one left
            // behind.
            parameters().setIntValue (m.parameter, 0);
        }
    }
}

TEST_F (MorvantaEditorEventsTest, PresetEventsActOnTheirOwnKind)
{
    // The order counts: the position of a kind in this list is also the number by which its
    // browser is fetched further down.
    const juce::StringArray kinds { "Presets", "Timbres", "Arpe", "Reverb", "Delay" };

    // The global presets last: they hold the parts' "B", so a global command leaves
    // every part on the file it plays.
    for (int i = kinds.size(); --i >= 0;)
    {
        const auto& kind = kinds[i];
        auto* collection = plugin->getPresetCollectionByKind (kind);
        ASSERT_NE (collection, nullptr) << kind;

        // The three files differ in name, not in settings, because no parameter is changed between
        // the saves. The checks below therefore go by the path of the current preset.
        for (auto* name : { "A", "B", "C" })
        {
            auto preset = plugin->createPreset (collection);
            preset->name = name;
            ASSERT_TRUE (preset->saveToFile (collection->getRootFolder().getChildFile (juce::String (name) + collection->getExtension()),
                                             &parameters()));
        }

        collection->rescan();
        // The result of the rescan is waited for, since getFile is used straight after it.
        ASSERT_TRUE (dispatchUntil ([&] { return collection->getNumFiles() == 3; })) << kind;
        // B is the middle one of three, so previous must lead to A and next to C, with no wrapping
        // at either end involved.
        ASSERT_TRUE (plugin->loadPreset (collection, collection->getFile (1)));
    }

    enum Command { previous, next, browse, save, saveAs };
    struct Row { int eventId; const char* kind; Command command; };
    const Row rows[] = {
        { 61, "Timbres", previous }, { 62, "Timbres", next }, { 63, "Timbres", browse }, { 64, "Timbres", save }, { 65, "Timbres", saveAs },
        { 68, "Arpe", previous },    { 69, "Arpe", next },    { 70, "Arpe", browse },    { 71, "Arpe", save },    { 72, "Arpe", saveAs },
        { 75, "Reverb", previous },  { 76, "Reverb", next },  { 77, "Reverb", browse },  { 78, "Reverb", save },  { 79, "Reverb", saveAs },
        { 80, "Delay", previous },   { 81, "Delay", next },   { 82, "Delay", browse },   { 83, "Delay", save },   { 84, "Delay", saveAs },
        { 1003, "Presets", previous }, { 1002, "Presets", next }, { 1004, "Presets", browse }, { 1005, "Presets", save }, { 1006, "Presets", saveAs },
    };

    for (const auto& row : rows)
    {
        // Taken afresh for each row: the modified marks are cleared and the current path of all
        // five kinds is kept, to be compared after the event.
        std::map<juce::String, juce::File> before;

        for (const auto& kind : kinds)
        {
            auto* collection = plugin->getPresetCollectionByKind (kind);
            plugin->setPresetModified (collection, false);
            before[kind] = plugin->getCurrentPresetPath (collection);
        }

        auto* collection = plugin->getPresetCollectionByKind (row.kind);
        // The count before the click is also the index of the title that a save-as event adds, as
        // the read of saveDialogs below relies on.
        const int dialogs = editor->saveDialogs.size();
        fire (row.eventId);
        const auto context = juce::String (row.eventId) + " " + row.kind;

        switch (row.command)
        {
            case previous:
            case next:
                EXPECT_EQ (plugin->getCurrentPresetPath (collection).getFileNameWithoutExtension(), row.command == next ? "C" : "A") << context;
                // B is loaded again so that the next row also starts from the middle file.
                ASSERT_TRUE (plugin->loadPreset (collection, collection->getFile (1)));
                break;
            case browse:
            {
                auto* browser = editor->getPresetBrowser (kinds.indexOf (row.kind));
                ASSERT_NE (browser, nullptr) << context;
                EXPECT_TRUE (browser->isVisible()) << context;
                // Hidden again, so that the open browser does not cover the buttons that later
                // rows click.
                browser->hide();
                break;
            }
            case save:
            {
                // B exists: the question asks to overwrite it in this kind.
                auto* question = editor->getOverwriteQuestion();
                ASSERT_NE (question, nullptr) << context;
                EXPECT_EQ (question->getUserValue (0).toString(), row.kind) << context;
                // Cancelling closes the matter without overwriting B, and the next row can go on
                // with the same files.
                press (question, Qir::AlertWindow::cancel);
                break;
            }
            case saveAs:
                ASSERT_EQ (editor->saveDialogs.size(), dialogs + 1) << context;
                // The title is built from the kind in lower case, for example "Save current
                // timbres". The assertion before it makes sure that the entry exists.
                EXPECT_EQ (editor->saveDialogs[dialogs], "Save current " + juce::String (row.kind).toLowerCase()) << context;
                break;
        }

        for (const auto& kind : kinds)
        {
            // The row's own kind is left out because previous and next are meant to change it. For
            // the other four the path must be what it was before the click.
            if (kind != row.kind)
            {
                EXPECT_EQ (plugin->getCurrentPresetPath (plugin->getPresetCollectionByKind (kind)), before[kind]) << context << ": " << kind;
            }
        }
    }
}

TEST_F (MorvantaEditorEventsTest, BrowseEventsBringTheLayerBrowsersUpToDateBeforeShowing)
{
    fire (7);   // layer 5
    ASSERT_EQ (plugin->getCurrentLayer(), 4);
    // The padlock is set on layer 5 straight in the processor, so the browser has to pick its
    // state up from there when it is shown.
    plugin->setArpePadlock (4, true);

    for (const auto& [eventId, kind] : { std::pair { 63, Morvanta::timbreKind }, std::pair { 70, Morvanta::arpeKind } })
    {
        // Both browsers are reached through the arpeggio browser type, which offers the layer
        // buttons they have in common. The narrower cast below gives null for the arpeggio
        // browser, and the checks of the lock switch are then skipped.
        auto* browser = dynamic_cast<MORVANTA::ArpePresetBrowserComponent*> (editor->getPresetBrowser (kind));
        ASSERT_NE (browser, nullptr);

        // Stale: another layer lit, the padlock switch off (its own notice is still on its way).
        browser->getLayerButton (0).setToggleState (true, juce::dontSendNotification);
        browser->getLayerButton (4).setToggleState (false, juce::dontSendNotification);
        auto* timbreBrowser = dynamic_cast<MORVANTA::TimbrePresetBrowserComponent*> (browser);

        if (timbreBrowser != nullptr)
            timbreBrowser->getArpeLockButton().setToggleState (false, juce::dontSendNotification);

        // Nothing waits between this click and the checks below: the browser must be up to date by
        // the time the click has been handled, not after a later notice.
        fire (eventId);
        EXPECT_TRUE (browser->isVisible()) << eventId;

        // The comparison covers all eight buttons, so layer 1, which was lit by hand, must have
        // gone out as well as layer 5 having come on.
        for (int layer = 0; layer < 8; ++layer)
            EXPECT_EQ (browser->getLayerButton (layer).getToggleState(), layer == 4) << eventId << " layer " << layer;

        if (timbreBrowser != nullptr)
        {
            EXPECT_TRUE (timbreBrowser->getArpeLockButton().getToggleState());
        }

        browser->hide();
    }
}

TEST_F (MorvantaEditorEventsTest, CopyAndPasteKeepOneCopyForEveryLayerAndAskFirst)
{
    struct Kind { int copy, paste, k, copied; const char* word; const char* question; };
    // The offset k is the one setting that is followed to see whether a paste took place; copied
    // is the value it has when the copy is made.
    const Kind kinds[] = {
        { 66, 67, 10, 5, "Timbre", "Do you really want to paste timbre from clipboard?" },       // polyphony
        { 73, 74, 141, 3, "Arpe", "Do you really want to paste arpe preset from clipboard?" },   // arpeggio length
    };

    for (const auto& kind : kinds)
    {
        const juce::String word (kind.word);
        const auto value = [&] (int layer) { return parameters().getIntValue (layerIndex (layer, kind.k)); };
        // The question is looked up again on each call, because asking anew can put a different
        // window in place of the one that was answered.
        const auto pasteQuestion = [&] { return kind.paste == 67 ? editor->getPasteTimbreQuestion() : editor->getPasteArpeQuestion(); };

        // Nothing copied yet: said, not asked.
        editor->getStatusBar().clearMessage();
        // In the second round a timbre has already been copied, so the same message here also
        // shows that the arpeggio copy is kept apart from the timbre copy.
        fire (kind.paste);
        EXPECT_EQ (status(), "Clipboard is empty");
        EXPECT_EQ (pasteQuestion(), nullptr);

        fire (3);
        parameters().setIntValue (layerIndex (0, kind.k), kind.copied);
        fire (kind.copy);
        EXPECT_EQ (status(), word + " copied to clipboard");
        // For the timbre, 5 is copied and the layer then moves on to 6. A paste that read the
        // source layer again, not the copy, would bring 6 and fail below.
        parameters().setIntValue (layerIndex (0, kind.k), kind.copied + 1);   // the copy stays as it was taken

        fire (4);
        // The value of layer 2 before any paste, which must still be there after "No".
        const int untouched = value (1);
        fire (kind.paste);
        auto* question = pasteQuestion();
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getTitle(), plugin->getPluginName());
        EXPECT_EQ (question->getMessageLabel().getText(), kind.question);

        if (kind.paste == 67)
        {
            // The question stands out over the dimmed editor.
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
            writeRender (image, "product-editor-paste-question.png");
            const auto area = editor->getLocalArea (question, question->getLocalBounds());
            EXPECT_EQ (GuiTest::countPixels (image, area, [] (juce::Colour c) { return c == viewColour (0); }), 0);
            // This point lies near the lower right corner of the view, away from the question. It
            // must be brighter than the plain view colour, so the layer that dims the editor shows
            // up as a lighter tone.
            EXPECT_GT (image.getPixelAt (skinWidth - 20, viewTop + viewHeight - 20).getBrightness(), viewColour (0).getBrightness());
        }
        press (question, Qir::AlertWindow::no);
        EXPECT_FALSE (question->isVisible());
        EXPECT_EQ (value (1), untouched);

        // Asked again: a fresh question; "Yes" pastes into the current layer, and once more into another.
        for (int layer : { 1, 2 })
        {
            // Index 1 takes event 4 and index 2 takes event 5. The second round pastes without
            // copying again, so the copy must survive its first use.
            fire (3 + layer);
            editor->getStatusBar().clearMessage();
            fire (kind.paste);
            press (pasteQuestion(), Qir::AlertWindow::yes);
            EXPECT_EQ (value (layer), kind.copied) << word << " layer " << layer;
            EXPECT_EQ (status(), word + " pasted from clipboard");
        }

        EXPECT_EQ (value (0), kind.copied + 1);
        // Layer 4 was not pasted into. The value it is compared with was read from layer 2, so
        // this relies on the two layers starting out alike.
        EXPECT_EQ (value (3), untouched);
    }
}

TEST_F (MorvantaEditorEventsTest, MovedCurrentLayerWidgetsLearnAndShowTheLayersOwnParameter)
{
    fire (5);   // layer 3
    auto& control = plugin->getMidiControl();

    // MIDI learn takes the layer's own parameter; other widgets their own; 261 nothing.
    control.setLearnMode (true);
    // The order is part of the check. The master toggle comes before the key-range toggle, and a
    // click on the latter must leave the selection where it was, which is why 0 is expected twice.
    for (const auto& [widget, learnt] : { std::pair { "LowKeyToggle", 3007 }, std::pair { "MasterToggle", 0 }, std::pair { "KeyRangeToggle", 0 } })
    {
        click (element (widget));
        ASSERT_NE (control.getSelectedParameter(), nullptr) << widget;
        EXPECT_EQ (control.getSelectedParameter()->getIndex(), learnt) << widget;
    }
    // Learning is switched off before the next clicks, which are there to move parameters and not
    // to select them.
    control.setLearnMode (false);

    // The status line names the parameter that moved, the layer's own for a current-layer widget.
    for (const auto& [widget, shown] : { std::pair { "LowKeyToggle", 3007 }, std::pair { "MasterToggle", 0 } })
    {
        editor->getStatusBar().clearMessage();
        click (element (widget));
        // The expected text is put together after the click, so it holds the new value, whichever
        // way the toggle went.
        EXPECT_EQ (status(), parameters().getParameterName (shown) + ": " + plugin->getPluginParameterText (shown)) << widget;
    }
    EXPECT_TRUE (status().startsWith ("Master Level: "));

    // The key-range switch back to 0 (no prompt of its own) leaves what the line says.
    parameters().setIntValue (261, 1);
    // The button must have caught up with the value 1 before it is clicked. Otherwise the click
    // could switch it on, and the parameter would not go to 0.
    dispatchUntil ([&] { return dynamic_cast<juce::Button&> (element ("KeyRangeToggle")).getToggleState(); });
    editor->getStatusBar().clearMessage();
    editor->getStatusBar().showTemporaryMessage ("before", 0);
    click (element ("KeyRangeToggle"));
    EXPECT_EQ (parameters().getIntValue (261), 0);
    EXPECT_EQ (status(), "before");
}

TEST_F (MorvantaEditorEventsTest, TypedNamesReachTheParameterTheirDisplayNames)
{
    fire (8);   // layer 6: the layer displays name their own layer, not the current one
    // Kept to show at the end that layer 6, although it is the current one, did not receive the
    // name typed for layer 3.
    const auto currentLayerName = parameters().getText (layerIndex (5, 9));

    for (const auto& [name, index] : { std::pair { "Layer3PresetName", 3009 }, std::pair { "GlobalPresetNameDisplay", 2 },
                                       std::pair { "FX2PresetNameDisplay", 226 } })
    {
        auto& display = dynamic_cast<GFXDisplay&> (element (name));
        // Emptied first, so that the typed characters make up the entire name.
        display.setText ({});
        click (display);
        ASSERT_TRUE (display.hasKeyboardFocus (false)) << name;

        // The keys go to the window, which passes them to whatever has the focus. That is why the
        // focus is asserted first, and why each key carries both its code and its character.
        for (auto character : juce::String ("Pad 7"))
            editor->getPeer()->handleKeyPress (juce::KeyPress ((int) character, {}, character));

        // The return key ends the entry, and the parameter is read right after it.
        editor->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_EQ (parameters().getText (index), "Pad 7") << name;
    }

    EXPECT_EQ (parameters().getText (layerIndex (5, 9)), currentLayerName);
}

TEST_F (MorvantaEditorEventsTest, PadlockButtonsToggleTheirPadlocksAndFollowThem)
{
    // Looks the button up on each call and reads what it shows, which is kept apart from the
    // processor's own padlock state in the checks below.
    const auto state = [this] (const char* name) { return dynamic_cast<GFXMultiStateButton&> (element (name)).getState(); };

    click (element ("Layer2PadlockButton"));
    EXPECT_TRUE (plugin->isTimbrePadlockEngaged (1));
    // The padlock itself is engaged as soon as the click is handled, while the button is allowed
    // to follow through the message loop. The name says layer 2 and the processor index is 1.
    EXPECT_TRUE (dispatchUntil ([&] { return state ("Layer2PadlockButton") == 1; }));
    EXPECT_EQ (state ("Layer6PadlockButton"), 0);

    // Set elsewhere (a browser's switch): the button of that layer follows.
    plugin->setTimbrePadlock (5, true);
    EXPECT_TRUE (dispatchUntil ([&] { return state ("Layer6PadlockButton") == 1; }));

    // The arpeggio padlock lights its own button.
    click (element ("ArpePadlockButton"));
    EXPECT_TRUE (plugin->isCurrentArpePadlockEngaged());
    EXPECT_TRUE (dispatchUntil ([&] { return state ("ArpePadlockButton") == 1; }));
    // The arpeggio padlock must not disturb the timbre padlock that was engaged at the start.
    EXPECT_EQ (state ("Layer2PadlockButton"), 1);

    click (element ("Layer2PadlockButton"));
    EXPECT_TRUE (dispatchUntil ([&] { return state ("Layer2PadlockButton") == 0; }));
    EXPECT_FALSE (plugin->isTimbrePadlockEngaged (1));
}

TEST_F (MorvantaEditorEventsTest, TheProcessingModeTextNamesTheQualityOfThatMode)
{
    // The two modes get different words, so a text that took the quality of the wrong mode would
    // not match.
    parameters().setText (253, "Economy");
    parameters().setText (254, "Fine");

    for (const auto& [offline, text] : { std::pair { true, "Offline processing: Fine quality." },
                                         std::pair { false, "Realtime processing: Economy quality." } })
    {
        editor->getStatusBar().clearMessage();
        // The mode is set before prepareToPlay, so that the processor already knows it when it is
        // prepared. The message then comes through the loop, which is why it is waited for.
        plugin->setNonRealtime (offline);
        plugin->prepareToPlay (48000.0, 256);
        EXPECT_TRUE (dispatchUntil ([&] { return status() == text; })) << status();
        // Released before the next round, so that the change to realtime goes through a full
        // preparation of its own.
        plugin->releaseResources();
    }
}
