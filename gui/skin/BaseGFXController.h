#pragma once

#include "gui/skin/GUIController.h"

#include <juce_graphics/juce_graphics.h>

/**
    The base of the image-drawn skin widgets: a frame strip (every look of the
    widget stacked from top to bottom), the size of one frame and the widget's
    position, read from its skin element ("gfx", "size", "pos").

    Counts and coordinates from a skin are clamped: a strip always has at least
    one frame and never more frames than pixel rows.
*/
class BaseGFXController : public GUIController
{
public:
    static constexpr int maxFrames = 8192;

    BaseGFXController() = default;

    /** The bindings, then "gfx" (resource, framesNum), "size" without a strip, and "pos". */
    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;

    /** Called whenever the frame size changes. */
    virtual void applySize() {}
    /** Called whenever left or top changes. */
    virtual void applyPosition() {}

    /** Frames are the image's width by its height divided by the frame count. */
    void setFrameImage (const juce::Image& image, int numFrames);

    void readSize (const juce::XmlElement& element);
    void readPosition (const juce::XmlElement& element);

    /** For widgets whose frame count follows from their own settings: "pos" and "size"
        first, then the "gfx" image as a strip of that many frames (framesNum is not read). */
    void readPlacementThenStrip (const juce::XmlElement& element, Skin& skin, int numFrames);

    const juce::Image& getFrameImage() const noexcept { return frameImage; }
    bool hasFrameImage() const noexcept               { return frameImage.isValid(); }
    int getNumFrames() const noexcept                 { return framesNum; }
    int getFrameWidth() const noexcept                { return frameWidth; }
    int getFrameHeight() const noexcept               { return frameHeight; }
    int getLeft() const noexcept                      { return left; }
    int getTop() const noexcept                       { return top; }

    /** Frame i of the strip, unscaled at (0, 0); the index is clamped to the strip. */
    void drawFrame (juce::Graphics& g, int frameIndex) const;

    /** The nearest frame to a proportion 0..1: 0 at the minimum, the last frame at the maximum. */
    int getFrameForProportion (double proportion) const noexcept;

protected:
    juce::Image frameImage;
    int framesNum = 1;
    int frameWidth = 0, frameHeight = 0;
    int left = 0, top = 0;
};
