/*
 * Maps the slider's proportion to a MIDI channel and draws it, from the frame strip if there is
 * one and otherwise as text in a border.
 */
#include "gui/skin/GFXMidiChannelDisplay.h"

#include <cmath>

GFXMidiChannelDisplay::GFXMidiChannelDisplay (const juce::String& componentName) : SkinSlider (componentName)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
}

int GFXMidiChannelDisplay::getChannel() const
{
    // A proportion of 0.5 gives channel 8, and anything that rounds to 0 means all channels.
    return juce::jlimit (0, 16, juce::roundToInt (getProportion() * 16.0));
}

void GFXMidiChannelDisplay::paint (juce::Graphics& g)
{
    if (hasFrameImage())
    {
        // Frame 0 is the disabled look; the channels follow from frame 1.
        const int frame = (int) std::floor (getProportion() * (framesNum - 2) + 0.5) + 1;
        // With 18 frames a proportion of 0.5 gives floor (8.5) + 1 = 9, the frame of channel 8.
        drawFrame (g, isEnabled() ? frame : 0);
        return;
    }

    const auto bounds = getLocalBounds();
    const auto colour = isEnabled() ? juce::Colours::black : juce::Colour::greyLevel (0.7f);
    const int channel = getChannel();

    g.setColour (colour);
    g.drawRect (bounds, 1);
    g.setFont (juce::Font ("Tahoma", (float) getHeight() * 0.75f, juce::Font::plain));
    g.drawText (channel == 0 ? juce::String ("ALL") : juce::String (channel), bounds.reduced (3, 0),
                juce::Justification::centred, false);
}
