#pragma once

// Shared by the tests of the standard controls and menus: a desktop on a real
// window, mouse moves and clicks at given points sent through that window (so
// JUCE picks the component under the mouse and sends enter, move and exit).

#include "GuiTestSupport.h"
#include "SkinWidgetTestSupport.h"

#include "gui/ComboBoxEx.h"

#include <gtest/gtest.h>

namespace GuiTest
{
    class ScreenMouse
    {
    public:
        explicit ScreenMouse (juce::Component& windowContent) : content (windowContent) {}

        /** Moves the mouse to a point given in component's coordinates, no button held. */
        void moveTo (juce::Component& component, juce::Point<int> local)
        {
            send (content.getLocalPoint (&component, local), {});
        }

        /** Press and release at a point given in component's coordinates. */
        void clickAt (juce::Component& component, juce::Point<int> local)
        {
            const auto at = content.getLocalPoint (&component, local);
            send (at, {});
            send (at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
            send (at, {});
        }

    private:
        void send (juce::Point<int> at, juce::ModifierKeys mods)
        {
            auto* peer = content.getPeer();
            ASSERT_NE (peer, nullptr) << "the desktop is not on screen";
            time += 1000;   // far apart: no two clicks count as a double click
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    time);
        }

        juce::Component& content;
        juce::int64 time = juce::Time::currentTimeMillis();
    };

    /** Opens a combo box's menu with a click and clicks row `menuRow` of its first
        window; the menu's answer has arrived when this returns. */
    inline void chooseInComboBox (ScreenMouse& mouse, ComboBoxEx& box, int menuRow)
    {
        mouse.clickAt (box, { 40, 10 });
        auto& menu = box.getShownMenu();
        ASSERT_TRUE (menu.isOpen()) << box.getName();
        auto& window = *menu.getPopupLayer()->getWindow (0);
        mouse.clickAt (window, { window.getWidth() / 2, 9 + PopupMenuEx::rowHeight * menuRow });
        pumpMessages();
    }
}
