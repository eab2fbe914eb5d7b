#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The toolkit's bitmap artwork, drawn by code the first time it is asked for
    and then kept in JUCE's image cache: small list glyphs, the close-button
    pair, the icon-button pairs (rendered from the SVG icon set) and the
    text-button pieces. Nothing here comes from an image file.
*/
namespace Artwork
{
    constexpr int smallImageWidth = 15, smallImageHeight = 14;
    constexpr int closeButtonSide = 27;

    /** 1 a folder, 2 an open folder, 3 a document, 4 a star; 15 x 14. Others: an invalid image. */
    juce::Image getSmallImage (int number);

    /** The 27 x 27 close button, normal or under the mouse. */
    juce::Image getCloseButtonImage (bool over);

    /** Icons that come as image-button pairs: 0-8, 13-16 and 18-21. */
    bool hasIconButtonImages (int iconId);

    /** Side of the icon-button images: 24 for size 2, else 18. */
    int getIconButtonSide (int size);

    /** The normal (dark) or over (accent) image of an icon button; invalid for other ids. */
    juce::Image getIconButtonImage (int iconId, int size, bool over);

    /** Text-button pieces: 0-2 left, centre, right; 3-5 the same highlighted; 6 pressed.
        Size 2 is 24 high with 12-pixel sides, any other size 20 high with 10-pixel sides. */
    juce::Image getTextButtonPiece (int size, int piece);
}
