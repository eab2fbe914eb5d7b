#pragma once

#include "gui/skin/GUIController.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GFXDisplay;

/** Told when the user has edited a display's text (on Return or focus loss, and only when it changed). */
class GFXDisplayListener
{
public:
    virtual ~GFXDisplayListener() = default;
    virtual void displayTextChanged (GFXDisplay* display) = 0;
};

/**
    A one-line text display drawn with a bitmap font from a strip, editable in
    place: a click gives it the keyboard focus, typed characters go in at the
    caret, Return or a focus loss ends the edit, Escape restores the text.
    Focus that reaches it any other way is passed on: only a click edits.

    The strip holds one glyph per character from firstASCII up, each
    fontHeight high, then the same glyphs again in their caret form.
    Characters outside the strip's range are drawn with the nearest glyph;
    without a usable strip the text is drawn in the system font.
*/
class GFXDisplay : public GUIController,
                   public juce::Component,
                   private juce::Timer
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x1000200,
        caretColourId      = 0x1000204
    };

    static constexpr int caretBlinkMs = 500;
    /** Glyphs a strip may hold: enough for Latin-1 and then some. */
    static constexpr int maxGlyphs = 4096;

    explicit GFXDisplay (const juce::String& componentName = {});
    ~GFXDisplay() override;

    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;
    void updateFromParameter (Parameter* changed) override;
    void blinkStateChanged() override;

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    const juce::String& getShownText() const noexcept { return shownText; }

    /** Null and duplicates are ignored; told last added first. */
    void addListener (GFXDisplayListener* listener);
    void removeListener (GFXDisplayListener* listener);
    using GUIController::addListener;

    /** A strip that cannot hold one glyph in both forms is not used. */
    void setFontStrip (const juce::Image& strip, int fontHeight, juce::juce_wchar firstCharacter);
    bool hasFontStrip() const noexcept { return fontStrip.isValid(); }
    juce::juce_wchar getFirstASCII() const noexcept { return firstASCII; }
    int getGlyphWidth() const noexcept              { return glyphWidth; }
    juce::juce_wchar getLastASCII() const noexcept  { return lastASCII; }

    /** How many glyph cells fit across the widget (at least 1). */
    int getNumCells() const noexcept;
    /** The characters the cells show; a text longer than the cells ends in an ellipsis
        (U+2026, drawn as three dots over two cells) while it is not being edited. */
    juce::String getVisibleText() const;
    int getCaretPosition() const noexcept  { return caretPosition; }
    int getScrollOffset() const noexcept   { return scrollOffset; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    /** Opaque exactly while the background colour is: a clear background shows what lies behind. */
    void colourChanged() override;

private:
    void timerCallback() override;
    void endEditing();
    /** Hands the focus on without an edit (see focusGained). */
    void passFocusOutward();
    void setEditedText (const juce::String& newText);
    void keepCaretInView();

    juce::Image fontStrip;
    int glyphWidth = 8, fontHeight = 0;
    juce::juce_wchar firstASCII = 32, lastASCII = 160;

    bool caretShown = false, clickedToEdit = false;
    int caretPosition = 0, scrollOffset = 0;

    juce::Array<GFXDisplayListener*> listeners;
    juce::String shownText, textAtFocus, text;
};

/** A display of its parameter's value as a number. When the point would fall
    in the last cell (so the row would end on it), a space goes in front. */
class GFXDisplayFloat : public GFXDisplay
{
public:
    explicit GFXDisplayFloat (const juce::String& componentName = {}) : GFXDisplay (componentName) {}

    void updateFromParameter (Parameter* changed) override;
};
