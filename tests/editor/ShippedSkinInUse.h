#pragma once

// The synthesizer's editor on one skin the build ships, against a real processor,
// in a real window and driven by real mouse and key events.

#include "EditorTestSupport.h"
#include "gui/ControlTestSupport.h"

#include "editor/MorvantaEditor.h"
#include "gui/skin/SkinHost.h"

#include <memory>

namespace editortest
{
    /** The test's parameter is the name of the skin under test. */
    class ShippedSkinInUse : public ::testing::TestWithParam<const char*>
    {
    protected:
        void SetUp() override
        {
            PLIX_REQUIRE_DISPLAY();

            // Only the skin under test is installed, so it is the one the editor starts with.
            const auto skins = skinsFolderOf (*plugin);
            skins.deleteRecursively();
            skins.createDirectory();
            const juce::String name (GetParam());
            const auto package = SkinHost::packageFileIn (juce::File (PLIX_SKINS_DIR).getChildFile ("Skins"), name);
            ASSERT_TRUE (package.copyFileTo (SkinHost::packageFileIn (skins, name))) << package.getFullPathName();
        }

        void TearDown() override
        {
            mouse.reset();

            if (window != nullptr && window->isOnDesktop())
                window->removeFromDesktop();

            editor.reset();
            hostWindow.reset();
        }

        /** The editor in a real window, with the default windows and pages and no first-run
            installer: a window of its own, or inside the given window content, as a host's
            or the Standalone's window holds it (the fixture keeps the content). */
        MORVANTA::MorvantaEditor& open (std::unique_ptr<juce::Component> windowContent = nullptr)
        {
            hostWindow = std::move (windowContent);
            auto factories = MORVANTA::MorvantaEditor::defaultWindowFactories();
            factories.installerWindow = nullptr;
            editor = std::make_unique<MORVANTA::MorvantaEditor> (*plugin, std::move (factories));
            editor->initialise();
            EXPECT_EQ (editor->getCurrentSkinName(), GetParam());
            editor->setVisible (true);

            window = hostWindow != nullptr ? hostWindow.get() : editor.get();
            if (hostWindow != nullptr)
            {
                hostWindow->addAndMakeVisible (*editor);
                hostWindow->setSize (editor->getWidth(), editor->getHeight());
            }

            window->setVisible (true);
            window->addToDesktop (0);
            mouse = std::make_unique<GuiTest::ScreenMouse> (*window);
            return *editor;
        }

        juce::Component& element (const juce::String& name)
        {
            auto* found = BasePluginEditor::findChildByName (editor->getMainPanel(), name);
            EXPECT_NE (found, nullptr) << name;
            return found != nullptr ? *found : *editor;
        }

        void click (juce::Component& target)
        {
            mouse->clickAt (target, target.getLocalBounds().getCentre());
            GuiTest::pumpMessages();
        }

        /** A key typed on the keyboard: the window hands it to whatever has the focus. */
        void type (juce::juce_wchar character)
        {
            editor->getPeer()->handleKeyPress (juce::KeyPress ((int) character, {}, character));
        }

        /** Press on the first component, drag through the middle of each of the others, release on the last. */
        void drag (const juce::Array<juce::Component*>& path)
        {
            auto* peer = editor->getPeer();
            auto time = juce::Time::currentTimeMillis();
            const auto send = [&] (juce::Component* c, juce::ModifierKeys mods)
            {
                const auto at = window->getLocalPoint (c, c->getLocalBounds().getCentre()).toFloat();
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time += 50);
            };

            const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
            send (path.getFirst(), {});
            for (auto* c : path)
                send (c, held);
            send (path.getLast(), {});
            GuiTest::pumpMessages();
        }

        void writePicture (juce::Component& c, const juce::String& what)
        {
            writeRender (GuiTest::render (c), what + " - " + juce::String (GetParam()) + ".png");
        }

        std::unique_ptr<MORVANTA::Morvanta> plugin { dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()) };
        std::unique_ptr<juce::Component> hostWindow;
        std::unique_ptr<MORVANTA::MorvantaEditor> editor;
        juce::Component* window = nullptr;
        std::unique_ptr<GuiTest::ScreenMouse> mouse;
    };

    inline std::string skinTestName (const ::testing::TestParamInfo<const char*>& info)
    {
        return juce::String (info.param).removeCharacters (" -").toStdString();
    }
}
