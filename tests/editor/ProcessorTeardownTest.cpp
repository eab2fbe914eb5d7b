// The processor deleted on a host thread while the message thread goes on
// dispatching, as JUCE's LV2 wrapper deletes it: from the moment the deletion
// begins, no callback of anything the processor owns may run. Here the
// first-run installer is mid-way when the host deletes the instance; it is
// stopped by the deletion and would have the collections rescan and tell their
// listeners on the message thread, while the collections are being freed.

#include "EditorTestSupport.h"
#include "InstallerTestSupport.h"

#include "editor/InstallFactoryPresetsWindow.h"
#include "framework/plugin/PluginCreation.h"

#include <atomic>
#include <memory>
#include <thread>

using MORVANTA::Morvanta;
using MORVANTA::MorvantaEditor;

namespace
{
    /** Counts the collections' calls that come once the deletion has begun. */
    struct LateCallCounter : PresetCollection::Listener
    {
        void presetCollectionChanged (PresetCollection*) override { lateCalls += deleting.load() ? 1 : 0; }

        std::atomic<bool> deleting { false };
        std::atomic<int> lateCalls { 0 };
    };
}

TEST (ProcessorTeardown, NoCallbackRunsOnceAHostThreadBeginsDeletingTheProcessorMidInstall)
{
    constexpr int rounds = 5;
    int lateCalls = 0, stoppedMidWay = 0;

    for (int round = 0; round < rounds; ++round)
    {
        std::unique_ptr<Morvanta> plugin { dynamic_cast<Morvanta*> (createPluginFilter()) };
        ASSERT_NE (plugin, nullptr);

        // Enough entries that the install is still running when the deletion stops it.
        installertest::Entries entries;
        for (int i = 0; i < 400; ++i)
            entries.emplace_back (juce::String (installertest::presetKinds[i % 5]) + "/P" + juce::String (i) + ".mvprst", "x");
        installertest::writeZip (plugin->getFactoryPresetsArchive(), entries);
        for (const char* kind : installertest::presetKinds)
            plugin->getUserDataFolder().getChildFile (kind).deleteRecursively();

        ASSERT_TRUE (plugin->createPersistentEditor());
        auto* editor = dynamic_cast<MorvantaEditor*> (plugin->getPersistentEditor());
        ASSERT_NE (editor, nullptr);
        auto* window = dynamic_cast<MorvantaEditor::InstallFactoryPresetsWindow*> (editor->getInstallerWindow());
        ASSERT_NE (window, nullptr) << "the first-run box is not offered";

        LateCallCounter counter;
        for (const char* kind : installertest::presetKinds)
            plugin->getPresetCollectionByKind (kind)->addListener (&counter);

        // The installer holds after its first entry until the host has begun the deletion.
        std::atomic<bool> firstDone { false };
        auto& installer = window->getInstaller();
        installer.onEntryFinished = [&] (int index)
        {
            firstDone = true;

            while (index == 0 && ! counter.deleting.load())
                std::this_thread::yield();
        };

        window->getStartButton().triggerClick();
        ASSERT_TRUE (editortest::dispatchUntil ([&] { return firstDone.load(); }));

        std::atomic<bool> deleted { false };
        std::thread host ([&]
        {
            counter.deleting = true;
            stoppedMidWay += installer.getProgress() < 100 ? 1 : 0;
            plugin.reset();
            deleted = true;
        });

        while (! deleted)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            LockFreeAsyncUpdater::dispatchAllPendingUpdates();
        }

        host.join();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        lateCalls += counter.lateCalls.load();
    }

    EXPECT_EQ (stoppedMidWay, rounds);
    EXPECT_EQ (lateCalls, 0) << "collection callbacks ran after the host began deleting the processor";
}
