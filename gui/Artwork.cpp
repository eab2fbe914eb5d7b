/*
 * Turns small integers (a number, an icon id, a size, a hover flag) into bitmaps that are painted
 * with vector calls on first request and fetched from JUCE's image cache afterwards. The functions
 * that take a number, icon id or piece return an invalid image when it is out of range. They then
 * hand a painting lambda to cached(), which runs it if the cache holds nothing under the key.
 * Whatever changes the pixels must therefore be part of that key, as kind, id or variant;
 * otherwise one request would get the picture made for another.
 */
#include "gui/Artwork.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/IconLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Artwork
{
namespace
{
    // The value is part of the cache key, so two kinds can use the same id and variant without
    // receiving each other's images.
    enum Kind { smallKind = 1, closeKind, iconKind, pieceKind };

    constexpr juce::uint32 ink = 0xFF3A3A3A;

    juce::Colour accent() { return juce::Colour (DefaultLookAndFeel::accentColour); }

    /** Draws an image once and keeps it in JUCE's image cache under its own hash. */
    template <typename Painter>
    juce::Image cached (Kind kind, int id, int variant, int width, int height, Painter&& paint)
    {
        // From the low end: 8 bits of variant, 8 of id, then the kind, then a constant prefix. The
        // close button under the mouse (kind 2, id 0, variant 1) ends in 0x020001. The prefix is
        // widened to 64 bits before the shift because the result does not fit in 32.
        const auto hash = (juce::int64) 0x506C6978 << 24 | (juce::int64) kind << 16 | (juce::int64) (id & 0xFF) << 8 | (variant & 0xFF);
        auto image = juce::ImageCache::getFromHashCode (hash);

        if (image.isNull())
        {
            // The pixels start out cleared, so whatever the painter leaves untouched stays
            // transparent.
            image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            paint (g, (float) width, (float) height);
            // juce::Image is a handle to shared pixels: the cache and the callers hold the same
            // bitmap, so drawing into a returned image would change it for everyone.
            juce::ImageCache::addImageToCache (image, hash);
        }

        return image;
    }

    // Back and tab come first and the front is painted over their lower part. Coordinates ending
    // in .5 centre the one-pixel strokes on whole pixels.
    void drawFolder (juce::Graphics& g, bool open)
    {
        const auto body = juce::Colour (0xFFF2B441), edge = juce::Colour (0xFF9A6A12);
        juce::Path back;
        back.addRoundedRectangle (1.5f, 2.5f, 12.0f, 10.0f, 1.5f);
        g.setColour (body.darker (0.15f));
        g.fillPath (back);
        g.setColour (edge);
        g.strokePath (back, juce::PathStrokeType (1.0f));

        juce::Path tab;
        tab.addRoundedRectangle (1.5f, 1.5f, 5.5f, 3.0f, 1.0f);
        g.fillPath (tab);

        juce::Path front;

        if (open)
        {
            // The open front leans: its upper edge lies 2.5 pixels to the right of its lower one.
            front.startNewSubPath (1.5f, 12.5f);
            front.lineTo (4.0f, 6.0f);
            front.lineTo (14.5f, 6.0f);
            front.lineTo (12.0f, 12.5f);
        }
        else
        {
            front.startNewSubPath (1.5f, 5.5f);
            front.lineTo (13.5f, 5.5f);
            front.lineTo (13.5f, 12.5f);
            front.lineTo (1.5f, 12.5f);
        }

        front.closeSubPath();
        g.setColour (body);
        g.fillPath (front);
        g.setColour (edge);
        g.strokePath (front, juce::PathStrokeType (1.0f));
    }

    void drawDocument (juce::Graphics& g)
    {
        juce::Path page;
        page.startNewSubPath (3.5f, 0.5f);
        page.lineTo (9.5f, 0.5f);
        page.lineTo (12.5f, 3.5f);
        page.lineTo (12.5f, 13.5f);
        page.lineTo (3.5f, 13.5f);
        page.closeSubPath();
        g.setColour (juce::Colours::white);
        g.fillPath (page);
        g.setColour (juce::Colour (0xFF6E6E6E));
        g.strokePath (page, juce::PathStrokeType (1.0f));

        g.setColour (accent());
        // Three text lines, at y = 5, 8 and 11.
        for (int line = 0; line < 3; ++line)
            g.fillRect (5, 5 + 2 * line + line, 6, 1);
    }

    void drawStar (juce::Graphics& g)
    {
        juce::Path star;
        // The first point is straight up at 7.3 - 6.8 = 0.5, and the two lowest reach about 12.8,
        // so the star fits the 14-pixel height.
        star.addStar ({ 7.5f, 7.3f }, 5, 2.7f, 6.8f, 0.0f);
        g.setColour (accent());
        g.fillPath (star);
        g.setColour (accent().darker (0.5f));
        g.strokePath (star, juce::PathStrokeType (0.8f));
    }

    void drawIcon (juce::Graphics& g, int iconId, juce::Colour colour, juce::Rectangle<float> area)
    {
        // Without a drawable nothing is painted, and the transparent image is cached like any
        // other.
        if (auto icon = DefaultLookAndFeel::createIconDrawable (iconId))
        {
            icon->replaceColour (juce::Colours::black, colour);
            icon->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
        }
    }
}

juce::Image getSmallImage (int number)
{
    if (number < 1 || number > 4)
        return {};

    return cached (smallKind, number, 0, smallImageWidth, smallImageHeight, [number] (juce::Graphics& g, float, float)
    {
        switch (number)
        {
            case 1:  drawFolder (g, false); break;
            case 2:  drawFolder (g, true);  break;
            case 3:  drawDocument (g);      break;
            // Only 4 arrives here, since the range check has turned away the rest.
            default: drawStar (g);          break;
        }
    });
}

juce::Image getCloseButtonImage (bool over)
{
    return cached (closeKind, 0, over ? 1 : 0, closeButtonSide, closeButtonSide, [over] (juce::Graphics& g, float w, float h)
    {
        // 27 pixels less 1.5 on each side give a disc of 24, and the icon gets the inner 16.
        const auto disc = juce::Rectangle<float> (w, h).reduced (1.5f);
        g.setColour (over ? accent() : juce::Colour (0xFF5B5B5B));
        g.fillEllipse (disc);
        g.setColour (over ? accent().darker (0.3f) : juce::Colour (0xFF3A3A3A));
        g.drawEllipse (disc, 1.0f);
        drawIcon (g, IconLibrary::close, juce::Colours::white, disc.reduced (4.0f));
    });
}

bool hasIconButtonImages (int iconId)
{
    return (iconId >= 0 && iconId <= 8) || (iconId >= 13 && iconId <= 16) || (iconId >= 18 && iconId <= 21);
}

int getIconButtonSide (int size)
{
    return size == 2 ? 24 : 18;
}

juce::Image getIconButtonImage (int iconId, int size, bool over)
{
    if (! hasIconButtonImages (iconId))
        return {};

    const int side = getIconButtonSide (size);

    // Bit 1 of the variant is the large size and bit 0 the hover state, so large and over gives 3.
    return cached (iconKind, iconId, (size == 2 ? 2 : 0) | (over ? 1 : 0), side, side,
                   [iconId, over] (juce::Graphics& g, float w, float h)
    {
        drawIcon (g, iconId, over ? accent() : juce::Colour (ink), juce::Rectangle<float> (w, h).reduced (1.0f));
    });
}

juce::Image getTextButtonPiece (int size, int piece)
{
    if (piece < 0 || piece > 6)
        return {};

    const bool large = size == 2;
    const int height = large ? 24 : 20;
    const int side = large ? 12 : 10;
    const bool isCentre = piece == 1 || piece == 4 || piece == 6;
    // The middle of the box is the same in each column, so one pixel of width holds it completely.
    const int width = isCentre ? 1 : side;

    return cached (pieceKind, piece, large ? 1 : 0, width, height, [piece, side] (juce::Graphics& g, float w, float h)
    {
        const bool lit = piece >= 3 && piece <= 5;
        const bool down = piece == 6;
        const auto fill = down ? accent() : lit ? accent().brighter (0.4f) : juce::Colour (0xFFE0E0E0);
        const auto outline = down ? juce::Colour (0xFFE0E0E0) : juce::Colour (0xFFA0A0A0);

        // Each piece is its slice of one rounded box of two sides' width.
        const float boxWidth = 2.0f * (float) side;
        // With 10-pixel sides the box is 20 wide. A left piece starts it at 0 and shows its left
        // half; a right piece starts it at 10 - 20 = -10 and shows its right half; a centre piece
        // shows one column from the middle.
        const float x = (piece == 2 || piece == 5) ? w - boxWidth : (piece == 0 || piece == 3) ? 0.0f : -(float) side;
        const juce::Rectangle<float> box (x + 0.5f, 3.5f, boxWidth - 1.0f, h - 7.0f);
        g.setColour (fill);
        g.fillRoundedRectangle (box, 3.0f);
        g.setColour (outline);
        g.drawRoundedRectangle (box, 3.0f, 1.0f);
    });
}
}
