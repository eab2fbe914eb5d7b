#pragma once

// Shared by the skin widget tests: a skin built from a package with frame
// strips, mouse events delivered through the components' public entry
// points, and logs of what the editor and the parameters are told.

#include "GuiTestSupport.h"
#include "common/SkinPackageBuilder.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/Skin.h"

#include <gtest/gtest.h>

namespace plixtest
{
    /** Mouse events as a window would deliver them, at local positions. */
    struct Mouse
    {
        static juce::MouseEvent event (juce::Component& c, juce::Point<float> position, juce::Point<float> downPosition,
                                       juce::ModifierKeys mods, bool dragged, int clicks = 1)
        {
            const auto now = juce::Time::getCurrentTime();
            return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                     juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                     juce::MouseInputSource::defaultTiltY, &c, &c, now, downPosition, now, clicks, dragged };
        }

        static void press (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            c.mouseDown (event (c, at, at, mods, false));
        }

        static void dragTo (juce::Component& c, juce::Point<float> from, juce::Point<float> to,
                            juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            c.mouseDrag (event (c, to, from, mods, true));
        }

        static void release (juce::Component& c, juce::Point<float> from, juce::Point<float> at,
                             juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            c.mouseUp (event (c, at, from, mods, from != at));
        }

        /** Press, drag and release in one stroke. */
        static void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to)
        {
            press (c, from);
            dragTo (c, from, to);
            release (c, from, to);
        }
    };

    struct ControllerLog : GUIController::Listener
    {
        void gestureBegan (GUIController*) override            { log.add ("began"); }
        void gestureEnded (GUIController*) override            { log.add ("ended"); }
        void controllerValueChanged (GUIController*) override  { log.add ("changed"); }
        void eventTriggered (GUIController*, int id) override  { log.add ("event " + juce::String (id)); }

        juce::StringArray log;
    };

    struct ParameterCounter : Parameter::Listener
    {
        void parameterValueChanged (Parameter*) override        { ++values; }
        void parameterChangeGestureBegin (Parameter*) override  { ++begins; }
        void parameterChangeGestureEnd (Parameter*) override    { ++ends; }

        int values = 0, begins = 0, ends = 0;
    };

    /** Shows a built panel in a real window when there is a display, so the widgets
        are tested on screen as a user meets them; without one they stay off screen. */
    inline void putOnScreen (juce::Component& panel)
    {
        if (! GuiTest::hasDisplay())
            return;

        panel.setVisible (true);
        panel.addToDesktop (0);
    }

    /** Builds the main panel of a package skin whose "MainPanel" holds the given controls. */
    inline std::unique_ptr<GFXPanel> buildSkin (TestSkinHost& host, SkinPackage package, const juce::String& controls)
    {
        package.addText ("skin.xml", skinDocument ("<Panel name=\"MainPanel\"><size width=\"400\" height=\"300\"/><controls>"
                                                   + controls + "</controls></Panel>"));
        package.install (host, "Widgets");
        Skin skin (host, "Widgets");
        return skin.createMainPanel();
    }

    template <typename Widget>
    Widget* findWidget (juce::Component& panel, const juce::String& name)
    {
        for (auto* child : panel.getChildren())
            if (child->getName() == name)
                return dynamic_cast<Widget*> (child);

        return nullptr;
    }

    /** The frame a widget shows, read from its snapshot at the given point. */
    inline int shownFrame (juce::Component& c, int numFrames, juce::Point<int> at = { 1, 1 })
    {
        return frameOfColour (c.createComponentSnapshot (c.getLocalBounds(), false).getPixelAt (at.x, at.y), numFrames);
    }

    /** Runs the message loop until the condition holds (bounded, never a timing assertion). */
    template <typename Condition>
    bool runUntil (Condition&& condition, int maxRounds = 400)
    {
        for (int i = 0; i < maxRounds && ! condition(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        return condition();
    }

    inline void writeRender (juce::Component& c, const juce::String& fileName)
    {
        // Beside the test program in the build folder, wherever it is started from.
        const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                .getParentDirectory().getChildFile ("renders");
        folder.createDirectory();
        const auto png = toPng (c.createComponentSnapshot (c.getLocalBounds(), false));
        folder.getChildFile (fileName).replaceWithData (png.getData(), png.getSize());
    }
}
