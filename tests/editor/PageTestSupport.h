#pragma once

// Shared by the option pages' tests: a plug-in with numbered automatable
// parameters, a desktop on a real window for mouse clicks, a scripted file
// dialog and a question answerer.

#include "EditorTestSupport.h"
#include "framework/plugin/TestPlugin.h"
#include "gui/ControlTestSupport.h"
#include "gui/FileBrowser.h"

namespace pagetest
{
    /** Answers file dialogs from a queue; an empty queue cancels. */
    struct ScriptedBrowser : FileBrowser
    {
        struct Asked { juce::String title, patterns; bool saving; };

        void browseForFileToOpen (const juce::String& t, const juce::File&, const juce::String& p, Callback c) override
        {
            answer ({ t, p, false }, std::move (c));
        }

        void browseForFileToSave (const juce::String& t, const juce::File&, const juce::String& p, Callback c) override
        {
            answer ({ t, p, true }, std::move (c));
        }

        static void answer (Asked asked, Callback callback)
        {
            log().add (asked);
            juce::File file;

            if (! answers().isEmpty())
                file = answers().removeAndReturn (0);

            callback (file);
        }

        static juce::Array<Asked>& log()        { static juce::Array<Asked> l; return l; }
        static juce::Array<juce::File>& answers() { static juce::Array<juce::File> a; return a; }
    };

    class PageFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ScriptedBrowser::log().clear();
            ScriptedBrowser::answers().clear();
            FileBrowser::setFactory ([] { return std::make_unique<ScriptedBrowser>(); });

            for (int i = 0; i < numParameters; ++i)
                plugin.addIntParameter (firstIndex + i, "Param " + juce::String (i + 1));

            folder = juce::File::createTempFile ("pages");
            folder.createDirectory();
        }

        void TearDown() override
        {
            FileBrowser::setFactory ({});
            folder.deleteRecursively();
        }

        /** Puts the page on the desktop's window at the given size. */
        void show (juce::Component& page, int width, int height)
        {
            desktop.setSize (width, height);
            page.setBounds (0, 0, width, height);
            desktop.addAndMakeVisible (page);
            desktop.putOnScreen();
        }

        Parameter* parameter (int i) { return plugin.getParameterManager().getParameter (firstIndex + i); }

        static constexpr int firstIndex = 5000;
        static constexpr int numParameters = 60;
        plixtest::TestPlugin plugin;
        GuiTest::TestDesktop desktop;
        GuiTest::ScreenMouse mouse { desktop };
        juce::File folder;
    };
}
