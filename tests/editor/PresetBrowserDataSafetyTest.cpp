// Every browser operation against a folder of 200 presets while another
// thread keeps rescanning the collection and calling the browser's listener
// callbacks: afterwards every preset file is where the user put it or in the
// trash, byte for byte, and nothing else is below the root.

#include "PresetBrowserTestSupport.h"

#include <atomic>
#include <thread>

using namespace browsertest;
using Qir::AlertWindow;

namespace
{
    constexpr int numFolders = 5, presetsPerFolder = 40;

    class PresetBrowserDataSafety : public ::testing::Test, public BrowserFixture
    {
    protected:
        void SetUp() override
        {
            if (! GuiTest::hasDisplay())
                GTEST_SKIP() << "No X display: the browser needs a real window";

            for (int f = 0; f < numFolders; ++f)
                for (int i = 0; i < presetsPerFolder; ++i)
                    remember (makePreset ("F" + juce::String (f) + "/p" + juce::String (f) + "_" + juce::String (i)));

            open();
        }

        void remember (const juce::File& file) { live[file.getFullPathName()] = file.loadFileAsString(); }
        void forget (const juce::File& file)   { live.erase (file.getFullPathName()); }

        juce::File pick (int k, int folderIndex = -1)
        {
            std::vector<juce::File> candidates;

            for (const auto& [path, content] : live)
            {
                const juce::File file (path);

                if (folderIndex < 0 || file.getParentDirectory().getFileName() == "F" + juce::String (folderIndex))
                    candidates.push_back (file);
            }

            return candidates[(size_t) ((k * 37) % (int) candidates.size())];
        }

        /** Loads the preset and shows it in the browser, as a click on it does. */
        Info* show (const juce::File& preset)
        {
            plugin->loadPreset (collection, preset);

            for (int attempt = 0; attempt < 50; ++attempt)
            {
                window->showPath (preset);
                pump (15);

                if (auto* info = dynamic_cast<Info*> (browser().getLastColumn()))
                    if (info->getPresetFile() == preset && dynamic_cast<Column*> (info->getPrevColumn()) != nullptr)
                        return info;
            }

            ADD_FAILURE() << "the browser did not show " << preset.getFullPathName();
            return nullptr;
        }

        std::map<juce::String, juce::String> live;   // full path → bytes the user expects there
        std::vector<juce::String> trashed;           // bytes the user sent to the trash
    };
}

// The instrumented builds run every kind of operation twice with a slower
// rescanning thread, Release all 48 with a rescan every 25 ms: under the
// sanitizers each rescan of the folder costs far more. A rescan requested
// faster than the message thread can sort the folder starves the test itself
// (at 5 ms it never finished on an idle machine).
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
static constexpr int numOperations = 12, rescanIntervalMs = 100;
#else
static constexpr int numOperations = 48, rescanIntervalMs = 25;
#endif

TEST_F (PresetBrowserDataSafety, EveryPresetIsWhereTheUserPutItOrInTheTrash)
{
    std::atomic<bool> running { true };
    std::thread rescanner ([&]
    {
        while (running)
        {
            collection->rescan();
            window->presetCollectionChanged (collection);
            window->currentPresetChanged (collection);
            juce::ignoreUnused (collection->getFiles());
            std::this_thread::sleep_for (std::chrono::milliseconds (rescanIntervalMs));
        }
    });

    const auto ext = collection->getExtension();


    for (int k = 0; k < numOperations; ++k)
    {
        switch (k % 6)
        {
            case 0:   // rename in place
            {
                const auto file = pick (k);
                if (show (file) == nullptr) break;
                auto& folderColumn = *dynamic_cast<Column*> (browser().getLastColumn()->getPrevColumn());
                const auto bytes = file.loadFileAsString();
                folderColumn.renameItem (rowOf (folderColumn, file.getFileNameWithoutExtension()), "renamed " + juce::String (k));
                pump();
                forget (file);
                live[file.getSiblingFile ("renamed " + juce::String (k) + ext).getFullPathName()] = bytes;
                break;
            }

            case 1:   // drag to another folder; every other time over a preset of the same name
            {
                const int from = k % numFolders, to = (from + 1 + k % 3) % numFolders;
                const auto file = pick (k, from);
                const auto target = root.getChildFile ("F" + juce::String (to)).getChildFile (file.getFileName());
                const bool clash = (k / 6) % 2 == 0;

                if (clash)
                {
                    ASSERT_TRUE (plugin->savePreset (collection, target));   // the user saves there first
                    remember (target);
                }

                if (show (file) == nullptr) break;
                const auto bytes = file.loadFileAsString();
                drag (1, file.getFileNameWithoutExtension(), 0, "F" + juce::String (to));
                answer (browser().getMoveAlert(), AlertWindow::yes);

                if (clash)
                {
                    answer (browser().getReplaceAlert(), AlertWindow::replace);
                    trashed.push_back (live[target.getFullPathName()]);
                }

                pump();
                forget (file);
                live[target.getFullPathName()] = bytes;
                break;
            }

            case 2:   // copy
            {
                const auto file = pick (k);
                if (show (file) == nullptr) break;
                clickOn (window->getCopyButton());
                pump();
                remember (file.getSiblingFile (file.getFileNameWithoutExtension() + "(2)" + ext));
                break;
            }

            case 3:   // delete to the trash
            {
                const auto file = pick (k);
                if (show (file) == nullptr) break;
                clickOn (window->getDeleteButton());
                pump();
                answer (browser().getDeleteAlert(), AlertWindow::yes);
                trashed.push_back (live[file.getFullPathName()]);
                forget (file);
                break;
            }

            case 4:   // rate
            {
                const auto file = pick (k);
                auto* info = show (file);
                if (info == nullptr) break;
                const int stars = 1 + (k / 6) % 5;
                const int before = info->getRating().getRating();
                const juce::Point<int> at ((stars - 1) * RatingComponent::starSize + RatingComponent::starSize / 2,
                                           RatingComponent::starSize / 2);
                mouseAt (info->getRating(), at, false);
                mouseAt (info->getRating(), at, true);
                mouseAt (info->getRating(), at, false);
                pump();

                FilePreset reread (file);
                ASSERT_TRUE (reread.loadFromOwnFile (&plugin->getParameterManager()));

                if (stars != before)
                {
                    EXPECT_EQ (reread.getRating(), stars);
                }

                remember (file);
                break;
            }

            default:  // save over
            {
                const auto file = pick (k);
                ASSERT_TRUE (plugin->savePreset (collection, file));
                pump();
                remember (file);
                break;
            }
        }
    }

    running = false;
    rescanner.join();
    pump (100);

    // Below the root: exactly the files the user expects, each whole.
    juce::StringArray unexpected;

    for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*"))
    {
        const auto it = live.find (file.getFullPathName());

        if (it == live.end())
            unexpected.add (file.getFullPathName());
        else
            EXPECT_EQ (file.loadFileAsString(), it->second) << file.getFullPathName();
    }

    EXPECT_TRUE (unexpected.isEmpty()) << unexpected.joinIntoString ("\n");

    for (const auto& [path, content] : live)
        EXPECT_TRUE (juce::File (path).existsAsFile()) << "lost: " << path;

    // Everything sent away is in the trash, whole.
    auto inTrash = filesByContent (trashFolder());

    for (const auto& content : trashed)
    {
        const auto it = inTrash.find (content);
        EXPECT_NE (it, inTrash.end()) << "not in the trash:\n" << content;

        if (it != inTrash.end())
            inTrash.erase (it);
    }

    EXPECT_EQ (collection->getNumFiles(), (int) live.size());
}
