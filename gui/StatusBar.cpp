/*
 * Shows one message at a time and lets priority decide whether a new text may replace it. Showing
 * and clearing both end in setMessage, which stores the text, starts or stops the timer and
 * refreshes the tooltip. When the timer fires, the message goes whatever its priority.
 */
#include "gui/StatusBar.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/EmbeddedFonts.h"

StatusBar::StatusBar()
    : font (EmbeddedFonts::makeFont (13.0f))
{
    clearMessage (-1);
    lookAndFeelChanged();
}

void StatusBar::showMessage (const juce::String& newText, int newPriority, bool clearFirst)
{
    if (clearFirst)
        clearMessage (-1);

    setMessage (newText, newPriority, 0);
}

void StatusBar::showTemporaryMessage (const juce::String& newText, int newPriority, bool clearFirst)
{
    // Clearing first drops the old text and priority, so a less important message gets in and a
    // repeated one restarts its timer.
    if (clearFirst)
        clearMessage (-1);

    setMessage (newText, newPriority, temporaryMessageMs);
}

void StatusBar::clearMessage (int clearPriority)
{
    if (clearPriority != -1 && priority > clearPriority)
        return;

    // Must come first: while a message of priority 5 stood, setMessage would refuse the empty text
    // at priority 0.
    priority = 0;
    setMessage ({}, 0, 0);
}

void StatusBar::setMessage (const juce::String& newText, int newPriority, int durationMs)
{
    if (newText == text || priority > newPriority)
        return;

    priority = newPriority;
    text = newText;
    updateTooltip();

    if (durationMs >= 1)
        startTimer (durationMs);
    else
        stopTimer();

    repaint();
}

void StatusBar::resized()
{
    updateTooltip();
}

bool StatusBar::isTextCut() const
{
    return font.getStringWidthFloat (text) > (float) (getWidth() - 10);
}

void StatusBar::updateTooltip()
{
    // A message too long for the line ends in an ellipsis; the pointer over it shows it whole.
    setTooltip (isTextCut() ? text : juce::String());
}

void StatusBar::timerCallback()
{
    clearMessage (-1);
}

void StatusBar::parentHierarchyChanged()
{
    lookAndFeelFollower.parentChanged (*this);
}

void StatusBar::lookAndFeelChanged()
{
    lookAndFeelFollower.noteApplied (*this);

    if (auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
    {
        font = lf->getStatusBarFont();
        setSize (getWidth(), lf->getStatusBarHeight());
        // A new font changes the text's width even when the size, and so resized(), does not.
        updateTooltip();
    }

    repaint();
}

void StatusBar::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));
    g.setColour (findColour (textColourId));
    g.setFont (font);
    g.drawText (text, 5, 0, getWidth() - 10, getHeight(), juce::Justification::centredLeft, true);
}
