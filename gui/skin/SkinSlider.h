#pragma once

#include "gui/skin/BaseGFXController.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    What the skin's slider widgets (knobs and switches) share: the slider's
    value is the parameter's normalised value; a drag sets the parameter with
    notification and reports the gesture; a parameter change moves the slider
    silently. Placed at (left, top) with the frame size after the skin is read.
*/
class SkinSlider : public BaseGFXController,
                   public juce::Slider
{
public:
    explicit SkinSlider (const juce::String& componentName);

    using GUIController::addListener;
    using juce::Slider::addListener;

    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;
    void updateFromParameter (Parameter* changed) override;

    void valueChanged() override;
    void startedDragging() override;
    void stoppedDragging() override;

    /** The strip frame of the current value (0 when disabled), or the plain look without a strip. */
    void paint (juce::Graphics& g) override;

protected:
    /** The value as a proportion of the slider's range. */
    double getProportion() const;

    /** The text of an unbound widget's plain look. */
    virtual juce::String getUnboundText();

private:
    void paintPlainLook (juce::Graphics& g);
};
