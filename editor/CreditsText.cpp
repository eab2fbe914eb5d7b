/*
 * Shows the credits as one tall label that timer ticks move up. The line count taken at
 * construction gives the label its height in resized(), and that height decides when a pass ends.
 * Clicks go to the listeners.
 */
#include "editor/CreditsText.h"

#include "gui/EmbeddedFonts.h"

CreditsText::CreditsText (const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setFont (EmbeddedFonts::makeFont (13.0f));
    label.setJustificationType (juce::Justification::centredTop);
    label.setBorderSize ({});
    // Clicks on the text must reach this component's mouseDown().
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    // Split at line breaks, as they come (\r\n, \n or \r).
    numLines = text.isEmpty() ? 0 : juce::StringArray::fromLines (text).size();
}

CreditsText::~CreditsText()
{
    stopTimer();
}

void CreditsText::startScrolling()
{
    putLabelBelow();
    startTimer (scrollIntervalMs);
}

void CreditsText::stopScrolling()
{
    stopTimer();
}

void CreditsText::putLabelBelow()
{
    // With a height of 100 the top starts at 105, so the sixth step shows the first row.
    label.setTopLeftPosition (0, getHeight() + restartGap);
}

void CreditsText::scrollOneStep()
{
    label.setTopLeftPosition (0, label.getY() - 1);

    // Empty credits have nothing to show and simply start again.
    if (label.getBottom() < 0 || label.getHeight() == 0)
        putLabelBelow();
}

void CreditsText::resized()
{
    // This also sends a running scroll back to its start.
    label.setBounds (0, getHeight() + restartGap, getWidth(), (int) ((float) numLines * label.getFont().getHeight()));
}

void CreditsText::mouseDown (const juce::MouseEvent&)
{
    // Backwards and with the index checked again, since a callback may remove listeners.
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->creditsClicked (this);
}
