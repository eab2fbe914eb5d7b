/*
 * Supplies the colour, the layered shape and the text of a button as separate steps; nothing is
 * kept between calls, so the caller passes state and geometry each time.
 */
#include "gui/ButtonDrawing.h"

namespace ButtonDrawing
{
    juce::Colour treatColour (const juce::Button& button, juce::Colour base, bool isMouseOver, bool isButtonDown)
    {
        auto colour = base.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                          .withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);

        // Pressed takes precedence over hover, so a held button gets 0.2 even with the mouse on
        // it.
        if (isButtonDown || isMouseOver)
            colour = colour.contrasting (isButtonDown ? 0.2f : 0.1f);

        return colour;
    }

    void drawRaisedShape (juce::Graphics& g, const juce::Path& shape, juce::Colour base, float gradientBottom, float whiteAlpha)
    {
        g.setGradientFill (juce::ColourGradient (base.brighter (0.2f), 0.0f, 0.0f,
                                                 base.darker (0.25f), 0.0f, gradientBottom, false));
        g.fillPath (shape);

        // The highlight is the outline moved down by 1 and then squeezed. With gradientBottom 20
        // the factor is 18.4 / 20 = 0.92, so an edge at y = 2 lands at 2.76 and one at 18 at
        // 17.48, both inside the outline. The test avoids dividing by zero.
        const float squeeze = gradientBottom > 0.0f ? (gradientBottom - 1.6f) / gradientBottom : 1.0f;
        g.setColour (juce::Colours::white.withAlpha (whiteAlpha));
        g.strokePath (shape, juce::PathStrokeType (1.0f),
                      juce::AffineTransform::translation (0.0f, 1.0f).scaled (1.0f, squeeze));

        g.setColour (juce::Colours::black.withAlpha (0.4f * base.getFloatAlpha()));
        g.strokePath (shape, juce::PathStrokeType (1.0f));
    }

    void drawButtonText (juce::Graphics& g, juce::TextButton& button, juce::Colour colour, juce::Rectangle<int> area,
                         juce::Justification justification)
    {
        g.setFont (button.getLookAndFeel().getTextButtonFont (button, button.getHeight()));
        g.setColour (colour);
        g.drawText (button.getButtonText(), area, justification, false);
    }
}
