#pragma once

#include "gui/skin/GUIController.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One digit of a NumericDisplay: an 11-frame strip (0 dark, 1 to 10 the digits 0 to 9) or a plain cell. */
class NumericDisplayDigit : public juce::Component,
                            public BlinkingComponent
{
public:
    static constexpr int numFrames = 11;
    /** How much of a digit shows while the display is disabled. */
    static constexpr float dimmedOpacity = 0.45f;

    /** A strip shorter than its frames is not used: the digit draws its plain look. */
    NumericDisplayDigit (const juce::Image& strip, int plainWidth, int plainHeight, bool isIntegerPart);

    void setDigit (int newDigit, bool shouldBeBlank);
    int getDigit() const noexcept      { return digit; }
    bool isBlank() const noexcept      { return blank; }
    bool isIntegerPart() const noexcept { return integerPart; }

    void blinkStateChanged() override { repaint(); }
    void paint (juce::Graphics& g) override;

private:
    juce::Image strip;
    const bool integerPart;
    bool blank = true;
    int digit = 0;
};

/** The minus sign of a NumericDisplay: a 2-frame strip (no sign, minus) or a plain cell. */
class NumericDisplaySign : public juce::Component,
                           public BlinkingComponent
{
public:
    NumericDisplaySign (const juce::Image& strip, int plainWidth, int plainHeight);

    void setNegative (bool shouldBeNegative);
    bool isNegative() const noexcept { return negative; }

    void blinkStateChanged() override { repaint(); }
    void paint (juce::Graphics& g) override;

private:
    juce::Image strip;
    bool negative = false;
};

/**
    A number shown on a row of digit strips, with an optional minus sign in
    front. firstDigitOrder is the place value of the leftmost digit; leading
    zeros before the units digit are blank. Dragging up or down over a digit
    changes the value in steps of that digit's place value, 10 pixels a step
    ("continous" control: always the second digit's).
*/
class NumericDisplay : public GUIController,
                       public juce::Component
{
public:
    static constexpr int maxDigits = 15;   // what a 64-bit integer of the shown digits holds
    static constexpr int pixelsPerStep = 10;
    static constexpr int blinkIntervalMs = 200;

    explicit NumericDisplay (const juce::String& componentName = {});
    ~NumericDisplay() override;

    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;
    void updateFromParameter (Parameter* changed) override;

    /** Clamped to [minValue, maxValue]; a changed value sets the parameter when notify is on. */
    void setValue (double newValue, bool notify);
    double getValue() const noexcept { return value; }

    void setBlinking (bool shouldBlink);

    int getDigitsNum() const noexcept          { return digitsNum; }
    double getFirstDigitOrder() const noexcept { return firstDigitOrder; }
    int getNumDigitComponents() const noexcept { return digits.size(); }
    NumericDisplayDigit* getDigitComponent (int index) const noexcept { return digits[index]; }
    NumericDisplaySign* getSignComponent() const noexcept { return sign.get(); }

    void paint (juce::Graphics& g) override;
    /** The digits dim or light up with the display. */
    void enablementChanged() override { repaint(); }
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void readDigits (const juce::XmlElement& element, Skin& skin, int digitWidth, int digitHeight);
    void showValue();
    /** The index of the digit under x (0 the leftmost; the sign counts as the leftmost digit). */
    int digitIndexAt (int x) const;

    int digitsNum = 1;
    double firstDigitOrder = 1.0;
    double minValue = 0.0, maxValue = 0.0;
    bool continuous = false;
    double value = 0.0;

    double scale = 1.0, firstDivisor = 1.0;
    int unitsPosition = 1;

    juce::OwnedArray<NumericDisplayDigit> digits;
    std::unique_ptr<NumericDisplaySign> sign;

    bool dragging = false;
    double valueAtPress = 0.0, step = 1.0;
};
