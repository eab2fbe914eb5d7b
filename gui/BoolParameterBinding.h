#pragma once

#include "framework/parameters/ParameterController.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Binds a toggling button to one boolean parameter, both ways: a parameter
    change moves the button without notification, a change of the button's
    toggle state sets the parameter with notification.

    JUCE calls buttonStateChanged for every state change, also for toggles set
    without notification and for mere hovering; only a change of the toggle
    state that did not come from the parameter is written, so an update is
    never echoed back (where it could undo a newer value from the host or a
    MIDI controller).
*/
class BoolParameterBinding : public ParameterController
{
public:
    explicit BoolParameterBinding (juce::Button& boundButton) : button (boundButton) {}

    void updateFromParameter (Parameter* parameter) override;

protected:
    /** Call from the button's buttonStateChanged. */
    void writeToggleStateToParameter();

private:
    juce::Button& button;
    bool updating = false;
    bool lastToggleState = false;
};
