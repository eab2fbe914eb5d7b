#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The amount slider of a modulation assignment, -1 to +1 on a labelled
    scale. Under the scale a dark red bar grows from the centre by the slider
    value times the live modulation amount of the assignment's source, so the
    user sees how far the source drives the target right now.

    It draws through its own look-and-feel, so it looks the same under any
    look-and-feel of the editor.
*/
class ModulationSlider : public juce::Slider
{
public:
    class OwnLookAndFeel : public juce::LookAndFeel_V2
    {
    public:
        void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height,
                                         float sliderPos, float minSliderPos, float maxSliderPos,
                                         juce::Slider::SliderStyle, juce::Slider&) override;
        void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height,
                                    float sliderPos, float minSliderPos, float maxSliderPos,
                                    juce::Slider::SliderStyle, juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override;
    };

    static constexpr float thumbWidth = 16.0f;

    ModulationSlider();
    ~ModulationSlider() override;

    /** Clamped to -1..1; repaints only when the stored amount changes. */
    void setModulationAmount (float amount);
    float getModulationAmount() const noexcept { return modulationAmount; }

    /** The live bar's end, as an x offset from the centre (amount x value x L / 2). */
    float getLiveBarLength() const noexcept;
    float getTrackLength() const noexcept { return trackLength; }
    float getCentreY() const noexcept { return centreY; }

    void resized() override;

private:
    enum Label { minusOne, minusHalf, minusZero, zero, plusZero, plusHalf, plusOne, numLabels };

    float modulationAmount = 0.0f;
    juce::Font font;
    int labelWidths[numLabels] {};
    float centreY = 0.0f, trackLength = 0.0f, halfThumb = thumbWidth * 0.5f, lengthRatio = 0.0f;
    OwnLookAndFeel ownLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationSlider)
};
