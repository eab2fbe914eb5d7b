#include "EditorTestSupport.h"

#include <thread>

using namespace editortest;

namespace
{
    /** Runs work on another thread while this (the message) thread keeps its loop going,
        as a host that creates plug-ins on its own thread does. */
    template <typename Work>
    void runOnHostThread (Work&& work)
    {
        std::atomic<bool> done { false };
        std::thread host ([&] { work(); done = true; });

        while (! done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

        host.join();
    }

    juce::MemoryBlock stateWithSkin (const juce::String& name)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<PluginState application=\"BasePlugin\"><Editor><Skin name=\""
                                                                + name + "\"/></Editor></PluginState>"), block);
        return block;
    }
}

TEST (PersistentEditorThreads, AnInstanceLivingOnAHostThreadNeverMakesAnEditor)
{
    juce::MemoryBlock saved;
    bool hadEditor = true, offThreadWindow = true;

    runOnHostThread ([&]
    {
        EditorPlugin plugin (true);
        plugin.startUp();
        const auto state = stateWithSkin ("Night");
        plugin.setStateInformation (state.getData(), (int) state.getSize());

        // A host asking off the message thread gets no window, and nothing is made.
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin.createEditor());
        offThreadWindow = window != nullptr;
        EXPECT_TRUE (plugin.hasEditor());

        plugin.getStateInformation (saved);
        hadEditor = plugin.getPersistentEditor() != nullptr;
    });

    EXPECT_FALSE (hadEditor);
    EXPECT_FALSE (offThreadWindow);

    // The restored editor state went back out unchanged.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("Editor")->getChildByName ("Skin")->getStringAttribute ("name"), "Night");
}

TEST (PersistentEditorThreads, TheFirstWindowOnTheMessageThreadGetsTheStateRestoredEarlier)
{
    EditorPlugin plugin (true);
    installSkin (plugin, "Day", 400, 300);
    installSkin (plugin, "Night", 500, 320);
    plugin.pageSkinNames = { "Day", "Night" };

    runOnHostThread ([&]
    {
        plugin.startUp();
        const auto state = stateWithSkin ("Night");
        plugin.setStateInformation (state.getData(), (int) state.getSize());
    });

    EXPECT_EQ (plugin.getPersistentEditor(), nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> window (plugin.createEditor());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (plugin.editor().getCurrentSkinName(), "Night");
    EXPECT_EQ (plugin.editor().getDefaultSkinName(), "Day");
    EXPECT_EQ (window->getWidth(), 500);

    // A restore on the host thread while the editor exists reaches it through the message thread.
    runOnHostThread ([&]
    {
        const auto state = stateWithSkin ("Day");
        plugin.setStateInformation (state.getData(), (int) state.getSize());
    });
    LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    EXPECT_EQ (plugin.editor().getCurrentSkinName(), "Day");

    // A save on the host thread writes the editor's state without touching it.
    juce::MemoryBlock saved;
    runOnHostThread ([&] { plugin.getStateInformation (saved); });
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (xml->getChildByName ("Editor")->getChildByName ("Skin")->getStringAttribute ("name"), "Day");
}

TEST (PersistentEditorThreads, AnEditorIsDestroyedSafelyWhenTheHostDeletesOnItsOwnThread)
{
    auto plugin = std::make_unique<EditorPlugin> (true);
    installSkin (*plugin, "Day", 400, 300);
    plugin->pageSkinNames = { "Day" };
    plugin->startUp();

    {
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditor());
        ASSERT_NE (window, nullptr);
        plugin->editor().handleEditorEvent (nullptr, 1000);
        plugin->editor().handleEditorEvent (nullptr, 1001);
        plugin->getMidiControl().setLearnMode (true);
    }

    juce::Component::SafePointer<juce::Component> editor (&plugin->getPersistentEditor()->getEditorComponent());
    runOnHostThread ([&] { plugin.reset(); });
    EXPECT_EQ (editor.getComponent(), nullptr);

    // The settings written at that destruction carry the editor's choice.
    EditorPlugin next (true);
    next.startUp();
    EXPECT_EQ (next.getEditorSettingsXml()->getChildByName ("Skin")->getStringAttribute ("name"), "Day");
}

// JUCE's Linux VST3 wrapper makes the editor on the host's GUI thread while its
// own message loop runs on another thread: holding the message lock is enough.
TEST (PersistentEditorThreads, AHostThreadHoldingTheMessageLockGetsTheEditorAtItsSkinSize)
{
    EditorPlugin plugin (true);
    installSkin (plugin, "Day", 400, 300);
    plugin.pageSkinNames = { "Day" };
    plugin.startUp();

    bool withoutLock = true;
    juce::Rectangle<int> bounds;

    runOnHostThread ([&]
    {
        std::unique_ptr<juce::AudioProcessorEditor> refused (plugin.createEditor());
        withoutLock = refused != nullptr;

        const juce::MessageManagerLock lock;
        std::unique_ptr<juce::AudioProcessorEditor> window (plugin.createEditor());

        if (window != nullptr)
            bounds = window->getLocalBounds();
    });

    EXPECT_FALSE (withoutLock);
    // The skin's panel, and the status bar under it.
    EXPECT_EQ (bounds.getWidth(), 400);
    EXPECT_GE (bounds.getHeight(), 300);
    ASSERT_NE (plugin.getPersistentEditor(), nullptr);
    EXPECT_EQ (plugin.editor().getCurrentSkinName(), "Day");
}
