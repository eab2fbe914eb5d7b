#pragma once

#include "gui/skin/GFXAnimation.h"

/**
    An arpeggio pattern number shown on four digit strips: "P.", the note's
    letter, "#" or "-", and the octave digit. Values are clamped to the note
    pattern range of the skin.
*/
class PatternNumberDisplay : public GUIController,
                             public juce::Component
{
public:
    /** A digit strip with a fixed frame count; without a strip, a grey cell with its frame's text. */
    class PatternNumberDisplayDigit : public GFXAnimation
    {
    public:
        explicit PatternNumberDisplayDigit (int numFrames);

        /** A strip with fewer pixel rows than frames is not used. */
        void setStrip (const juce::Image& strip);
        int getFixedFrameCount() const noexcept { return fixedFrames; }

        /** The text frame f stands for ("P.", a digit, a letter, "#", "-"; frame 0 blank). */
        virtual juce::String getFrameText (int frame) const;

    protected:
        void paintPlainLook (juce::Graphics& g) override;

    private:
        const int fixedFrames;
    };

    /** Blank, the digits 0 to 9, "P.". */
    struct PatternNumberDisplayFirstDigit : PatternNumberDisplayDigit
    {
        PatternNumberDisplayFirstDigit() : PatternNumberDisplayDigit (12) {}
        juce::String getFrameText (int frame) const override;
    };

    /** Blank, the digits, the letters C to B, a dash. */
    struct PatternNumberDisplaySecondDigit : PatternNumberDisplayDigit
    {
        PatternNumberDisplaySecondDigit() : PatternNumberDisplayDigit (19) {}
        juce::String getFrameText (int frame) const override;
    };

    /** Blank, the digits, "#", "-". */
    struct PatternNumberDisplayThirdDigit : PatternNumberDisplayDigit
    {
        PatternNumberDisplayThirdDigit() : PatternNumberDisplayDigit (13) {}
        juce::String getFrameText (int frame) const override;
    };

    /** Blank and the digits. */
    struct PatternNumberDisplayFourthDigit : PatternNumberDisplayDigit
    {
        PatternNumberDisplayFourthDigit() : PatternNumberDisplayDigit (11) {}
    };

    explicit PatternNumberDisplay (const juce::String& componentName = {});

    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;
    void updateFromParameter (Parameter* changed) override;

    /** Clamped to the note pattern range; the digits follow a changed value. */
    void setValue (int newValue);
    int getValue() const noexcept { return value; }

    int getNumDigits() const noexcept { return digits.size(); }
    PatternNumberDisplayDigit* getDigit (int index) const noexcept { return digits[index]; }

    void enablementChanged() override { updateDigits(); }

private:
    void updateDigits();

    int value = 0;
    int notePatternMin = 0, notePatternMax = 127;
    int numericPatternMin = 1, numericPatternMax = 16;
    int bankAndSlotPatternMin = 1, bankAndSlotPatternMax = 96;
    int slotMax = 12;

    juce::OwnedArray<PatternNumberDisplayDigit> digits;
};
