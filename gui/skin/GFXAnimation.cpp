/*
 * Keeps one frame index and repaints when it changes, whether through the parameter, a direct call
 * or the end of a timed flash. The flash has its own timer, separate from the one that drives
 * blinking.
 */
#include "gui/skin/GFXAnimation.h"

GFXAnimation::GFXAnimation (const juce::String& componentName) : juce::Component (componentName) {}

GFXAnimation::~GFXAnimation()
{
    stopTimer();
}

void GFXAnimation::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    BaseGFXController::loadFromXml (element, skin);
    setFrame (0);
}

void GFXAnimation::updateFromParameter (Parameter* changed)
{
    if (changed != nullptr)
        setNormalizedValue (changed->getNormalisedValue());
}

void GFXAnimation::applySize()
{
    setSize (frameWidth, frameHeight);
}

void GFXAnimation::applyPosition()
{
    setTopLeftPosition (left, top);
}

void GFXAnimation::setFrame (int newFrame)
{
    if (newFrame != frame)
    {
        // Stored as given, without a clamp: drawFrame limits the index when it paints.
        frame = newFrame;
        repaint();
    }
}

void GFXAnimation::setNormalizedValue (float value)
{
    setFrame (getFrameForProportion (value));
}

void GFXAnimation::showFrameFor (int frameToShow, int milliseconds)
{
    setFrame (frameToShow);
    startTimer (juce::jmax (1, milliseconds));
}

void GFXAnimation::timerCallback()
{
    // A juce::Timer repeats until stopped, so this makes the flash run once.
    stopTimer();
    setFrame (0);
}

void GFXAnimation::paint (juce::Graphics& g)
{
    if (hasFrameImage())
        drawFrame (g, (isBlinking() && isBlinkPhaseDark()) ? 0 : frame);
    else
        paintPlainLook (g);
}

void GFXAnimation::paintPlainLook (juce::Graphics& g)
{
    constexpr float side = 16.0f;
    const juce::Rectangle<float> square (juce::jmax (0.0f, (frameWidth - side) * 0.5f),
                                         juce::jmax (0.0f, (frameHeight - side) * 0.5f), side, side);

    g.setColour (juce::Colour::greyLevel (0.9f));
    g.fillRect (square);
    g.setColour (juce::Colours::black);
    g.drawRect (square, 1.0f);

    if (framesNum > 1)
    {
        // With 5 frames, frame 2 gives 2 / 4 * 10 = 5 pixels across and the last frame 10. The
        // limits matter for an index outside the strip.
        const float diameter = juce::jlimit (0.0f, side, (float) frame / (float) (framesNum - 1) * 10.0f);
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (square.getCentre()));
    }
}
