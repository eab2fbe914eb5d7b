#pragma once

// A real processor, one of its preset collections over a scratch folder, and
// a preset browser window on screen, with helpers that act as the user does.

#include "gui/GuiTestSupport.h"

#include "editor/presets/PresetBrowserWindow.h"
#include "framework/plugin/DataFolders.h"
#include "framework/plugin/PluginCreation.h"
#include "processor/Morvanta.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace juce
{
    // Readable chains in failure messages.
    inline void PrintTo (const StringArray& names, std::ostream* os) { *os << names.joinIntoString (" | "); }
}

namespace browsertest
{
    using Column = PresetBrowser::PresetDirectoryColumn;
    using Info = PresetBrowser::PresetInfoColumn;

    /** Runs the message loop, then what the processor's flags ask for: their shared 20 ms timer
        can be held up past `ms` on a loaded machine. */
    inline void pump (int ms = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
        LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    }

    /** Sends one mouse event at a point of target through its window. */
    inline void mouseAt (juce::Component& target, juce::Point<int> where, bool buttonDown)
    {
        static juce::int64 time = 0;
        time += buttonDown ? 1000 : 20;   // never a double-click by accident
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                peer->getComponent().getLocalPoint (&target, where).toFloat(),
                                buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis() + time);
    }

    /** A click at the middle of target, on the same clock as the other mouse events. */
    inline void clickOn (juce::Component& target)
    {
        const auto centre = target.getLocalBounds().getCentre();
        mouseAt (target, centre, false);
        mouseAt (target, centre, true);
        mouseAt (target, centre, false);
    }

    inline juce::Point<int> rowCentre (ColumnBrowser::ListColumn& column, int row)
    {
        auto& list = column.getListBox();
        return column.getLocalPoint (&list, list.getRowPosition (row, true).getCentre());
    }

    /** A processor, its "Reverb" collection (the plain browser's kind) and the window. */
    class BrowserFixture
    {
    public:
        explicit BrowserFixture (const juce::String& kind = "Reverb")
            : plugin (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter())),
              collection (plugin->getPresetCollectionByKind (kind)),
              root (collection->getRootFolder())
        {
            desktop.putOnScreen();
        }

        virtual ~BrowserFixture()
        {
            window.reset();
        }

        /** Writes a preset file below the root, made unique by its author; rescan to see it. */
        juce::File makePreset (const juce::String& relativePath, int rating = 0)
        {
            const auto file = root.getChildFile (relativePath + collection->getExtension());
            file.getParentDirectory().createDirectory();
            auto preset = plugin->createPreset (collection);
            preset->name = file.getFileNameWithoutExtension();
            preset->author = "Author of " + relativePath;

            if (rating > 0)
                preset->setRating (rating);

            EXPECT_TRUE (preset->saveToFile (file, &plugin->getParameterManager()));
            return file;
        }

        juce::File folder (const juce::String& relativePath)
        {
            const auto dir = root.getChildFile (relativePath);
            dir.createDirectory();
            return dir;
        }

        /** Opens the window on screen, then applies the collection's scan. */
        virtual void open (std::unique_ptr<PresetBrowserWindow> w = {})
        {
            collection->rescan();
            window = w != nullptr ? std::move (w) : std::make_unique<PresetBrowserWindow> (plugin.get(), collection);
            desktop.addChildComponent (*window);
            window->setContentSize (820, 380);
            window->refresh();
            window->show();
            pump();
        }

        /** Opens a window of the given class on the fixture's plug-in and collection. */
        template <typename Window>
        Window& openAs()
        {
            auto owned = std::make_unique<Window> (plugin.get(), collection);
            auto& shown = *owned;
            open (std::move (owned));
            return shown;
        }

        PresetBrowser& browser() { return window->getBrowser(); }

        /** The chain as names: folders by their name, the information column as "[name]". */
        juce::StringArray chain()
        {
            juce::StringArray names;

            for (int i = 0; i < browser().getNumColumns(); ++i)
            {
                if (auto* c = dynamic_cast<Column*> (browser().getColumn (i)))
                    names.add (c->getFolder() == root ? "/" : c->getFolder().getFileName());
                else if (auto* info = dynamic_cast<Info*> (browser().getColumn (i)))
                    names.add ("[" + info->getPresetFile().getFileNameWithoutExtension() + "]");
            }

            return names;
        }

        Column& column (int index)
        {
            auto* c = dynamic_cast<Column*> (browser().getColumn (index));
            EXPECT_NE (c, nullptr) << "column " << index << " is not a folder column";
            return *c;
        }

        int rowOf (Column& c, const juce::String& text)
        {
            for (int row = 0; row < c.getNumItems(); ++row)
                if (c.getItemText (row) == text)
                    return row;

            ADD_FAILURE() << "no row " << text;
            return -1;
        }

        /** A click on a row of a folder column (selects and chooses it). */
        void clickRow (Column& c, const juce::String& text)
        {
            const auto at = rowCentre (c, rowOf (c, text));
            mouseAt (c, at, false);
            mouseAt (c, at, true);
            mouseAt (c, at, false);
            pump();
        }

        /** Drags a row of column index `from` and drops it on row `targetText` of
            column `to` (its empty space when targetText is empty). */
        void drag (int from, const juce::String& text, int to, const juce::String& targetText)
        {
            auto& source = column (from);
            auto& list = source.getListBox();
            const auto start = list.getRowPosition (rowOf (source, text), true).getCentre();
            mouseAt (list, start, true);
            mouseAt (list, start + juce::Point<int> (-10, 2), true);
            ASSERT_TRUE (browser().isDragAndDropActive());

            auto& target = column (to);
            const auto point = targetText.isEmpty()
                ? juce::Point<int> (target.getInnerWidth() / 2, target.getHeight() - 12)
                : rowCentre (target, rowOf (target, targetText));
            const auto inList = list.getLocalPoint (&target, point);
            mouseAt (list, inList + juce::Point<int> (5, 0), true);
            mouseAt (list, inList, true);
            mouseAt (list, inList, false);

            // The finished drag's image goes on a later message; a new drag waits for it.
            for (int i = 0; i < 100 && browser().isDragAndDropActive(); ++i)
                pump (10);

            pump();
        }

        /** Clicks the button of result in alert (which must be showing). */
        static void answer (Qir::AlertWindow* alert, int result)
        {
            ASSERT_NE (alert, nullptr);
            ASSERT_TRUE (alert->isShowing());

            for (int i = 0; i < alert->getNumButtons(); ++i)
            {
                if (alert->getButton (i)->getButtonText() == Qir::AlertWindow::getButtonText (result))
                {
                    clickOn (*alert->getButton (i));
                    pump();
                    return;
                }
            }

            FAIL() << "no button " << Qir::AlertWindow::getButtonText (result);
        }

        static juce::File trashFolder() { return DataFolders::getUserDataHome().getChildFile ("Trash/files"); }

        std::unique_ptr<MORVANTA::Morvanta> plugin;
        PresetCollection* collection;
        juce::File root;
        GuiTest::TestDesktop desktop { 1000, 600 };
        std::unique_ptr<PresetBrowserWindow> window;
    };

    /** Every file below a folder, by content. */
    inline std::multimap<juce::String, juce::File> filesByContent (const juce::File& folder)
    {
        std::multimap<juce::String, juce::File> result;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
            result.emplace (file.loadFileAsString(), file);

        return result;
    }
}
