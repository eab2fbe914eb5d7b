// The synthesizer editor's live display against a real processor: what the
// tick shows in each view while the processor plays, the reactions to the
// watched parameters, and the keyboard strip's setting.

#include "EditorTestSupport.h"
#include "ProductSkinFixture.h"
#include "common/AllocationCounter.h"
#include "gui/GuiTestSupport.h"
#include "tests/processor/LayerParameterIds.h"

#include "editor/MorvantaEditor.h"
#include "editor/pages/MorvantaGUISettingsComponent.h"
#include "editor/presets/ArpePresetBrowserComponent.h"
#include "editor/presets/PresetBrowserFactory.h"
#include "engine/core/CoreMeters.h"
#include "framework/resources/XmlReader.h"
#include "gui/skin/GFXAnimation.h"
#include "gui/skin/GFXKnob.h"
#include "gui/skin/GFXMultiStateButton.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/ImageMidiKeyboard.h"
#include "gui/skin/NoteDisplay.h"
#include "gui/skin/NumericDisplay.h"

#include <atomic>
#include <cmath>
#include <map>
#include <thread>

using namespace editortest;
using MORVANTA::Morvanta;
using MORVANTA::MorvantaEditor;
using MORVANTA::MorvantaGUISettingsComponent;

namespace
{
    // One block is 512 / 44100 s, about 11.6 ms of sound. The block counts in the tests can be
    // read with that: 400 blocks are some 4.6 s, and 2000 blocks some 23 s.
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;

    /** Counts what a tick asks a widget to repaint (and keeps JUCE from painting it). */
    struct RepaintCounter : public juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        // False tells JUCE that the request ends here, so it is counted but does not travel on to
        // the parent or the window.
        bool invalidateAll() override                       { ++count; return false; }
        bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
        void releaseResources() override {}

        int count = 0;
    };

    /** Remembers whether parameterChanged was ever reached off the message thread. */
    class LiveEditor : public MorvantaEditor
    {
    public:
        using MorvantaEditor::MorvantaEditor;

        void parameterChanged (Parameter* parameter) override
        {
            // The check comes before the base class reacts, so a call from another thread is
            // counted whatever the editor then does with it.
            if (! juce::MessageManager::existsAndIsCurrentThread())
                offThreadCalls.fetch_add (1);

            MorvantaEditor::parameterChanged (parameter);
        }

        // Atomic because the increments come from other threads while the test reads it on its
        // own.
        std::atomic<int> offThreadCalls { 0 };
    };

    /** Sends mouse events at a point of a component through its window. */
    void mouseAt (juce::Component& c, juce::Point<int> at, juce::ModifierKeys mods)
    {
        // The peer exists only once the component's window is on the desktop, so showOnScreen()
        // has to come first. A failed assertion here leaves this helper only, and the calling test
        // goes on.
        auto* peer = c.getPeer();
        ASSERT_NE (peer, nullptr);
        // The clock is shared by all calls and moves 100 ms with each, so the time stamps increase
        // however quickly the test sends its events.
        static juce::int64 time = juce::Time::currentTimeMillis();
        time += 100;
        // The point is given in the widget's coordinates and turned into the window's. JUCE then
        // finds the target by hit testing, so a widget covered by another one does not get the
        // event.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->getComponent().getLocalPoint (&c, at).toFloat(), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    // With mouseAt(), the first event carrying this modifier is a press, a further one at another
    // point is a drag, and an event with empty modifiers is the release.
    const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

    // Tests drive this fixture in one of two ways. Either render() and timerTick() alternate on
    // the test's thread, which makes the results exact, or startAudio() plays on a second thread
    // while dispatchUntil() runs the message loop and with it the editor's timer.
    class LiveDisplayTest : public ::testing::Test
    {
    protected:
        LiveDisplayTest()
        {
            // The member initialiser has already created the processor, so it can be prepared
            // here, before a test renders its first block.
            plugin->prepareToPlay (sampleRate, blockSize);
            buffer.setSize (Morvanta::numOutputChannels, blockSize);
        }

        ~LiveDisplayTest() override
        {
            // The thread goes first: it uses plugin, buffer and midi, and destroying a std::thread
            // that is still joinable ends the program. The editor goes next, while the processor
            // it refers to still exists.
            stopAudio();
            editor.reset();
        }

        /** The real GUI page, and the real preset browsers when asked. */
        static MorvantaEditor::WindowFactories makeFactories (bool withBrowsers)
        {
            MorvantaEditor::WindowFactories factories;
            factories.guiPage = [] (MorvantaEditor& e) -> std::unique_ptr<GUISettingsPage>
            {
                // The page starts from the editor's two flags, the default for the next start
                // first and the current one second.
                return MORVANTA::createGUISettingsPage (e, e.isDefaultKeyboardVisible(), e.isKeyboardVisible());
            };

            if (withBrowsers)
                factories.presetBrowser = [] (Morvanta& p, PresetCollection& c, int) -> std::unique_ptr<WindowComponent>
                {
                    return MORVANTA::createPresetBrowserWindow (&p, &c);
                };

            return factories;
        }

        /** The editor over the fixture skin with moving animations. */
        LiveEditor& open (bool withBrowsers = false)
        {
            // The skin has to be installed before initialise(), which is where the editor comes up
            // with it.
            productskin::installProductSkin (*plugin, "Fixture", productskin::productControlsWithFrames());
            editor = std::make_unique<LiveEditor> (*plugin, makeFactories (withBrowsers));
            editor->initialise();
            return *editor;
        }

        /** Puts the editor in a real window, ticking every 25 ms as the plug-in has it. */
        void showOnScreen()
        {
            editor->setVisible (true);
            // This creates the native window that mouseAt() sends its events through. The timer
            // started below fires only while the test dispatches messages, so nothing ticks
            // between two plain statements of a test.
            editor->addToDesktop (0);
            editor->startEditorTimer (25);
        }

        ParameterManager& parameters() { return plugin->getParameterManager(); }
        // Both this and the tests' direct use of editor need open() to have run, since the pointer
        // is empty until then.
        const MorvantaEditor::SkinElements& skin() const { return editor->getSkinElements(); }

        void render (const juce::MidiBuffer& events)
        {
            // The events are copied into the member buffer, so the caller's stay as they were; -1
            // takes them through to the end. This shares midi and buffer with the audio thread and
            // must not be called while startAudio() is in effect.
            midi.clear();
            midi.addEvents (events, 0, -1, 0);
            plugin->processBlock (buffer, midi);
        }

        void render (int blocks = 1)
        {
            for (int i = 0; i < blocks; ++i)
                render (juce::MidiBuffer());
        }

        static juce::MidiBuffer chord (int channel, bool on, int numNotes = 8)
        {
            // The notes are three semitones apart from 48 up: the default eight run from 48 to 69,
            // and three give 48, 51 and 54. A release needs the same channel and number of notes
            // as its chord, or some notes stay held.
            juce::MidiBuffer events;

            for (int n = 0; n < numNotes; ++n)
                events.addEvent (on ? juce::MidiMessage::noteOn (channel, 48 + 3 * n, 1.0f)
                                    : juce::MidiMessage::noteOff (channel, 48 + 3 * n), 0);

            return events;
        }

        /** Plays blocks on a thread of its own, as a host's audio thread does, until stopped:
            the events in midi first, then none; or what playBlock does. */
        void startAudio (std::function<void (int block)> playBlock = {})
        {
            // Set before the thread starts, otherwise its loop could find the flag false and end
            // without playing a block.
            audioRunning.store (true);
            // The function object is copied into the thread, but what it captured by reference is
            // not. A test that passes one must call stopAudio() before those locals go out of
            // scope.
            audioThread = std::thread ([this, playBlock]
            {
                for (int block = 0; audioRunning.load(); ++block)
                {
                    if (playBlock)
                    {
                        playBlock (block);
                    }
                    else
                    {
                        plugin->processBlock (buffer, midi);
                        // Without this the events of the first block would be played again in each
                        // block after it.
                        midi.clear();
                    }

                    // Stored after the block is finished, so a reader that sees n knows n blocks
                    // of this run are complete. The count starts again with each startAudio().
                    blocksPlayed.store (block + 1);
                    // The pause keeps the thread from spinning. It is shorter than the 11.6 ms a
                    // block lasts, so sound time can pass faster than real time.
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            });
        }

        void stopAudio()
        {
            audioRunning.store (false);

            // The check allows a second call, or one without a start, as the destructor makes
            // after a test that has already stopped. Once join() returns, the test may use midi
            // and buffer again.
            if (audioThread.joinable())
                audioThread.join();
        }

        bool layerOneClipped() const
        {
            // The two clip flags of layer 1 are eight apart, at 0 and 8. The signal flags are laid
            // out differently, as neighbouring pairs: layer 3 has 4 and 5 there.
            bool flags[16] {};
            plugin->getLayerClipFlags (flags);
            return flags[0] || flags[8];
        }

        // Declared before editor, so it is destroyed after it. The factory hands over a raw
        // pointer, which is owned from here on.
        std::unique_ptr<Morvanta> plugin { dynamic_cast<Morvanta*> (createPluginFilter()) };
        std::unique_ptr<LiveEditor> editor;
        juce::AudioBuffer<float> buffer;
        juce::MidiBuffer midi;
        std::thread audioThread;
        std::atomic<bool> audioRunning { false };
        std::atomic<int> blocksPlayed { 0 };
    };

    bool isBlinking (NumericDisplay* display)
    {
        // The first digit speaks for the whole display. A missing display or one without digits
        // counts as not blinking.
        return display != nullptr && display->getNumDigitComponents() > 0 && display->getDigitComponent (0)->isBlinking();
    }

    juce::String keyboardAttribute (const juce::XmlElement& element)
    {
        // The first Keyboard child decides. The two fallback texts differ so that a failed
        // comparison tells a missing child from a child without the attribute.
        for (auto* child : element.getChildIterator())
            if (child->hasTagName ("Keyboard"))
                return child->getStringAttribute ("visible", "(none)");

        return "(no child)";
    }
}

//==============================================================================
TEST_F (LiveDisplayTest, KeyboardStripFollowsTheSettingsAndTheHostState)
{
    struct Case
    {
        const char* name;
        // Applied directly to the editor before any XML is loaded. It changes the current strip
        // only; the default stays true, as the cases without a Keyboard child show.
        bool visibleBefore;
        const char* settings;   // empty: none loaded
        const char* state;
        // The first is the strip as shown now, which the host state carries. The second is the
        // setting for the next start, which the settings carry.
        bool visible, defaultVisible;
    };

    // Settings with a Keyboard child set both flags, a state sets only the current one. In the
    // first case 'yes' in the settings makes both true, then 'no' in the state hides the strip and
    // leaves the default true. A document without an Editor root or without a Keyboard child
    // changes neither.
    const Case cases[] = {
        { "a state 'no' wins over settings 'yes'", true,
          "<Editor><Keyboard visible='yes'/></Editor>", "<Editor><Keyboard visible='no'/></Editor>", false, true },
        { "settings without Keyboard leave it hidden", false, "<Editor><Skin name='Fixture'/></Editor>", "", false, true },
        { "settings without Keyboard leave it shown", true, "<Editor><Skin name='Fixture'/></Editor>", "", true, true },
        { "a Keyboard child without visible hides it", true, "<Editor><Keyboard/></Editor>", "", false, false },
        { "names in any case", false, "<editor><KEYBOARD Visible='Yes'/></editor>", "", true, true },
        { "a state shows it again", false, "", "<Editor><Keyboard visible='yes'/></Editor>", true, true },
        { "another element's Keyboard is not ours", true, "<Other><Keyboard visible='no'/></Other>",
          "<Other><Keyboard visible='no'/></Other>", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& e = open();
        e.applyKeyboardVisibility (c.visibleBefore);

        // Settings load before the state, because the state has to have the last word on the
        // current strip.
        if (*c.settings != 0)
            e.loadSettingsXml (*XmlReader::parse (c.settings));

        if (*c.state != 0)
            e.loadStateXml (*XmlReader::parse (c.state));

        EXPECT_EQ (e.isKeyboardVisible(), c.visible);
        EXPECT_EQ (e.isDefaultKeyboardVisible(), c.defaultVisible);
        // The two bottom panels replace each other, so exactly one is visible, and the skin's
        // height ends with whichever it is.
        EXPECT_EQ (skin().bottomPanel->isVisible(), c.visible);
        EXPECT_EQ (skin().bottomPanelNoKeyboard->isVisible(), ! c.visible);
        EXPECT_EQ (e.getSkinAreaHeight(), productskin::stripTop + (c.visible ? productskin::stripHeight : productskin::shortStripHeight));

        auto* page = dynamic_cast<MorvantaGUISettingsComponent*> (e.getGUISettingsPage());
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->isKeyboardVisible(), c.visible);

        // The two documents must not mix their flags: after the first case the state says "no"
        // while the settings say "yes".
        EXPECT_EQ (keyboardAttribute (*e.createStateXml()), c.visible ? "yes" : "no");
        EXPECT_EQ (keyboardAttribute (*e.createSettingsXml()), c.defaultVisible ? "yes" : "no");
        EXPECT_EQ (e.createStateXml()->getChildByName ("Skin")->getStringAttribute ("name"), "Fixture");
        // Destroyed here rather than by the next open(), which would build the new editor before
        // the assignment releases the old one.
        editor.reset();
    }
}

TEST_F (LiveDisplayTest, TheHostStateCarriesTheStripToAnotherInstance)
{
    // The user hides the strip in one instance; the host saves its state.
    productskin::installProductSkin (*plugin, "Fixture", productskin::productControlsWithFrames());
    // Here the processor owns its editor and the fixture's editor member stays empty, so skin()
    // cannot be used in this test.
    ASSERT_TRUE (plugin->createPersistentEditor());
    auto& first = dynamic_cast<MorvantaEditor&> (plugin->getPersistentEditor()->getEditorComponent());
    first.applyKeyboardVisibility (false);
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    // Another instance, whose settings show the strip, gets that state before and after its editor exists.
    for (bool editorFirst : { false, true })
    {
        SCOPED_TRACE (editorFirst ? "editor first" : "state first");
        std::unique_ptr<Morvanta> other (dynamic_cast<Morvanta*> (createPluginFilter()));

        // The state may arrive when there is no editor to receive it. The processor then has to
        // keep it until one is created, and both orders must end alike.
        if (editorFirst)
        {
            ASSERT_TRUE (other->createPersistentEditor());
        }

        other->setStateInformation (saved.getData(), (int) saved.getSize());

        if (! editorFirst)
        {
            ASSERT_TRUE (other->createPersistentEditor());
        }

        auto& second = dynamic_cast<MorvantaEditor&> (other->getPersistentEditor()->getEditorComponent());
        EXPECT_FALSE (second.isKeyboardVisible());
        // Only the current flag travels in the state, so the new instance keeps its own default,
        // and its two documents disagree in the same way.
        EXPECT_TRUE (second.isDefaultKeyboardVisible());
        ASSERT_NE (second.getSkinElements().bottomPanel, nullptr);
        EXPECT_FALSE (second.getSkinElements().bottomPanel->isVisible());
        EXPECT_EQ (keyboardAttribute (*other->getEditorStateXml()), "no");
        EXPECT_EQ (keyboardAttribute (*other->getEditorSettingsXml()), "yes");
        // The editor refers to its processor, so it is deleted before the processor goes at the
        // end of the loop body.
        other->deleteEditorComponent();
    }

    plugin->deleteEditorComponent();
}

TEST_F (LiveDisplayTest, TheGUIPageBoxesSwitchTheStripAndTheSetting)
{
    PLIX_REQUIRE_DISPLAY();
    auto& e = open();
    showOnScreen();

    auto* page = dynamic_cast<MorvantaGUISettingsComponent*> (e.getGUISettingsPage());
    ASSERT_NE (page, nullptr);
    auto& options = e.getOptionsWindow();
    options.show();
    // The tab is looked up by its name, so the order of the pages does not matter. The boxes can
    // be clicked only while their page is showing.
    options.getTabs().setCurrentTabIndex (options.getTabs().getTabNames().indexOf ("GUI"));
    GuiTest::pumpMessages();
    ASSERT_TRUE (page->getKeyboardBox (true).isShowing());

    // The current box hides the strip now; the setting for the next start stays.
    GuiTest::click (page->getKeyboardBox (true));
    // getKeyboardBox (true) is the box for the current strip, and getKeyboardBox (false) the one
    // for the default. Each click must leave the other flag alone.
    EXPECT_FALSE (e.isKeyboardVisible());
    EXPECT_FALSE (skin().bottomPanel->isVisible());
    EXPECT_TRUE (e.isDefaultKeyboardVisible());

    // The default box changes only the setting.
    GuiTest::click (page->getKeyboardBox (false));
    EXPECT_FALSE (e.isDefaultKeyboardVisible());
    EXPECT_FALSE (e.isKeyboardVisible());
    EXPECT_EQ (keyboardAttribute (*e.createSettingsXml()), "no");

    // A host state showing it ticks the current box again.
    e.loadStateXml (*XmlReader::parse ("<Editor><Keyboard visible='yes'/></Editor>"));
    EXPECT_TRUE (page->isKeyboardVisible());
    EXPECT_TRUE (skin().bottomPanel->isVisible());
}

//==============================================================================
TEST_F (LiveDisplayTest, VoiceCountsBlinkWhileTheLayerWouldNeedMoreThan32Voices)
{
    auto& e = open();
    // The product decides, and exactly 32 is still allowed: 8 x 4 = 32 stays steady, 11 x 3 = 33
    // blinks. The results alternate so that the warning is switched on and off again, and the last
    // case leaves it on for the skin check below.
    const std::tuple<int, int, bool> cases[] = { { 8, 4, false }, { 11, 3, true }, { 32, 1, false },
                                                 { 3, 11, true }, { 2, 16, false }, { 32, 16, true } };

    for (const auto& [polyphony, unison, blinking] : cases)
    {
        parameters().setIntValue (10, polyphony);
        parameters().setIntValue (14, unison);
        // The editor reacts to parameters on the message thread, so the displays are right only
        // after the pending messages have run.
        GuiTest::pumpMessages();
        // Makes sure neither parameter limited the value it was given, which would test a
        // different product.
        ASSERT_EQ (parameters().getIntValue (10) * parameters().getIntValue (14), polyphony * unison);

        EXPECT_EQ (isBlinking (skin().polyphonyVoicesDisplay), blinking) << polyphony << " x " << unison;
        EXPECT_EQ (isBlinking (skin().unisonoVoicesDisplay), blinking) << polyphony << " x " << unison;
    }

    // A newly loaded skin shows the warning at once.
    e.showSkinLoadingMessage ("Fixture");
    // The voices still stand at 32 x 16 = 512, so the warning is due without a parameter changing.
    // skin() is asked again for the displays instead of keeping pointers from before the load.
    e.timerTick();
    EXPECT_TRUE (isBlinking (skin().polyphonyVoicesDisplay));
}

TEST_F (LiveDisplayTest, TheTimbreNameCommandShowsTheBuildNumber)
{
    auto& e = open();
    parameters().setText (9, "quodrix");
    GuiTest::pumpMessages();
    EXPECT_EQ (e.getStatusBar().getText(), plugin->getBuildNumber());

    // The build number is removed first, or the next check would find the text left from the first
    // command. The second name differs only in its capital letter and must not count as the
    // command.
    e.getStatusBar().clearMessage (-1);
    parameters().setText (9, "Quodrix");
    GuiTest::pumpMessages();
    EXPECT_EQ (e.getStatusBar().getText(), "");
}

TEST_F (LiveDisplayTest, TheKeyboardPlaysOnTheChannelItShows)
{
    PLIX_REQUIRE_DISPLAY();
    open();
    showOnScreen();
    auto* keyboard = skin().keyboard;
    ASSERT_NE (keyboard, nullptr);
    auto& state = plugin->getKeyboardState();

    // Collects the channels with a sounding note as bits, channel 1 in the lowest. A note on
    // channel 5 gives 1 << 4, and silence gives 0.
    const auto channelsPlaying = [&state]
    {
        int mask = 0;

        for (int channel = 1; channel <= 16; ++channel)
            for (int note = 0; note < 128; ++note)
                if (state.isNoteOn (channel, note))
                    mask |= 1 << (channel - 1);

        return mask;
    };

    // Setting 0 shows the notes of all 16 channels, but a key can be played on only one, which is
    // channel 1. Setting 5 both shows and plays channel 5.
    for (const auto& [channel, shown, played] : { std::tuple (0, 0xffff, 1), std::tuple (5, 1 << 4, 1 << 4) })
    {
        parameters().setIntValue (4, channel);
        ASSERT_TRUE (dispatchUntil ([&] { return keyboard->getMidiChannelsToDisplay() == shown; })) << channel;

        keyboard->toFront (false);   // the fixture stacks every widget at one spot
        // Confirms that hit testing reaches the keyboard; otherwise the press would go to another
        // widget at the same spot.
        ASSERT_EQ (editor->getComponentAt (editor->getLocalPoint (keyboard, juce::Point<int> (5, 10))), keyboard);
        mouseAt (*keyboard, { 5, 10 }, {});
        mouseAt (*keyboard, { 5, 10 }, leftButton);
        EXPECT_EQ (channelsPlaying(), played) << "channel setting " << channel;
        // The release has to come before the channel changes, so that the next round starts with
        // no note held.
        mouseAt (*keyboard, { 5, 10 }, {});
        EXPECT_EQ (channelsPlaying(), 0);
    }
}

TEST_F (LiveDisplayTest, AWheelInTheUsersHandIsNotMovedByTheProcessor)
{
    PLIX_REQUIRE_DISPLAY();
    auto& e = open();
    showOnScreen();

    // source is the index under which the processor reports the wheel's value, and move is the
    // call that sets it there.
    struct Wheel { GFXKnob* widget; int source; std::function<void (float)> move; };
    const Wheel wheels[] = {
        { skin().modWheel, 0, [this] (float v) { plugin->handleModWheel (0, v); } },
        { skin().pitchBender, 2, [this] (float v) { plugin->handlePitchWheel (0, v); } },
    };

    for (const auto& wheel : wheels)
    {
        ASSERT_NE (wheel.widget, nullptr);
        auto& widget = *wheel.widget;
        widget.toFront (false);

        mouseAt (widget, { 10, 10 }, {});
        mouseAt (widget, { 10, 10 }, leftButton);
        mouseAt (widget, { 10, 4 }, leftButton);
        // The rest of the round means something only if the press and the six pixels upwards
        // really began a drag.
        ASSERT_GE (widget.getThumbBeingDragged(), 0);
        const double held = widget.getValue();

        // The processor's wheel comes from the audio thread while the user holds this one.
        std::thread ([&] { wheel.move (0.75f); }).join();
        // The helper thread has been joined, so the new value is in place before this tick. Only
        // the thread it came from matters, not the timing.
        e.timerTick();
        // The update is consumed although the held widget ignored it, so it does not wait to make
        // the wheel jump on release.
        EXPECT_FALSE (e.areWheelsPendingUpdate());
        EXPECT_EQ (widget.getValue(), held) << wheel.source;

        mouseAt (widget, { 10, 4 }, {});
        std::thread ([&] { wheel.move (0.25f); }).join();
        e.timerTick();
        // Compared with what the processor reports, not with 0.25, so the check does not depend on
        // how the wheel's value is mapped.
        EXPECT_NEAR (widget.getValue(), plugin->getModulationSourceValue (plugin->getCurrentLayer(), wheel.source), 1.0e-6)
            << wheel.source;
    }
}

TEST_F (LiveDisplayTest, ALayerChangeTakesTheBrowsersToThatLayersPreset)
{
    auto& e = open (true);
    auto* timbres = plugin->getPresetCollectionByKind ("Timbres");
    ASSERT_NE (timbres, nullptr);
    const auto folder = timbres->getRootFolder().getChildFile ("Pads");
    ASSERT_TRUE (folder.createDirectory());
    const auto bright = folder.getChildFile ("Bright" + timbres->getExtension());
    const auto warm = folder.getChildFile ("Warm" + timbres->getExtension());

    // Layer 1 went back to the initial timbre after Bright; layer 2 plays Warm.
    ASSERT_TRUE (plugin->savePreset (timbres, bright));
    // Layer 1 no longer plays a file, but its browser is still expected to stand in the folder of
    // the last one. Layer 2 is selected only after this, so that its own save leaves layer 1 as it
    // is.
    ASSERT_TRUE (plugin->loadInitialPreset (timbres));
    parameters().setIntValue (256, 2);
    ASSERT_TRUE (plugin->savePreset (timbres, warm));

    auto* timbreBrowser = dynamic_cast<PresetBrowserWindow*> (e.getPresetBrowser (Morvanta::timbreKind));
    auto* arpeBrowser = dynamic_cast<MORVANTA::ArpePresetBrowserComponent*> (e.getPresetBrowser (Morvanta::arpeKind));
    ASSERT_NE (timbreBrowser, nullptr);
    ASSERT_NE (arpeBrowser, nullptr);

    // Layer 1 comes a second time to show that nothing of layer 2 is left behind. A folder as the
    // path means that no preset file is selected.
    const std::tuple<int, juce::File> cases[] = { { 1, folder }, { 2, warm }, { 1, folder } };

    for (const auto& [layer, shown] : cases)
    {
        parameters().setIntValue (256, layer);
        ASSERT_TRUE (dispatchUntil ([&] { return timbreBrowser->getBrowser().getCurrentPath() == shown; }))
            << "layer " << layer << " shows " << timbreBrowser->getBrowser().getCurrentPath().getFullPathName();

        // The parameter counts layers from 1 and the buttons from 0, so layer 2 must light button
        // 1 and no other.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (arpeBrowser->getLayerButton (i).getToggleState(), i == layer - 1) << layer;

        EXPECT_EQ (skin().layerSelectButtons[(size_t) layer - 1]->getState(), 1);
    }
}

//==============================================================================
TEST_F (LiveDisplayTest, MixerMetersAndClipLightsFollowAChordPlayingOnAnotherThread)
{
    auto& e = open();
    e.handleEditorEvent (nullptr, MorvantaEditor::mixerView);
    showOnScreen();

    auto* meter = skin().leftMeters[0];
    ASSERT_NE (meter, nullptr);

    // Layer 1 at full level with a wide chord drives its outputs far past full scale.
    parameters().getParameter (layerId (0, 178))->setNormalisedValue (1.0f);
    // Filled before the thread starts, since from then on midi belongs to it.
    midi = chord (1, true);
    startAudio();

    // The meters' shape puts silence a little above the lowest frame.
    const int restFrame = (int) std::floor (31.0f * CoreMeters::displayValue (0.0f) + 0.5f);
    // The frame is the display value times 31, rounded: 0.1 gives floor (3.1 + 0.5) = 3. A rest
    // frame above 0 also separates a meter that was fed silence from one still at its first frame.
    ASSERT_GT (restFrame, 0);
    const auto layerOneClips = [&] { return skin().leftClips[0]->getFrame() == 1 || skin().rightClips[0]->getFrame() == 1; };
    // The waiting runs the message loop, so the editor's own timer does the ticking here. Either
    // side's clip light is enough.
    EXPECT_TRUE (dispatchUntil ([&] { return meter->getFrame() > restFrame + 10 && layerOneClips(); }));
    EXPECT_GT (skin().rightMeters[0]->getFrame(), restFrame + 10);

    // Silent layers stay at rest and unlit.
    for (size_t layer = 1; layer < 8; ++layer)
    {
        EXPECT_EQ (skin().leftMeters[layer]->getFrame(), restFrame) << layer;
        EXPECT_EQ (skin().rightMeters[layer]->getFrame(), restFrame) << layer;
        EXPECT_EQ (skin().leftClips[layer]->getFrame(), 0) << layer;
        EXPECT_EQ (skin().rightClips[layer]->getFrame(), 0) << layer;
    }

    // The matrix view feeds no meter: released notes decay unseen, until the mixer shows again.
    e.handleEditorEvent (nullptr, MorvantaEditor::matrixView);
    const int held = meter->getFrame();
    // The thread has to end before midi is filled again, because it reads and clears that buffer
    // without a lock.
    stopAudio();
    midi = chord (1, false);
    startAudio();
    const int start = blocksPlayed.load();
    // At least 300 blocks hold about 3.5 s of sound, in which the released notes decay.
    dispatchUntil ([&] { return blocksPlayed.load() > start + 300; });
    EXPECT_EQ (meter->getFrame(), held);

    e.handleEditorEvent (nullptr, MorvantaEditor::mixerView);
    // No messages are dispatched after the switch, so the change of view itself must bring the
    // meters up to date.
    EXPECT_LT (meter->getFrame(), held);
}

TEST_F (LiveDisplayTest, SynthesisViewLightsTheRunningStepAndTheLayersLfoLights)
{
    auto& e = open();
    ASSERT_EQ (e.getCurrentView(), MorvantaEditor::synthesisView);

    // The arpeggiator of layer 1 on, with a held chord.
    parameters().setIntValue (layerId (0, 132), 1);
    // The notes are not released in this test, so the arpeggiator keeps running on them.
    render (chord (1, true, 3));

    int stepsSeen = 0, lfoChanges = 0;
    int lastLfoFrame = -1;

    for (int block = 0; block < 400; ++block)
    {
        render();
        // Block, tick and checks run in turn on one thread, so the step and flags read below are
        // the ones this tick saw.
        e.timerTick();

        const int step = plugin->getArpeggiator (0).getCurrentStep();
        // A negative step means that none is running. It equals no index, so the loop below then
        // expects all steps to be normal.
        stepsSeen += step >= 0 ? 1 : 0;

        for (int s = 0; s < 16; ++s)
        {
            ASSERT_EQ (skin().gateSteps[(size_t) s]->isInverted(), s == step) << "block " << block << " step " << s;
            ASSERT_EQ (skin().tieSteps[(size_t) s]->isInverted(), s == step);
        }

        bool flags[16] {};
        plugin->getLayerSignalFlags (flags);
        ASSERT_EQ (skin().lfoRateAnimations[0]->getFrame(), flags[0] ? 1 : 0) << block;
        ASSERT_EQ (skin().lfoRateAnimations[1]->getFrame(), flags[1] ? 1 : 0) << block;

        // The condition as a whole is counted as 1 or 0. The start value of -1 keeps the first
        // block from counting as a change.
        lfoChanges += lastLfoFrame >= 0 && lastLfoFrame != skin().lfoRateAnimations[0]->getFrame() ? 1 : 0;
        lastLfoFrame = skin().lfoRateAnimations[0]->getFrame();
    }

    EXPECT_GT (stepsSeen, 0);
    EXPECT_GT (lfoChanges, 0) << "the free-running LFO 1 blinks its light";

    // Another layer: its own pair of flags.
    parameters().setIntValue (256, 3);
    GuiTest::pumpMessages();
    // The parameter value 3 is layer index 2, whose signal flags are the pair at 2 x 2 = 4 and 5.
    ASSERT_EQ (plugin->getCurrentLayer(), 2);
    e.timerTick();
    bool flags[16] {};
    plugin->getLayerSignalFlags (flags);
    EXPECT_EQ (skin().lfoRateAnimations[0]->getFrame(), flags[4] ? 1 : 0);
    EXPECT_EQ (skin().lfoRateAnimations[1]->getFrame(), flags[5] ? 1 : 0);
}

TEST_F (LiveDisplayTest, ATickRepaintsOnlyTheWidgetsWhoseFrameChanged)
{
    auto& e = open();

    // Every layer plays, so that every meter has somewhere to go.
    for (int layer = 0; layer < 8; ++layer)
        parameters().setIntValue (layerId (layer, 5), 1);

    std::map<juce::Component*, RepaintCounter*> counters;

    for (const auto& name : MorvantaEditor::getSkinElementNames())
    {
        if (auto* widget = e.getBoundSkinElement (name))
        {
            // The widget takes ownership of the counter. The map only points to it, so the widgets
            // must stay bound for as long as the map is used.
            auto* counter = new RepaintCounter();
            widget->setCachedComponentImage (counter);
            counters[widget] = counter;
        }
    }

    // Lists the animations whose frames are compared. One left out would be taken as frame 0 by
    // the lookup further down, so a new group of bound animations has to be added here.
    const auto animations = [this]
    {
        std::vector<GFXAnimation*> list;

        for (auto* group : { &skin().leftMeters, &skin().rightMeters, &skin().leftClips, &skin().rightClips })
            list.insert (list.end(), group->begin(), group->end());

        list.insert (list.end(), skin().fxClips.begin(), skin().fxClips.end());
        list.insert (list.end(), skin().lfoRateAnimations.begin(), skin().lfoRateAnimations.end());
        return list;
    };

    render (chord (1, true));

    for (int view : { MorvantaEditor::mixerView, MorvantaEditor::synthesisView, MorvantaEditor::matrixView })
    {
        SCOPED_TRACE (view);
        e.handleEditorEvent (nullptr, view);
        // Repaints that belong to the change of view are let through now, before the counters are
        // reset.
        GuiTest::pumpMessages();

        // Levels change with every block; nothing else does.
        for (int round = 0; round < 3; ++round)
        {
            render (4);
            std::map<GFXAnimation*, int> before;

            for (auto* animation : animations())
                before[animation] = animation->getFrame();

            for (auto& [widget, counter] : counters)
                counter->count = 0;

            e.timerTick();
            int changed = 0;

            for (auto& [widget, counter] : counters)
            {
                auto* animation = dynamic_cast<GFXAnimation*> (widget);
                const bool frameChanged = animation != nullptr && before[animation] != animation->getFrame();
                changed += frameChanged ? 1 : 0;
                // Works in both directions: a changed frame without a repaint fails, and so does a
                // repaint without a changed frame. Widgets that are not animations must not be
                // repainted at all.
                EXPECT_EQ (counter->count > 0, frameChanged) << widget->getName();
            }

            // The synthesis view makes no demand here, since an LFO light need not flip within
            // four blocks.
            if (view == MorvantaEditor::mixerView)
            {
                EXPECT_GT (changed, 0) << "the meters moved";
            }
            else if (view == MorvantaEditor::matrixView)
            {
                EXPECT_EQ (changed, 0);
            }

            // A second tick with nothing new repaints nothing.
            for (auto& [widget, counter] : counters)
                counter->count = 0;

            e.timerTick();

            for (auto& [widget, counter] : counters)
                EXPECT_EQ (counter->count, 0) << widget->getName();
        }
    }
}

TEST_F (LiveDisplayTest, TheShippedSkinsMixerShowsAPlayingLayer)
{
    // The compact skin the build generates, with its drawn meters and lights.
    const auto skinsFolder = skinsFolderOf (*plugin);
    skinsFolder.createDirectory();
    const auto package = SkinHost::packageFileIn (juce::File (PLIX_SKINS_DIR).getChildFile ("Skins"), "Plix-562 Compact");
    // This takes the place of open(), which would install the fixture skin. The package has to be
    // in the folder before the editor is created and initialised.
    ASSERT_TRUE (package.copyFileTo (SkinHost::packageFileIn (skinsFolder, "Plix-562 Compact")));

    editor = std::make_unique<LiveEditor> (*plugin, makeFactories (false));
    auto& e = *editor;
    e.initialise();
    ASSERT_EQ (e.getCurrentSkinName(), "Plix-562 Compact");
    e.handleEditorEvent (nullptr, MorvantaEditor::mixerView);

    // The picture of the silent mixer is taken before the level is raised, so that the two
    // pictures differ only by what the playing layer changes.
    render (2);
    e.timerTick();
    const auto silent = GuiTest::render (e);
    writeRender (silent, "live-mixer-silent.png");

    parameters().getParameter (layerId (0, 178))->setNormalisedValue (1.0f);
    render (chord (1, true));

    // Plays on until the layer clips, with 2000 blocks as the limit so that a silent layer ends in
    // a failed assertion and not an endless loop.
    for (int block = 0; block < 2000 && ! layerOneClipped(); ++block)
        render();

    ASSERT_TRUE (layerOneClipped());
    // The flags were already read by layerOneClipped(), so reading them must not reset them, or
    // this tick would leave the clip lights dark.
    e.timerTick();
    const auto playing = GuiTest::render (e);
    writeRender (playing, "live-mixer-playing.png");

    const auto changedPixels = [&] (juce::Component* widget)
    {
        // The widget's bounds are moved into the editor's coordinates, because both pictures show
        // the whole editor. This needs one picture pixel per editor unit.
        const auto area = e.getLocalArea (widget, widget->getLocalBounds());
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += silent.getPixelAt (x, y) != playing.getPixelAt (x, y) ? 1 : 0;

        return count;
    };

    // Layer 1's meters rise and its clip lights come on; layer 2 shows nothing new.
    const auto& sk = skin();
    // More than a quarter of the meter's area must differ: for a meter of 10 x 100 pixels, over
    // 250. Layer 2 must match to the pixel.
    EXPECT_GT (changedPixels (sk.leftMeters[0]), sk.leftMeters[0]->getWidth() * sk.leftMeters[0]->getHeight() / 4);
    EXPECT_GT (changedPixels (sk.rightMeters[0]), 0);
    EXPECT_GT (changedPixels (sk.leftClips[0]) + changedPixels (sk.rightClips[0]), 0);
    EXPECT_EQ (changedPixels (sk.leftMeters[1]), 0);
    EXPECT_EQ (changedPixels (sk.leftClips[1]), 0);

    // Without the keyboard strip the editor is shorter and its bottom edge is the short strip's.
    e.applyKeyboardVisibility (false);
    const auto withoutKeyboard = GuiTest::render (e);
    writeRender (withoutKeyboard, "live-mixer-no-keyboard.png");
    EXPECT_LT (withoutKeyboard.getHeight(), playing.getHeight());
    // The picture is exactly as high as the editor, so the editor itself shrank and no empty band
    // is left below.
    EXPECT_EQ (withoutKeyboard.getHeight(), e.getHeight());
}

//==============================================================================
TEST_F (LiveDisplayTest, TheAudioThreadAllocatesNothingAndNeverReachesTheEditor)
{
    auto& e = open();
    showOnScreen();

    // What the audio thread does: notes, wheels and controllers; a key-zone learn
    // (prompt state 261 set from there); host automation of the current layer's channel.
    juce::MidiBuffer blocks[4];
    blocks[0].addEvent (juce::MidiMessage::noteOn (1, 40, 0.5f), 0);   // the zone's beginning
    blocks[1].addEvent (juce::MidiMessage::noteOn (1, 70, 0.5f), 0);   // the zone's end
    blocks[2] = chord (1, true, 4);
    blocks[2].addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), 10);
    blocks[3].addEvent (juce::MidiMessage::pitchWheel (1, 12000), 0);
    blocks[3].addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 5);
    // The space is reserved here, on the test's thread. clear() keeps it, so adding events on the
    // audio thread need not allocate.
    midi.ensureSize (8192);

    auto* channel = parameters().getParameter (layerId (0, 4));
    render (2);   // the first blocks of a run may set things up

    parameters().setIntValue (261, 2);
    // The learn must be under way, with the blinking display to show it, before the first note
    // arrives, or that note would not set the zone's beginning.
    ASSERT_TRUE (dispatchUntil ([&] { return skin().zoneBeginningDisplay->isBlinking(); }));

    std::atomic<size_t> audioAllocations { 0 };
    int views = 0;

    // The lambda refers to locals of this test, so stopAudio() below must run before they go.
    startAudio ([&] (int block)
    {
        // Declared first so that it covers the whole block, including the added events and the
        // parameter change, not only processBlock().
        const plixtest::ScopedAllocationCounter counter;

        if (block < 4)
            midi.addEvents (blocks[block], 0, -1, 0);
        else if (block % 8 == 0)
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 4096 + (64 * block) % 8192), 0);

        if (block == 20)
            channel->setNormalisedValue (7.0f / 16.0f);

        plugin->processBlock (buffer, midi);
        midi.clear();
        audioAllocations.fetch_add (counter.count());
    });

    // The editor ticks through its three views meanwhile.
    dispatchUntil ([&]
    {
        // The condition is called again and again while messages are dispatched. Ten calls go to
        // each view: calls 0 to 9 to view 0, 10 to 19 to view 1, 20 to 29 to view 2, then view 0
        // again.
        e.handleEditorEvent (nullptr, (views++ / 10) % 3);
        return blocksPlayed.load() > 200;
    });
    stopAudio();

    EXPECT_EQ (audioAllocations.load(), 0u);
    EXPECT_EQ (e.offThreadCalls.load(), 0);

    // Everything the audio thread changed reached the editor on the message thread.
    EXPECT_TRUE (dispatchUntil ([&] { return skin().keyboard->getMidiChannel() == 7; }));
    // The second note ended the learn by setting the prompt state back to 0. The notes 40 and 70
    // must have become the zone's limits, and the later chord must not have moved them.
    EXPECT_EQ (parameters().getIntValue (261), 0);
    EXPECT_TRUE (dispatchUntil ([&] { return ! skin().zoneEndDisplay->isBlinking(); }));
    EXPECT_EQ (parameters().getIntValue (layerId (0, 7)), 40);
    EXPECT_EQ (parameters().getIntValue (layerId (0, 8)), 70);
}
