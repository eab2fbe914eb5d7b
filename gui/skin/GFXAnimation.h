#pragma once

#include "gui/skin/BaseGFXController.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A frame strip that shows either its parameter (the nearest frame to the
    normalised value; it never sets the parameter) or a frame the editor
    picks. showFrameFor flashes a frame for a while, as the MIDI activity
    light does. In the dark half of a blink it shows frame 0.
*/
class GFXAnimation : public BaseGFXController,
                     public juce::Component,
                     private juce::Timer
{
public:
    explicit GFXAnimation (const juce::String& componentName = {});
    ~GFXAnimation() override;

    /** The common reading (placed at once), then frame 0. */
    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;
    void updateFromParameter (Parameter* changed) override;
    void applySize() override;
    void applyPosition() override;
    void blinkStateChanged() override { repaint(); }

    void setFrame (int newFrame);
    int getFrame() const noexcept { return frame; }
    void setNormalizedValue (float value);

    /** Shows the frame now and frame 0 again after the interval; a new call restarts the interval. */
    void showFrameFor (int frameToShow, int milliseconds);

    void paint (juce::Graphics& g) override;

protected:
    /** The look without a strip: a grey square with a dot that grows with the frame. */
    virtual void paintPlainLook (juce::Graphics& g);

private:
    void timerCallback() override;

    int frame = 0;
};
