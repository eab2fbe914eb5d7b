/*
 * Shows an icon in the look-and-feel's text colour and draws a box behind it only when there is a
 * state to show. The icon is recoloured in place at each look-and-feel change that brings another
 * colour. Changes of the button's state are passed to the bound parameter.
 */
#include "gui/ToolbarDrawableButton.h"

#include "gui/DefaultLookAndFeel.h"

ToolbarDrawableButton::ToolbarDrawableButton (const juce::String& name, int iconId)
    : juce::DrawableButton (name, juce::DrawableButton::ImageFitted),
      BoolParameterBinding (static_cast<juce::Button&> (*this))
{
    setEdgeIndent (1);
    setTooltip (name);
    setWantsKeyboardFocus (false);
    // The icon has to be there before lookAndFeelChanged(), which recolours the button's current
    // image.
    DefaultLookAndFeel::setDrawableButtonIcon (*this, iconId);
    lookAndFeelChanged();
}

void ToolbarDrawableButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    if (! (getClickingTogglesState() || isMouseOver || isButtonDown))
        return;

    const auto colour = findColour (getToggleState() ? juce::TextButton::buttonOnColourId
                                                     : juce::TextButton::buttonColourId);
    getLookAndFeel().drawButtonBackground (g, *this, colour, isMouseOver, isButtonDown);
}

void ToolbarDrawableButton::parentHierarchyChanged()
{
    juce::DrawableButton::parentHierarchyChanged();
    lookAndFeelFollower.parentChanged (*this);
}

void ToolbarDrawableButton::lookAndFeelChanged()
{
    juce::DrawableButton::lookAndFeelChanged();
    lookAndFeelFollower.noteApplied (*this);

    // The icons are drawn in black; the button shows them in its text colour.
    const auto wanted = findColour (juce::DrawableButton::textColourId);

    if (auto* icon = getNormalImage(); icon != nullptr && wanted != iconColour)
    {
        // replaceColour() finds the parts to change by their present colour, so iconColour must be
        // updated with each replacement or the next one would match nothing.
        icon->replaceColour (iconColour, wanted);
        iconColour = wanted;
    }
}

void ToolbarDrawableButton::buttonStateChanged()
{
    juce::DrawableButton::buttonStateChanged();
    writeToggleStateToParameter();
}
