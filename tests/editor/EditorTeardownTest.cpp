#include "EditorTestSupport.h"

#include "editor/AboutWindow.h"

using namespace editortest;

namespace
{
    void runLoopFor (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }
}

// The host closes its window while the options window, a question, the about
// box and a popup menu are open and a skin change waits for the tick, then
// deletes the instance at once: later timers and asynchronous updates must not
// reach anything deleted (the sanitizer build checks the memory side).
TEST (EditorTeardown, ClosingTheWindowWithEverythingOpenThenDestroyingIsClean)
{
    auto plugin = std::make_unique<EditorPlugin> (true);
    installSkin (*plugin, "Day", 400, 300);
    installSkin (*plugin, "Night", 420, 300);
    plugin->pageSkinNames = { "Day", "Night" };
    plugin->collection.setRootFolder (juce::File::getSpecialLocation (juce::File::tempDirectory));
    plugin->startUp();

    auto window = std::unique_ptr<juce::AudioProcessorEditor> (plugin->createEditor());
    ASSERT_NE (window, nullptr);
    window->setVisible (true);
    window->addToDesktop (0);

    auto& editor = plugin->editor();
    editor.handleEditorEvent (nullptr, 1000);
    editor.askSaveOrDiscardChanges ("Presets", 1);
    editor.handleEditorEvent (nullptr, 1001);
    plugin->guiPage().chooseCurrent ("Night");
    plugin->getMidiControl().setLearnMode (true);
    editor.getStatusBar().showTemporaryMessage ("going", 0);

    bool menuAnswered = false;
    juce::PopupMenu menu;
    menu.addItem (1, "One");
    menu.addItem (2, "Two");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&editor.getStatusBar()),
                        [&menuAnswered] (int) { menuAnswered = true; });

    runLoopFor (60);
    ASSERT_TRUE (editor.getOptionsWindow().isVisible() || editor.isSkinChangePending() || editor.getCurrentSkinName() == "Night");
    ASSERT_NE (editor.getSaveOrDiscardQuestion(), nullptr);

    juce::Component::SafePointer<juce::Component> editorAlive (&editor);
    window->removeFromDesktop();
    window.reset();
    plugin.reset();
    EXPECT_EQ (editorAlive.getComponent(), nullptr);

    // Whatever was still due now finds nothing to call into.
    runLoopFor (200);
    juce::PopupMenu::dismissAllActiveMenus();
    runLoopFor (50);
    SUCCEED() << (menuAnswered ? "the menu was answered" : "the menu went with its window");
}
