#pragma once

#include "gui/skin/SkinSlider.h"

/** A knob drawn from a frame strip: drag up to raise, down to lower; the
    nearest frame shows the value. */
class GFXKnob : public SkinSlider
{
public:
    explicit GFXKnob (const juce::String& componentName = {});
};

/** A knob from -1 to 1 over the editor's pitch-bend parameter (0.5 is the
    centre) that springs back to the centre when released. */
class PitchBender : public GFXKnob
{
public:
    explicit PitchBender (const juce::String& componentName = {});

    void updateFromParameter (Parameter* changed) override;
    void valueChanged() override;
    void stoppedDragging() override;
};

/** A knob over the editor's modulation-wheel parameter that springs back to 0 when released. */
class ModWheel : public GFXKnob
{
public:
    explicit ModWheel (const juce::String& componentName = {});

    void stoppedDragging() override;
};
