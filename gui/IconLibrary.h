#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The toolkit's icon set: SVG pictures on a 32 x 32 view box, drawn in black
    on a transparent square so that buttons can recolour them (Drawable's
    replaceColour on black). One line style throughout: 2.5-unit round strokes.
*/
namespace IconLibrary
{
    enum IconId
    {
        close = 0, copy, paste, newDocument, erase, moveDown, moveUp, moveLeft, moveRight,
        tick, undo, redo, menu, add, remove, newFolder, trash, rescan, refresh,
        settings, open, save, info, warning, help, favourite, locked, unlocked, search,
        numIcons
    };

    /** The SVG text of an icon, or nullptr for ids outside 0-28. */
    const char* getIconSvg (int iconId);

    /** The picture in every window's title bar (keeps its own colours). */
    const char* getTitleIconSvg();
    std::unique_ptr<juce::Drawable> createTitleIcon();
}
