#pragma once

#include "gui/BoolParameterBinding.h"
#include "gui/LookAndFeelFollower.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A toolbar button showing one of the toolkit's icons. Its box appears only
    when it toggles, or under the mouse, or pressed. Can be bound to a boolean
    parameter.
*/
class ToolbarDrawableButton : public juce::DrawableButton,
                              public BoolParameterBinding
{
public:
    ToolbarDrawableButton (const juce::String& name, int iconId);

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void buttonStateChanged() override;

private:
    juce::Colour iconColour { juce::Colours::black };   // the colour the icon is drawn in now
    LookAndFeelFollower lookAndFeelFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolbarDrawableButton)
};
