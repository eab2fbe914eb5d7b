#pragma once

#include "SkinLayout.h"

namespace skingen
{
    /** The skin's colours: one dark palette for every panel and widget. */
    namespace Palette
    {
        const juce::Colour background  { 0xFF16181C };
        const juce::Colour topBar      { 0xFF1C1F24 };
        const juce::Colour section     { 0xFF23262C };
        const juce::Colour sectionEdge { 0xFF343840 };
        const juce::Colour titleBar    { 0xFF2C3037 };
        const juce::Colour title       { 0xFFEDEFF2 };
        const juce::Colour label       { 0xFFB4BBC6 };
        const juce::Colour accent      { 0xFFFF6C00 };
        const juce::Colour lcd         { 0xFF0D0E11 };
        const juce::Colour lcdText     { 0xFFFFA24D };
        const juce::Colour control     { 0xFF363B43 };
        const juce::Colour controlEdge { 0xFF4B525D };
        const juce::Colour clip        { 0xFFFF3B30 };
        const juce::Colour tie         { 0xFF3FB8AF };

        /** WCAG contrast ratio of two opaque colours. */
        double contrast (juce::Colour a, juce::Colour b);
    }

    /** The on-screen keyboard: five octaves from C2, keys of one white width that fill the area. */
    constexpr int whiteKeysOnKeyboard = 36;
    inline juce::Rectangle<int> keyboardArea (juce::Rectangle<int> r)
    {
        return r.withWidth ((r.getWidth() - 1) / whiteKeysOnKeyboard * whiteKeysOnKeyboard + 1);
    }

    /** Knobs of a value that sits in the middle at rest (pan, tune, gains) draw their arc from the top. */
    bool isBipolar (const juce::String& parameterName);

    /** Fonts of the embedded family at the skin's scale. */
    juce::Font labelFont (float scale);
    /** The monospaced face of the text displays' glyph strips. */
    juce::Font displayFont (float height);

    /** What the painters put down besides pictures: each text in its box, and the
        framed boxes of the displays (in the coordinates of the image or strip frame
        painted), so that the layout can be checked for texts that do not fit or touch. */
    struct PrintedText
    {
        juce::String text;
        juce::Font font;
        juce::Rectangle<float> box;
        juce::Justification justification { juce::Justification::centred };
        int frame = 0;

        /** Where the text's letters go: its width and the font's height, placed in the box. */
        juce::Rectangle<float> getInkArea() const;
    };

    struct PaintedLayout
    {
        std::vector<PrintedText> texts;
        std::vector<juce::Rectangle<float>> boxes;
    };

    /** Draws the looks of the widgets and the panels' backgrounds at a given scale
        (1 = the compact skin). Strips hold their frames from top to bottom. */
    class SkinArt
    {
    public:
        explicit SkinArt (float scale) : s (scale) {}

        /** Frames a widget's strip holds. */
        static int frameCount (const Widget& w);
        /** The strip of a widget of the given frame size. */
        juce::Image paintStrip (const Widget& w, juce::Rectangle<int> frame) const;
        /** A text display's glyph strip (characters 32 to 126, then their caret forms). */
        juce::Image paintGlyphs (int glyphWidth, int fontHeight) const;
        /** Width of the cells of a character strip: the widest of the characters and a pixel, at most
            the given width, so that the characters of a number or a note name sit together. */
        static int characterCellWidth (const juce::StringArray& characters, int widest, int height);
        /** Digit strips: numeric (11 frames), sign (2), note letters (9), accidentals (3), octaves (13). */
        juce::Image paintCharacters (const juce::StringArray& frames, juce::Rectangle<int> frame) const;
        juce::Image paintKey (bool black, juce::Rectangle<int> frame) const;
        /** A panel's background: sections with titles, notes and the widgets' labels. */
        juce::Image paintPanel (const Panel& panel, std::function<juce::Rectangle<int> (juce::Rectangle<int>)> place,
                                juce::Rectangle<int> size) const;

        /** While set, every text and display box painted is added to it. */
        void recordInto (PaintedLayout* layout) const noexcept { record = layout; }

    private:
        void text (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> r, juce::Font font, juce::Colour colour,
                   juce::Justification j = juce::Justification::centred, int frame = 0) const;
        void paintPicture (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& kind) const;
        void paintFrame (juce::Graphics& g, const Widget& w, juce::Rectangle<float> r, int frame, int frames) const;
        float s;
        mutable PaintedLayout* record = nullptr;
    };
}
