#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Keeps the keyboard focus off buttons that share a component's window but are
    not the component's own, such as a Standalone's options button or a host's
    buttons around a plug-in: when one of them takes the focus (a window that gets
    its focus back hands it to its first button), the component takes it back, so
    a Return or Space meant for nothing presses nothing.
*/
class KeyboardFocusKeeper : private juce::FocusChangeListener
{
public:
    /** Makes the owner want the keyboard focus: it holds it when none of its children does. */
    explicit KeyboardFocusKeeper (juce::Component& owner);
    ~KeyboardFocusKeeper() override;

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::Component& owner;

    JUCE_DECLARE_NON_COPYABLE (KeyboardFocusKeeper)
};
