#pragma once

#include "gui/LookAndFeelFollower.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A flat text button. Its height and side widths come from a set of seven
    piece images that the look-and-feel hands it (the button draws no image);
    its width follows its text.
*/
class TextButtonEx : public juce::Button
{
public:
    static constexpr int numPieces = 7;

    TextButtonEx (const juce::String& name, int size = 1);

    /** The pieces give the metrics: left width, right width and height. */
    void setImages (const juce::Image& left, const juce::Image& centre, const juce::Image& right,
                    const juce::Image& overLeft, const juce::Image& overCentre, const juce::Image& overRight,
                    const juce::Image& down);

    int getSizeIndex() const noexcept { return size; }
    int getLeftWidth() const noexcept { return leftWidth; }
    int getRightWidth() const noexcept { return rightWidth; }
    int getButtonHeight() const noexcept { return buttonHeight; }
    int getTextWidth() const noexcept { return textWidth; }
    const juce::Font& getFont() const noexcept { return font; }

    /** Sets the button text and resizes the button to it. */
    void setText (const juce::String& newText);

    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

private:
    void updateTextWidth();
    void updateSize();

    juce::Image pieces[numPieces];
    int textWidth = 0, leftWidth = 10, rightWidth = 10, buttonHeight = 20;
    juce::Font font;
    int size;
    LookAndFeelFollower lookAndFeelFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButtonEx)
};
