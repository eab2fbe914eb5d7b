/*
 * Measures a label in its look-and-feel's font and paints it through drawHardLabel where the
 * look-and-feel implements that, or through the standard drawLabel where it doesn't.
 */
#include "gui/HardLabel.h"

HardLabel::HardLabel (const juce::String& componentName, const juce::String& labelText)
    : juce::Label (componentName, labelText)
{
}

void HardLabel::setText (const juce::String& newText, juce::NotificationType notification, bool fit)
{
    juce::Label::setText (newText, notification);

    if (fit)
        fitToText (-1);
}

int HardLabel::getTextWidth (const juce::String& text)
{
    // Empty means the label's own text, which is how fitToText measures it.
    const auto& shown = text.isEmpty() ? getText() : text;
    const auto border = getBorderSize();
    // Text 40 wide with 5 of border on each side gives 50.
    return getLookAndFeel().getLabelFont (*this).getStringWidth (shown) + border.getLeftAndRight();
}

void HardLabel::fitToText (int height)
{
    setSize (getTextWidth(), height < 0 ? getHeight() : height);
}

void HardLabel::paint (juce::Graphics& g)
{
    if (auto* lf = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        lf->drawHardLabel (g, *this);
    else
        getLookAndFeel().drawLabel (g, *this);
}
