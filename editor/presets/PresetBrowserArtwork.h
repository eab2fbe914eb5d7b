#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The preset browsers' own pictures, drawn in code the first time they are
    asked for and kept in the image cache: the 16 x 16 row icons of the folder
    columns, the picture at the foot of the information column, and the
    padlock pictures of the lock buttons.
*/
namespace PresetBrowserArtwork
{
    juce::Image getFolderIcon (bool selected);
    juce::Image getPresetIcon (bool selected);
    /** 176 x 203. */
    juce::Image getInfoPicture();
    /** 12 x 14, open or closed. */
    juce::Image getPadlockImage (bool locked);
    /** Both padlocks in one two-frame strip: open above, closed below. */
    juce::Image getPadlockStrip();
    /** SVG text of a padlock on a 32 x 32 view box. */
    juce::String getPadlockSvg (bool locked);
}
