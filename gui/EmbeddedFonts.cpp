/*
 * Builds the GUI's two typefaces from font data compiled into the binary and makes sized fonts
 * from them. Each face is created on its first request, and later calls share it.
 */
#include "gui/EmbeddedFonts.h"

#include "PlixFontData.h"

namespace EmbeddedFonts
{
    namespace
    {
        // Made once per process and shared by every instance: the typefaces are
        // immutable and reference-counted.
        juce::Typeface::Ptr load (const char* data, int size)
        {
            return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        }
    }

    juce::Typeface::Ptr getRegularTypeface()
    {
        static const juce::Typeface::Ptr face = load (PlixFontData::DejaVuSansCondensed_ttf,
                                                      PlixFontData::DejaVuSansCondensed_ttfSize);
        return face;
    }

    juce::Typeface::Ptr getBoldTypeface()
    {
        static const juce::Typeface::Ptr face = load (PlixFontData::DejaVuSansCondensedBold_ttf,
                                                      PlixFontData::DejaVuSansCondensedBold_ttfSize);
        return face;
    }

    juce::String getFamilyName()
    {
        // Read from the regular face, so the first call may be what loads it.
        return getRegularTypeface()->getName();
    }

    juce::Font makeFont (float height, bool bold)
    {
        // The font is built from the typeface itself rather than from a name, so no lookup by name
        // takes place.
        return juce::Font (bold ? getBoldTypeface() : getRegularTypeface()).withHeight (height);
    }

    bool isGuiFamilyName (const juce::String& typefaceName)
    {
        // Only "Tahoma" matches in any case, so "TAHOMA" is accepted; the family name and the
        // placeholder must match exactly.
        return typefaceName == getFamilyName()
            || typefaceName.equalsIgnoreCase ("Tahoma")
            || typefaceName == juce::Font::getDefaultSansSerifFontName();
    }
}
