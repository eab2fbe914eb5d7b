#pragma once

#include "gui/skin/SkinSlider.h"

/**
    A MIDI channel set like a knob: the value v stands for the channel nearest
    to 16 v, 0 meaning all channels. A strip of 18 frames holds the disabled
    look, "ALL" and channels 1 to 16.
*/
class GFXMidiChannelDisplay : public SkinSlider
{
public:
    explicit GFXMidiChannelDisplay (const juce::String& componentName = {});

    /** 0 for all channels, else 1 to 16. */
    int getChannel() const;

    void paint (juce::Graphics& g) override;
};
