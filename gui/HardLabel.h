#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A label that never shrinks or abbreviates its text: drawn on one line in
    the label font, cut at its edge when too long. It can size itself to its
    text.
*/
class HardLabel : public juce::Label
{
public:
    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;
        virtual void drawHardLabel (juce::Graphics&, juce::Label&) = 0;
    };

    HardLabel (const juce::String& componentName = {}, const juce::String& labelText = {});

    void setText (const juce::String& newText, juce::NotificationType notification, bool fit);
    using juce::Label::setText;

    /** Width = text width + the label's horizontal border; height -1 keeps the current one. */
    void fitToText (int height);

    /** The width fitToText would give for text (the label's own when empty). */
    int getTextWidth (const juce::String& text = {});

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardLabel)
};
