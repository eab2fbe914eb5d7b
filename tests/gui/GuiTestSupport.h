#pragma once

#include "framework/parameters/LockFreeAsyncUpdater.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/ModalComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

/** Helpers of the GUI toolkit's tests: a stand-in editor desktop, real windows
    for mouse events, and pixel counting. */
namespace GuiTest
{
    /** True when an X display is there (CTest starts Xvfb for these programs). */
    inline bool hasDisplay()
    {
        const char* display = std::getenv ("DISPLAY");
        return display != nullptr && *display != 0
            && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    #define PLIX_REQUIRE_DISPLAY() \
        if (! GuiTest::hasDisplay()) \
            GTEST_SKIP() << "No X display and none could be started (install xvfb): this test needs a real window"

    /** Stands in for the editor: overlays are placed under it and centred in its modal area. */
    class TestDesktop : public juce::Component,
                        public ModalComponent::Desktop
    {
    public:
        explicit TestDesktop (int w = 600, int h = 400)
        {
            setSize (w, h);
            setLookAndFeel (&lookAndFeel);
        }

        ~TestDesktop() override
        {
            if (isOnDesktop())
                removeFromDesktop();

            setLookAndFeel (nullptr);
        }

        juce::Rectangle<int> getModalArea() const override { return modalArea.isEmpty() ? getLocalBounds() : modalArea; }

        /** Opens a real window showing the desktop, for mouse and focus events. */
        void putOnScreen()
        {
            setVisible (true);
            addToDesktop (0);
        }

        juce::Rectangle<int> modalArea;
        DefaultLookAndFeel lookAndFeel;
    };

    /** Sends a mouse move, press and release at the middle of target through its window. */
    inline void click (juce::Component& target)
    {
        auto* peer = target.getPeer();
        ASSERT_NE (peer, nullptr) << "the component is not in a window";

        const auto position = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto send = [&] (juce::ModifierKeys mods)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        };

        send ({});
        send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        send ({});
    }

    inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& matches)
    {
        int count = 0;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (matches (image.getPixelAt (x, y)))
                    ++count;

        return count;
    }

    /** Delivers the messages posted so far (JUCE posts text-editor and async notifications). */
    /** Runs the message loop briefly, then hands out every pending parameter
        update: on a loaded machine the shared 20 ms timer may not have come round. */
    inline void pumpMessages()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        LockFreeAsyncUpdater::dispatchAllPendingUpdates();
    }

    inline juce::Image render (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }
}
