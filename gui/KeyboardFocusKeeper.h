#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Keeps the keyboard focus off buttons that share a component's window but are
    not the component's own, such as a Standalone's options button or a host's
    buttons around a plug-in: when one of them takes the focus (a window that gets
    its focus back hands it to its first button), the component takes it, so a
    Return or Space meant for nothing presses nothing.
*/
class KeyboardFocusKeeper : private juce::FocusChangeListener
{
public:
    explicit KeyboardFocusKeeper (juce::Component& owner);
    ~KeyboardFocusKeeper() override;

    /** The owner takes the focus itself (a dialog of its own in a window of its own closed). */
    void takeFocus();

    /** Call from the owner's focusOfChildComponentChanged: once a child of its own holds the
        focus, the owner no longer wants it, so a window that gets the focus back leaves it
        with the child. */
    void childFocusChanged();

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::Component& owner;

    JUCE_DECLARE_NON_COPYABLE (KeyboardFocusKeeper)
};
