/*
 * Holds the toolkit's pictures as SVG text compiled into the program and hands them out by number.
 * Macros assemble each icon from a common opening, a few shapes with shared line attributes and a
 * common closing, so a change to one macro restyles the icons that use it. getIconSvg picks from
 * the table, except for two ids that share one picture kept outside it. The title picture also
 * stands apart, with no id, and is available as text or as a ready drawable.
 */
#include "gui/IconLibrary.h"

#include "gui/DefaultLookAndFeel.h"

namespace IconLibrary
{
namespace
{
    // Every icon: the transparent 32 x 32 square that fixes its bounds, then
    // the picture in black. "S" is the shared line style.
    #define PLIX_ICON_OPEN  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">" \
                            "<rect x=\"0\" y=\"0\" width=\"32\" height=\"32\" fill=\"#000000\" fill-opacity=\"0\"/>"
    // PLIX_ICON_OPEN leaves the svg element open, so an entry that starts with it must end with
    // this. The compiler joins neighbouring string literals, which makes each entry a single
    // string.
    #define PLIX_ICON_CLOSE "</svg>"
    // The value starts and ends with a space, so it can stand between a shape's last attribute and
    // its closing "/>". Keep a space between a quote and the macro name too: without it C++ reads
    // the name as a literal suffix and doesn't expand it. At 16 x 16 pixels this line is 1.25
    // pixels wide.
    #define S " fill=\"none\" stroke=\"#000000\" stroke-width=\"2.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
    // The heavier line, mostly for simple signs such as the cross, arrows and tick, and for
    // details that must stand out; 1.6 pixels wide at 16 x 16. These short macro names would
    // replace the same word in any code after them, so they are defined below the includes and
    // undefined at the end of this namespace.
    #define S3 " fill=\"none\" stroke=\"#000000\" stroke-width=\"3.2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
    // A solid shape without an outline, as for the dot of the info icon or the body of the
    // padlock.
    #define F " fill=\"#000000\" "

    // Indexed directly by IconId, so the order here must match the enum: id 19 is settings and has
    // to be the twentieth entry. A new icon needs its name before numIcons and its text at the
    // same position. Too many entries fail to compile, but too few compile and leave null pointers
    // at the end. Slots 17 and 18 are null on purpose and only keep the later entries in place.
    const char* const icons[numIcons] =
    {
        // 0 close
        PLIX_ICON_OPEN "<path d=\"M9 9 L23 23 M23 9 L9 23\"" S3 "/>" PLIX_ICON_CLOSE,
        // 1 copy
        PLIX_ICON_OPEN "<rect x=\"11\" y=\"10\" width=\"15\" height=\"18\" rx=\"2\"" S "/>"
                       "<path d=\"M7 22 V6 Q7 4 9 4 H20\"" S "/>" PLIX_ICON_CLOSE,
        // 2 paste
        PLIX_ICON_OPEN "<rect x=\"6\" y=\"6.5\" width=\"20\" height=\"22\" rx=\"2\"" S "/>"
                       "<rect x=\"11\" y=\"3\" width=\"10\" height=\"6.5\" rx=\"1.5\"" F "/>"
                       "<path d=\"M11 16 H21 M11 21.5 H18\"" S "/>" PLIX_ICON_CLOSE,
        // 3 new document
        PLIX_ICON_OPEN "<path d=\"M8 4 H19 L25 10 V28 H8 Z\"" S "/><path d=\"M19 4 V10 H25\"" S "/>" PLIX_ICON_CLOSE,
        // 4 erase
        PLIX_ICON_OPEN "<circle cx=\"16\" cy=\"16\" r=\"11.5\"" S "/>"
                       "<path d=\"M11.5 11.5 L20.5 20.5 M20.5 11.5 L11.5 20.5\"" S3 "/>" PLIX_ICON_CLOSE,
        // 5 move down
        PLIX_ICON_OPEN "<path d=\"M16 5 V26 M8 18 L16 26 L24 18\"" S3 "/>" PLIX_ICON_CLOSE,
        // 6 move up
        PLIX_ICON_OPEN "<path d=\"M16 27 V6 M8 14 L16 6 L24 14\"" S3 "/>" PLIX_ICON_CLOSE,
        // 7 move left
        PLIX_ICON_OPEN "<path d=\"M27 16 H6 M14 8 L6 16 L14 24\"" S3 "/>" PLIX_ICON_CLOSE,
        // 8 move right
        PLIX_ICON_OPEN "<path d=\"M5 16 H26 M18 8 L26 16 L18 24\"" S3 "/>" PLIX_ICON_CLOSE,
        // 9 tick
        PLIX_ICON_OPEN "<path d=\"M6 17 L13 24 L26 8.5\"" S3 "/>" PLIX_ICON_CLOSE,
        // 10 undo
        PLIX_ICON_OPEN "<path d=\"M9 12 H20 C23.5 12 26 14.5 26 18 C26 21.5 23.5 24 20 24 H12\"" S "/>"
                       "<path d=\"M13.5 7 L8.5 12 L13.5 17\"" S "/>" PLIX_ICON_CLOSE,
        // 11 redo
        PLIX_ICON_OPEN "<path d=\"M23 12 H12 C8.5 12 6 14.5 6 18 C6 21.5 8.5 24 12 24 H20\"" S "/>"
                       "<path d=\"M18.5 7 L23.5 12 L18.5 17\"" S "/>" PLIX_ICON_CLOSE,
        // 12 menu
        PLIX_ICON_OPEN "<path d=\"M6 9 H26 M6 16 H26 M6 23 H26\"" S3 "/>" PLIX_ICON_CLOSE,
        // 13 add
        PLIX_ICON_OPEN "<path d=\"M16 6 V26 M6 16 H26\"" S3 "/>" PLIX_ICON_CLOSE,
        // 14 remove
        PLIX_ICON_OPEN "<path d=\"M6 16 H26\"" S3 "/>" PLIX_ICON_CLOSE,
        // 15 new folder
        PLIX_ICON_OPEN "<path d=\"M3.5 9 Q3.5 6.5 6 6.5 H12 L15 9.5 H26 Q28.5 9.5 28.5 12 V24 Q28.5 26.5 26 26.5 H6 Q3.5 26.5 3.5 24 Z\"" S "/>"
                       "<path d=\"M16 13.5 V22.5 M11.5 18 H20.5\"" S "/>" PLIX_ICON_CLOSE,
        // 16 trash
        PLIX_ICON_OPEN "<path d=\"M5.5 8.5 H26.5 M12.5 8.5 V5 H19.5 V8.5\"" S "/>"
                       "<path d=\"M8.5 8.5 L10 27.5 H22 L23.5 8.5\"" S "/>"
                       "<path d=\"M13.5 13 V23 M18.5 13 V23\"" S "/>" PLIX_ICON_CLOSE,
        // 17 rescan
        nullptr,
        // 18 refresh (shared with 17)
        nullptr,
        // 19 settings
        PLIX_ICON_OPEN "<circle cx=\"16\" cy=\"16\" r=\"8.5\"" S3 "/><circle cx=\"16\" cy=\"16\" r=\"3\"" F "/>"
                       "<path d=\"M26 16 H29 M23.1 23.1 L25.2 25.2 M16 26 V29 M8.9 23.1 L6.8 25.2 M6 16 H3 M8.9 8.9 L6.8 6.8 M16 6 V3 M23.1 8.9 L25.2 6.8\""
                       " fill=\"none\" stroke=\"#000000\" stroke-width=\"4\" stroke-linecap=\"butt\"/>" PLIX_ICON_CLOSE,
        // 20 open
        PLIX_ICON_OPEN "<path d=\"M4 25 V8 Q4 6 6 6 H12 L15 9 H23 Q25 9 25 11 V14\"" S "/>"
                       "<path d=\"M4 25 L9 14 H29 L24 25 Z\"" S "/>" PLIX_ICON_CLOSE,
        // 21 save
        PLIX_ICON_OPEN "<path d=\"M5.5 5.5 H22 L26.5 10 V26.5 H5.5 Z\"" S "/>"
                       "<path d=\"M10.5 5.5 V11.5 H20 V5.5 M10 26.5 V18 H22 V26.5\"" S "/>" PLIX_ICON_CLOSE,
        // 22 info
        PLIX_ICON_OPEN "<circle cx=\"16\" cy=\"16\" r=\"12\"" S "/><path d=\"M16 14.5 V23\"" S3 "/>"
                       "<circle cx=\"16\" cy=\"9.8\" r=\"2\"" F "/>" PLIX_ICON_CLOSE,
        // 23 warning
        PLIX_ICON_OPEN "<path d=\"M16 4.5 L28.5 26.5 H3.5 Z\"" S "/><path d=\"M16 12 V19\"" S3 "/>"
                       "<circle cx=\"16\" cy=\"22.8\" r=\"1.8\"" F "/>" PLIX_ICON_CLOSE,
        // 24 help
        PLIX_ICON_OPEN "<circle cx=\"16\" cy=\"16\" r=\"12\"" S "/>"
                       "<path d=\"M12 12.5 C12 10 13.8 8.5 16 8.5 C18.2 8.5 20 10 20 12.2 C20 14.5 16.5 15.5 16 18.5\"" S "/>"
                       "<circle cx=\"16\" cy=\"23\" r=\"2\"" F "/>" PLIX_ICON_CLOSE,
        // 25 favourite
        PLIX_ICON_OPEN "<path d=\"M16.0 4.5 L19.1 12.8 L27.9 13.1 L20.9 18.6 L23.3 27.1 L16.0 22.2 L8.7 27.1 L11.1 18.6 L4.1 13.1 L12.9 12.8 Z\"" S "/>" PLIX_ICON_CLOSE,
        // 26 locked
        PLIX_ICON_OPEN "<rect x=\"7\" y=\"14\" width=\"18\" height=\"14\" rx=\"2.5\"" F "/>"
                       "<path d=\"M11 14 V10 C11 7 13.2 5 16 5 C18.8 5 21 7 21 10 V14\"" S3 "/>" PLIX_ICON_CLOSE,
        // 27 unlocked
        PLIX_ICON_OPEN "<rect x=\"7\" y=\"14\" width=\"18\" height=\"14\" rx=\"2.5\"" F "/>"
                       "<path d=\"M11 14 V8 C11 5 13.2 3 16 3 C18.8 3 21 5 21 8 V9\"" S3 "/>" PLIX_ICON_CLOSE,
        // 28 search
        PLIX_ICON_OPEN "<circle cx=\"13.5\" cy=\"13.5\" r=\"8.5\"" S3 "/><path d=\"M20 20 L27 27\""
                       " fill=\"none\" stroke=\"#000000\" stroke-width=\"4\" stroke-linecap=\"round\"/>" PLIX_ICON_CLOSE
    };

    // Two circling arrows; rescan and refresh are one picture.
    const char* const refreshIcon =
        PLIX_ICON_OPEN "<path d=\"M24.8 12.5 C23.3 8.6 19.9 6.5 16 6.5 C12.4 6.5 9.4 8.4 7.8 11.3\"" S "/>"
                       "<path d=\"M25.5 5.5 V12.8 H18.2\"" S "/>"
                       "<path d=\"M7.2 19.5 C8.7 23.4 12.1 25.5 16 25.5 C19.6 25.5 22.6 23.6 24.2 20.7\"" S "/>"
                       "<path d=\"M6.5 26.5 V19.2 H13.8\"" S "/>" PLIX_ICON_CLOSE;

    // An orange tile with a white wave: the product's mark in title bars.
    const char* const titleIcon =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">"
        "<rect x=\"1\" y=\"1\" width=\"30\" height=\"30\" rx=\"6\" fill=\"#FF6C00\"/>"
        "<path d=\"M5 17 C8 17 8.5 8.5 11.5 8.5 C14.5 8.5 14.5 23.5 17.5 23.5 C20.5 23.5 20.5 12.5 23 12.5 C25 12.5 25.5 17 27 17\""
        " fill=\"none\" stroke=\"#FFFFFF\" stroke-width=\"2.8\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"
        "</svg>";

    #undef F
    #undef S3
    #undef S
    #undef PLIX_ICON_CLOSE
    #undef PLIX_ICON_OPEN
}

// The text is a string literal that lives as long as the program: callers neither free nor copy
// it, but must be ready for null.
const char* getIconSvg (int iconId)
{
    // Has to come before the table lookup, which would return null for these two ids.
    if (iconId == rescan || iconId == refresh)
        return refreshIcon;

    // Zero counts as in range here: 0 to 28 give an entry, while -1 and numIcons itself (29) give
    // null.
    return juce::isPositiveAndBelow (iconId, (int) numIcons) ? icons[iconId] : nullptr;
}

// This text contains no black, so the recolouring used for the icons (replacing black) leaves it
// as it is.
const char* getTitleIconSvg()
{
    return titleIcon;
}

// Asks for a new drawable on each call and passes its ownership to the caller.
std::unique_ptr<juce::Drawable> createTitleIcon()
{
    // The length leaves out the terminating zero. titleIcon is a pointer, so sizeof would give the
    // pointer's size instead of the text's.
    return DefaultLookAndFeel::createDrawableFromSVG (titleIcon, std::strlen (titleIcon));
}
}
