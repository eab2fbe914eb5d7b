/*
 * Reads a strip image, a frame size and a position from a skin element and draws single frames of
 * the strip. The frame size comes from the image, or from "size" when there is no valid image. New
 * values are stored before applySize or applyPosition runs, and these run only on a real change,
 * so an override can read the fields.
 */
#include "gui/skin/BaseGFXController.h"

#include "gui/skin/Skin.h"
#include "gui/skin/SkinXml.h"

#include <cmath>

void BaseGFXController::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    GUIController::loadFromXml (element, skin);

    // Reset first, so an element without "gfx" does not keep the count of an earlier load.
    framesNum = 1;

    if (auto* gfx = SkinXml::getChild (element, "gfx"))
    {
        framesNum = SkinXml::getInt (*gfx, "framesNum", 1, 1, maxFrames);
        const auto image = skin.getImage (SkinXml::getString (*gfx, "resource"));

        if (image.isValid())
            setFrameImage (image, framesNum);
    }

    if (! hasFrameImage())
        readSize (element);

    readPosition (element);
}

void BaseGFXController::setFrameImage (const juce::Image& image, int numFrames)
{
    frameImage = image;
    // An image 100 rows high with numFrames 8 gives frames of 12 rows, and the last 4 rows go
    // unused. The inner jmax keeps the divisor at 1 for an empty image.
    framesNum = juce::jlimit (1, juce::jmax (1, image.getHeight()), numFrames);

    const int newWidth = image.getWidth(), newHeight = image.getHeight() / framesNum;

    if (newWidth != frameWidth || newHeight != frameHeight)
    {
        frameWidth = newWidth;
        frameHeight = newHeight;
        applySize();
    }
}

void BaseGFXController::readSize (const juce::XmlElement& element)
{
    if (auto* size = SkinXml::getChild (element, "size"))
    {
        const int width = SkinXml::getInt (*size, "width", 0, 0, SkinXml::maxCoordinate);
        const int height = SkinXml::getInt (*size, "height", 0, 0, SkinXml::maxCoordinate);

        if (width != frameWidth || height != frameHeight)
        {
            frameWidth = width;
            frameHeight = height;
            applySize();
        }
    }
}

void BaseGFXController::readPosition (const juce::XmlElement& element)
{
    if (auto* pos = SkinXml::getChild (element, "pos"))
    {
        const int x = SkinXml::getInt (*pos, "left", 0, -SkinXml::maxCoordinate, SkinXml::maxCoordinate);
        const int y = SkinXml::getInt (*pos, "top", 0, -SkinXml::maxCoordinate, SkinXml::maxCoordinate);

        if (x != left || y != top)
        {
            left = x;
            top = y;
            applyPosition();
        }
    }
}

void BaseGFXController::readPlacementThenStrip (const juce::XmlElement& element, Skin& skin, int numFrames)
{
    // The strip comes last so that its frame size replaces the one from "size", which stands only
    // without a valid image.
    readPosition (element);
    readSize (element);

    if (auto* gfx = SkinXml::getChild (element, "gfx"))
    {
        const auto image = skin.getImage (SkinXml::getString (*gfx, "resource"));

        if (image.isValid())
            setFrameImage (image, numFrames);
    }
}

void BaseGFXController::drawFrame (juce::Graphics& g, int frameIndex) const
{
    if (! hasFrameImage())
        return;

    const int index = juce::jlimit (0, framesNum - 1, frameIndex);
    g.drawImage (frameImage, 0, 0, frameWidth, frameHeight, 0, index * frameHeight, frameWidth, frameHeight);
}

int BaseGFXController::getFrameForProportion (double proportion) const noexcept
{
    // Rounds to the nearest: 5 frames at 0.6 give 4 * 0.6 + 0.5 = 2.9, so frame 2.
    const double frame = std::floor ((framesNum - 1) * juce::jlimit (0.0, 1.0, proportion) + 0.5);
    return juce::jlimit (0, framesNum - 1, (int) frame);
}
