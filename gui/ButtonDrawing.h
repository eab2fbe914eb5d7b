#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Drawing shared by the toolkit's plain buttons, check boxes and radio buttons. */
namespace ButtonDrawing
{
    /** A button colour as the classic look treats it: more saturated with the
        keyboard focus, fainter when disabled, contrasting when over or down. */
    juce::Colour treatColour (const juce::Button&, juce::Colour base, bool isMouseOver, bool isButtonDown);

    /** A raised shape: a vertical gradient from base brightened to base darkened
        between y = 0 and gradientBottom, a white highlight line of whiteAlpha
        squeezed downwards, and a black outline at 0.4 of the base's alpha. */
    void drawRaisedShape (juce::Graphics&, const juce::Path& shape, juce::Colour base, float gradientBottom, float whiteAlpha);

    /** Text in the look-and-feel's text-button font, one line, no ellipsis. */
    void drawButtonText (juce::Graphics&, juce::TextButton&, juce::Colour, juce::Rectangle<int> area,
                         juce::Justification);
}
