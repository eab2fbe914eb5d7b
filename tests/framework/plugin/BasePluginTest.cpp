/*
 * Drives the base plug-in through TestPlugin as a host would: construction, startUp, audio blocks,
 * saving and restoring state, and opening and closing editor windows. TestPlugin records its hook
 * calls at once, while listeners hear of events only when pending updates are dispatched. Most
 * listener tests therefore act first, call runPendingUpdates, and then compare the counts. startUp
 * has to come before an editor can be created, and the plug-in keeps that one editor across
 * windows.
 */
#include "framework/plugin/AudioProcessorEditorWrapper.h"
#include "framework/plugin/HostSlotParameter.h"
#include "TestPlugin.h"
#include "common/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

using plixtest::ScratchSettings;
using plixtest::TestPlugin;

namespace
{
    struct PluginEventRecorder : public BasePlugin::Listener
    {
        void stateRestored (BasePlugin*) override    { ++restored; }
        void stateSaved (BasePlugin*) override       { ++saved; }
        void playbackPrepared (BasePlugin*) override { ++prepared; }
        // Called during the dispatch, so the growth of this vector stays outside the allocation
        // count taken around the audio calls.
        void processingModeChanged (BasePlugin*, int mode) override { modes.push_back (mode); }

        int restored = 0, saved = 0, prepared = 0;
        std::vector<int> modes;
    };

    // Takes the place of the message loop, letting a test choose the moment at which queued
    // notifications arrive.
    void runPendingUpdates() { LockFreeAsyncUpdater::dispatchAllPendingUpdates(); }
}

TEST (BasePlugin, DefaultHooksAnswerTheHost)
{
    // startUp is deliberately not called: these answers must already hold for a plug-in that has
    // only been constructed.
    TestPlugin plugin;

    EXPECT_EQ (plugin.getName(), "BasePlugin");
    EXPECT_EQ (plugin.getPluginShortName(), "XX");
    EXPECT_EQ (plugin.getNumHostParameters(), 128);
    EXPECT_EQ (plugin.getParameters().size(), 128);
    EXPECT_EQ (plugin.getNumPrograms(), 1);
    EXPECT_EQ (plugin.getCurrentProgram(), 0);
    EXPECT_TRUE (plugin.getProgramName (0).isEmpty());
    EXPECT_EQ (plugin.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (plugin.silenceInProducesSilenceOut());
    EXPECT_FALSE (plugin.hasBuildInfo());
    EXPECT_TRUE (plugin.getBuildInfo().isEmpty());
    // Without an override the index is -1, meaning that the plug-in has no such parameter.
    EXPECT_EQ (plugin.getRealtimeQualityParameterIndex(), -1);

    // The shipped definitions are loaded, and the editor's built-in events follow the file's.
    EXPECT_GT (plugin.getParameterManager().getNumParameters(), 0);
    EXPECT_EQ (plugin.getEventsRegistry().getEventId ("Options"), 1000);
    EXPECT_EQ (plugin.getEventsRegistry().getEventId ("Toggle Midi Learn"), 1010);
}

TEST (BasePlugin, StartUpRunsItsStepsInOrder)
{
    // Declared before the plug-in, so it outlives it and still exists when the plug-in is
    // destroyed.
    ScratchSettings scratch;
    TestPlugin plugin;
    plugin.startUp();

    // The whole list is compared, so a repeated step or an early "editor" would fail as well.
    const std::vector<juce::String> expected { "settings", "values", "finished" };
    EXPECT_EQ (plugin.steps, expected);
    // Every parameter announced its value once, to the plug-in among its listeners.
    EXPECT_EQ (plugin.valueChanges, plugin.getParameterManager().getNumParameters());

    // The editor waits for the first window the host asks for.
    EXPECT_EQ (plugin.getPersistentEditor(), nullptr);
    // True although no editor exists yet: the answer promises that one can be made, not that it
    // has been.
    EXPECT_TRUE (plugin.hasEditor());
    EXPECT_TRUE (plugin.createPersistentEditor());
    EXPECT_EQ (plugin.steps.back(), "editor");
    ASSERT_NE (plugin.getPersistentEditor(), nullptr);
    EXPECT_TRUE (plugin.getPersistentEditor()->isEditorTimerRunning());
}

TEST (BasePlugin, DebugModeAddsTwelveParametersAndEvents)
{
    TestPlugin plugin;
    // Must be set before startUp, which is where the extra parameters and events are added.
    plugin.debugMode = true;
    plugin.startUp();

    // The shipped definitions may already hold the debug indices: those stay.
    auto& manager = plugin.getParameterManager();
    for (int i = 0; i < 12; ++i)
    {
        // The indices run from 300000 to 300011 and the event ids from 10000 to 10011.
        ASSERT_NE (manager.getParameter (300000 + i), nullptr);
        EXPECT_EQ (plugin.getEventsRegistry().getEventId ("Debug Event " + juce::String (i)), 10000 + i);
    }

    // startUp has already announced every parameter, so only the difference counts. One more call
    // for 300011, the last debug parameter, shows that the plug-in listens to these as well.
    const int before = plugin.valueChanges;
    manager.getParameter (300011)->setFloatValue (0.5f);
    EXPECT_EQ (plugin.valueChanges, before + 1);
}

TEST (BasePlugin, TwoRestoresBeforeTheMessageLoopGiveOneNotification)
{
    TestPlugin plugin;
    PluginEventRecorder listener;
    plugin.addListener (&listener);

    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    plugin.setStateInformation (state.getData(), (int) state.getSize());
    // Not a packed element at all: still a restore the editor must hear of.
    plugin.setStateInformation ("junk", 4);

    // Nothing is delivered from within setStateInformation itself; both restores are still waiting
    // here.
    EXPECT_EQ (listener.restored, 0);
    runPendingUpdates();
    EXPECT_EQ (listener.restored, 1);
    EXPECT_EQ (listener.saved, 1);

    // The first dispatch used up the pending request, so a second one must not repeat it.
    runPendingUpdates();
    EXPECT_EQ (listener.restored, 1);
    plugin.removeListener (&listener);
}

TEST (BasePlugin, OfflineThenOnlineCallsTheHookTwiceAndReportsTheLastMode)
{
    TestPlugin plugin;
    PluginEventRecorder listener;
    plugin.addListener (&listener);

    plugin.prepareToPlay (48000.0, 64);
    // The hook appends to this vector from processBlock. Reserving room now keeps that bookkeeping
    // from being counted as an allocation of the audio path.
    plugin.modeHookCalls.reserve (8);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    {
        // Covers only the mode switches and audio blocks; the buffers were built before it and the
        // notifications are dispatched after it.
        plixtest::ScopedAllocationCounter allocations;
        plugin.setNonRealtime (true);
        plugin.processBlock (buffer, midi);
        plugin.setNonRealtime (false);
        plugin.processBlock (buffer, midi);
        // A further block in an unchanged mode must not call the hook again, so two entries are
        // expected from three blocks.
        plugin.processBlock (buffer, midi);
        EXPECT_EQ (allocations.count(), 0u);
    }

    EXPECT_EQ (plugin.modeHookCalls, (std::vector<bool> { true, false }));

    runPendingUpdates();
    // Both changes happened before the dispatch, so they merge into one report carrying the latest
    // mode, here 1 after the return to real time.
    EXPECT_EQ (listener.modes, std::vector<int> { 1 });
    EXPECT_EQ (listener.prepared, 1);
    plugin.removeListener (&listener);
}

TEST (BasePlugin, ListenersAreCalledLastAddedFirstAndMayLeaveDuringTheCall)
{
    TestPlugin plugin;
    std::vector<int> order;

    struct Leaving : public BasePlugin::Listener
    {
        Leaving (BasePlugin& p, std::vector<int>& o, int i) : plugin (p), order (o), id (i) {}
        // Removing itself inside the callback changes the listener list while it is being walked.
        // The others must still be called, each exactly once.
        void stateSaved (BasePlugin*) override { order.push_back (id); plugin.removeListener (this); }
        BasePlugin& plugin;
        std::vector<int>& order;
        int id;
    };

    Leaving first (plugin, order, 1), second (plugin, order, 2), third (plugin, order, 3);
    plugin.addListener (&first);
    plugin.addListener (&second);
    plugin.addListener (&second);   // duplicates are ignored
    // The cast names the listener type, since juce::AudioProcessor has an addListener for its own
    // listeners too. A null pointer must be ignored.
    plugin.addListener ((BasePlugin::Listener*) nullptr);
    plugin.addListener (&third);

    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    runPendingUpdates();
    EXPECT_EQ (order, (std::vector<int> { 3, 2, 1 }));

    plugin.getStateInformation (state);
    runPendingUpdates();
    // All three left during the first round, so another save adds nothing to the order.
    EXPECT_EQ (order.size(), 3u);
}

TEST (BasePlugin, CreateEditorWrapsTheOnePersistentEditor)
{
    TestPlugin plugin;
    // Before startUp no editor is available, and the host gets null.
    EXPECT_EQ (plugin.createEditor(), nullptr);

    plugin.startUp();
    EXPECT_EQ (plugin.getPersistentEditor(), nullptr);

    // The caller owns the wrapper, as a host would, while the editor inside it stays with the
    // plug-in. Destroying a wrapper must therefore never destroy the editor.
    std::unique_ptr<juce::AudioProcessorEditor> first (plugin.createEditor());
    ASSERT_NE (first, nullptr);
    auto* editor = &plugin.getPersistentEditor()->getEditorComponent();
    auto* firstWrapper = dynamic_cast<AudioProcessorEditorWrapper*> (first.get());
    ASSERT_NE (firstWrapper, nullptr);
    EXPECT_EQ (firstWrapper->getPersistentEditor(), editor);
    EXPECT_EQ (editor->getParentComponent(), first.get());
    EXPECT_EQ (first->getWidth(), editor->getWidth());
    EXPECT_EQ (first->getHeight(), editor->getHeight());

    // A second window while the first is still open takes the editor over;
    // closing the first then leaves it shown in the second.
    std::unique_ptr<juce::AudioProcessorEditor> second (plugin.createEditor());
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second.get(), first.get());
    // The reference form of dynamic_cast throws if the type is wrong, so no separate null check is
    // needed here.
    EXPECT_EQ (dynamic_cast<AudioProcessorEditorWrapper&> (*second).getPersistentEditor(), editor);

    first.reset();
    EXPECT_EQ (editor->getParentComponent(), second.get());
    EXPECT_TRUE (editor->isVisible());

    // Closing the last window keeps the editor, hidden, for the next one.
    second.reset();
    EXPECT_EQ (&plugin.getPersistentEditor()->getEditorComponent(), editor);
    EXPECT_EQ (editor->getParentComponent(), nullptr);
    EXPECT_FALSE (editor->isVisible());

    std::unique_ptr<juce::AudioProcessorEditor> third (plugin.createEditor());
    // Closing the last window hid the editor, so a new wrapper has to show it again besides
    // adopting it.
    EXPECT_TRUE (editor->isVisible());
    EXPECT_EQ (editor->getParentComponent(), third.get());
}

TEST (BasePlugin, ANullEditorIsTolerated)
{
    TestPlugin plugin;
    // Set before any editor is requested, so that the first attempt to make one already comes back
    // empty.
    plugin.makeNullEditor = true;
    plugin.startUp();

    EXPECT_EQ (plugin.steps.back(), "finished");
    EXPECT_EQ (plugin.createEditor(), nullptr);
    // Asked after the failed attempt, from which point the plug-in reports that it has no editor.
    // The repeated createEditor must still just return null.
    EXPECT_FALSE (plugin.hasEditor());
    EXPECT_EQ (plugin.createEditor(), nullptr);

    juce::MemoryBlock state;
    // No expectation follows: saving and restoring merely have to get through without an editor to
    // ask.
    plugin.getStateInformation (state);
    plugin.setStateInformation (state.getData(), (int) state.getSize());
}

TEST (BasePlugin, StateCarriesTheEditorElementOnlyWhenTheEditorExists)
{
    TestPlugin plugin;
    EXPECT_EQ (plugin.createPluginStateXml()->getNumChildElements(), 0);

    // startUp alone does not change the state, as it creates no editor; the Editor element appears
    // only after createPersistentEditor.
    plugin.startUp();
    EXPECT_EQ (plugin.createPluginStateXml()->getNumChildElements(), 0);

    ASSERT_TRUE (plugin.createPersistentEditor());
    const auto state = plugin.createPluginStateXml();
    EXPECT_TRUE (state->hasTagName ("PluginState"));
    EXPECT_EQ (state->getStringAttribute ("application"), "BasePlugin");
    EXPECT_NE (state->getChildByName ("Editor"), nullptr);
    EXPECT_TRUE (plugin.isPluginStateXml (state.get()));

    // The right tag is not enough, the application must match too, though in any letter case:
    // "Another" is refused and "BASEPLUGIN" accepted.
    juce::XmlElement foreign ("PluginState");
    foreign.setAttribute ("application", "Another");
    EXPECT_FALSE (plugin.isPluginStateXml (&foreign));
    foreign.setAttribute ("application", "BASEPLUGIN");
    EXPECT_TRUE (plugin.isPluginStateXml (&foreign));
}

TEST (BasePlugin, FolderRegistryKeepsTheFirstRegistration)
{
    TestPlugin plugin;
    const auto a = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("a");
    const auto b = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("b");

    EXPECT_TRUE (plugin.registerFolder ("presets", a, false));
    // A taken name is refused, not overwritten, so the lookup below still gives the first path.
    EXPECT_FALSE (plugin.registerFolder ("presets", b, false));
    EXPECT_EQ (plugin.getFolder ("presets"), a);
    EXPECT_EQ (plugin.getFolder ("unknown"), juce::File());
}

TEST (BasePlugin, ARestoredEditorElementWithTextBeforeNestedElementsSavesAgain)
{
    // Kept as it came while there is no editor, and written back with the next save: JUCE's
    // one-line writer took a null line break for an element after a text node.
    TestPlugin plugin;
    plugin.startUp();

    const juce::String text ("<PluginState application=\"BasePlugin\"><Editor>text<a><b><c/></b></a> more<d x=\"1\"/></Editor></PluginState>");
    juce::MemoryOutputStream block;
    // Builds by hand the block that getXmlFromBinary reads: a marker number, the length, the text
    // and a closing zero byte. This way the element arrives exactly as spelt above.
    block.writeInt (0x21324356);
    // length counts characters, which equals the number of bytes written only because the text is
    // plain ASCII.
    block.writeInt (text.length());
    block << text;
    block.writeByte (0);
    plugin.setStateInformation (block.getData(), (int) block.getDataSize());

    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    const auto back = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (back, nullptr);
    const auto* editor = back->getChildByName ("Editor");
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (editor->getChildByName ("a"), nullptr);
    EXPECT_NE (editor->getChildByName ("a")->getChildByName ("b")->getChildByName ("c"), nullptr);
    // getAllSubText joins the text of all nested nodes. The elements a, b, c and d hold none, so
    // "text" and " more" give "text more", with both text nodes kept in order.
    EXPECT_EQ (editor->getAllSubText().trim(), "text more");
}
