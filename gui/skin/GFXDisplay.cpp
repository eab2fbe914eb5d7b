#include "gui/skin/GFXDisplay.h"

#include "gui/skin/Skin.h"
#include "gui/skin/SkinGeometry.h"
#include "gui/skin/SkinXml.h"

namespace
{
    juce::Colour readColour (const juce::XmlElement& element, const char* name)
    {
        return juce::Colour ((juce::uint32) SkinXml::getString (element, name, "0").getHexValue32());
    }
}

GFXDisplay::GFXDisplay (const juce::String& componentName) : juce::Component (componentName)
{
    setColour (backgroundColourId, juce::Colours::transparentBlack);
    setColour (caretColourId, juce::Colours::transparentBlack);
    setWantsKeyboardFocus (true);
    // The caret's timer runs only while the field has the focus: idle fields cost nothing.
}

GFXDisplay::~GFXDisplay()
{
    stopTimer();
}

void GFXDisplay::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    GUIController::loadFromXml (element, skin);

    if (SkinXml::hasAttribute (element, "name"))
        setText (SkinXml::getString (element, "name"));

    setColour (caretColourId, readColour (element, "caretColour"));
    setColour (backgroundColourId, readColour (element, "backgroundColour"));

    const bool readOnly = SkinXml::getString (element, "readonly", "no") == "yes";
    setEnabled (! readOnly);
    setWantsKeyboardFocus (! readOnly);

    if (auto* gfx = SkinXml::getChild (element, "gfx"))
    {
        const auto first = SkinXml::getString (*gfx, "firstASCII", " ");
        setFontStrip (skin.getImage (SkinXml::getString (*gfx, "resource")),
                      SkinXml::getInt (*gfx, "fontHeight", 0, 0, Skin::maxImageSide),
                      first.isEmpty() ? (juce::juce_wchar) ' ' : first[0]);
    }

    setBounds (SkinGeometry::readSize (element, getLocalBounds()).withPosition (SkinGeometry::readPosition (element, getPosition())));
}

void GFXDisplay::setFontStrip (const juce::Image& strip, int newFontHeight, juce::juce_wchar firstCharacter)
{
    // Each glyph comes twice (plain, then with the caret): at least one of each must fit.
    const int glyphCount = newFontHeight > 0 && strip.isValid()
                               ? juce::jmin (maxGlyphs, strip.getHeight() / (2 * newFontHeight)) : 0;

    if (glyphCount < 1 || strip.getWidth() < 1)
        return;

    fontStrip = strip;
    glyphWidth = strip.getWidth();
    fontHeight = newFontHeight;
    firstASCII = juce::jlimit ((juce::juce_wchar) 1, (juce::juce_wchar) (0x10ffff - glyphCount), firstCharacter);
    lastASCII = firstASCII + (juce::juce_wchar) glyphCount - 1;
    repaint();
}

void GFXDisplay::updateFromParameter (Parameter* changed)
{
    if (changed != nullptr)
        setText (changed->getText());
}

void GFXDisplay::setText (const juce::String& newText)
{
    text = newText;
    shownText = (isBlinking() && isBlinkPhaseDark()) ? juce::String() : text;
    caretPosition = juce::jlimit (0, text.length(), caretPosition);
    repaint();
}

void GFXDisplay::setEditedText (const juce::String& newText)
{
    text = newText;
    shownText = newText;
}

void GFXDisplay::blinkStateChanged()
{
    shownText = (isBlinking() && isBlinkPhaseDark()) ? juce::String() : text;
    repaint();
}

void GFXDisplay::addListener (GFXDisplayListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void GFXDisplay::removeListener (GFXDisplayListener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

int GFXDisplay::getNumCells() const noexcept
{
    return juce::jmax (1, getWidth() / juce::jmax (1, glyphWidth));
}

juce::String GFXDisplay::getVisibleText() const
{
    const int cells = getNumCells();
    const auto shown = shownText.substring (scrollOffset);

    // While editing, the caret scrolls the text instead.
    if (shown.length() <= cells || hasKeyboardFocus (false) || cells < 2)
        return shown.substring (0, cells);

    // The ellipsis takes the width of two cells where there is room, so its dots stand apart.
    const int kept = cells > 2 ? cells - 2 : cells - 1;
    return shown.substring (0, kept).trimEnd() + juce::String::charToString ((juce::juce_wchar) 0x2026);
}

void GFXDisplay::mouseDown (const juce::MouseEvent&)
{
    if (isEnabled() && getWantsKeyboardFocus())
    {
        const juce::ScopedValueSetter<bool> clicked (clickedToEdit, true);
        grabKeyboardFocus();
    }
}

void GFXDisplay::focusGained (FocusChangeType cause)
{
    textAtFocus = text;

    if (cause != focusChangedByTabKey && ! clickedToEdit && ! (cause == focusChangedByMouseClick && isMouseOver (true)))
    {
        // Only a click on the display edits it. Focus handed on by anything
        // else (a click on a knob, which takes none; a dialog closing, whose
        // parent passes its focus to the first child that wants it) is no
        // edit, and keeping it would catch the keys meant for the host.
        passFocusOutward();
        return;
    }

    if (cause == focusChangedByTabKey)
    {
        // Only a click starts an edit: traversal moves on to the next component.
        // Coming back round to the display that began passing on means nothing
        // else takes the focus, so nobody keeps it.
        static GFXDisplay* firstToPassOn = nullptr;

        if (firstToPassOn == this)
        {
            giveAwayKeyboardFocus();
            return;
        }

        const bool outermost = firstToPassOn == nullptr;

        if (outermost)
            firstToPassOn = this;

        moveKeyboardFocusToSibling (true);

        if (outermost)
            firstToPassOn = nullptr;

        return;
    }

    scrollOffset = 0;
    caretPosition = text.length();
    caretShown = true;
    startTimer (caretBlinkMs);
    repaint();
}

void GFXDisplay::focusLost (FocusChangeType)
{
    caretPosition = 0;
    scrollOffset = 0;
    caretShown = false;
    stopTimer();
    repaint();

    if (text == textAtFocus)
        return;

    // Told once per edit, however the focus goes.
    textAtFocus = text;
    const juce::Component::SafePointer<GFXDisplay> self (this);

    for (int i = listeners.size(); --i >= 0 && self != nullptr;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->displayTextChanged (this);
}

void GFXDisplay::passFocusOutward()
{
    // To the nearest enclosing component that takes the focus (the editor), so that
    // its window does not hand the focus to a button of its own later; else to nobody.
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
    {
        if (p->getWantsKeyboardFocus() && p->isShowing())
        {
            p->grabKeyboardFocus();
            break;
        }
    }

    if (hasKeyboardFocus (false))
        giveAwayKeyboardFocus();
}

void GFXDisplay::endEditing()
{
    if (hasKeyboardFocus (false))
        passFocusOutward();
    else
        focusLost (focusChangedDirectly);
}

bool GFXDisplay::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        endEditing();
        return true;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        setEditedText (textAtFocus);
        endEditing();
        return true;
    }

    caretPosition = juce::jlimit (0, text.length(), caretPosition);

    if (key == juce::KeyPress::backspaceKey)
    {
        if (caretPosition > 0)
        {
            setEditedText (text.substring (0, caretPosition - 1) + text.substring (caretPosition));
            --caretPosition;
        }
    }
    else if (key == juce::KeyPress::deleteKey)
    {
        if (caretPosition < text.length())
            setEditedText (text.substring (0, caretPosition) + text.substring (caretPosition + 1));
    }
    else if (key == juce::KeyPress::homeKey)   caretPosition = 0;
    else if (key == juce::KeyPress::endKey)    caretPosition = text.length();
    else if (key == juce::KeyPress::leftKey)   --caretPosition;
    else if (key == juce::KeyPress::rightKey)  ++caretPosition;
    else
    {
        // The character typed, not the key's code: shifted keys and layouts come out right.
        const auto character = key.getTextCharacter();

        if (character >= firstASCII && character <= lastASCII)
        {
            setEditedText (text.substring (0, caretPosition) + juce::String::charToString (character) + text.substring (caretPosition));
            ++caretPosition;
        }
    }

    caretPosition = juce::jlimit (0, text.length(), caretPosition);
    keepCaretInView();
    caretShown = true;
    startTimer (caretBlinkMs);
    repaint();
    return true;
}

void GFXDisplay::keepCaretInView()
{
    const int cells = getNumCells();

    if (caretPosition - scrollOffset >= cells)
        scrollOffset = caretPosition - cells + 1 + (caretPosition < text.length() ? 1 : 0);
    else if (caretPosition <= scrollOffset)
        scrollOffset = juce::jmax (0, caretPosition - 1);
}

void GFXDisplay::colourChanged()
{
    setOpaque (findColour (backgroundColourId).isOpaque());
    repaint();
}

void GFXDisplay::timerCallback()
{
    if (hasKeyboardFocus (false))
    {
        caretShown = ! caretShown;
        repaint();
    }
}

void GFXDisplay::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));

    if (! fontStrip.isValid())
    {
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font (juce::jmin (15.0f, (float) getHeight())));
        g.drawText (shownText, getLocalBounds(), juce::Justification::centredLeft, true);
        return;
    }

    const int cells = getNumCells();
    const int glyphCount = (int) (lastASCII - firstASCII) + 1;
    const int x0 = (getWidth() - cells * glyphWidth) / 2;
    const int y0 = (getHeight() - fontHeight) / 2;
    const bool caretVisible = caretShown && hasKeyboardFocus (false);
    const auto visible = getVisibleText();
    auto glyphOf = [this] (juce::juce_wchar c) { return (int) (juce::jlimit (firstASCII, lastASCII, c) - firstASCII); };
    int ellipsisCell = -1;

    for (int k = 0; k < cells; ++k)
    {
        const int index = scrollOffset + k;
        auto character = k < visible.length() ? visible[k] : (juce::juce_wchar) ' ';

        if (character == 0x2026 && firstASCII <= '.' && '.' <= lastASCII)
        {
            ellipsisCell = k;
            character = ' ';
        }

        const int sourceY = (glyphOf (character) + (caretVisible && index == caretPosition ? glyphCount : 0)) * fontHeight;
        g.drawImage (fontStrip, x0 + k * glyphWidth, y0, glyphWidth, fontHeight, 0, sourceY, glyphWidth, fontHeight);
    }

    if (ellipsisCell >= 0)
    {
        // The strip has no ellipsis: three full stops, cut from the middle of its cell, spread
        // over the ellipsis's cell and the blank one after it.
        const int width = juce::jmin (2, cells - ellipsisCell) * glyphWidth;
        const int dot = juce::jmax (1, glyphWidth / 3), sourceX = (glyphWidth - dot) / 2;
        for (int k = 0; k < 3; ++k)
            g.drawImage (fontStrip, x0 + ellipsisCell * glyphWidth + width * (2 * k + 1) / 6 - dot / 2, y0, dot, fontHeight,
                         sourceX, glyphOf ('.') * fontHeight, dot, fontHeight);
    }
}

//==============================================================================
void GFXDisplayFloat::updateFromParameter (Parameter* changed)
{
    if (changed == nullptr)
        return;

    auto number = juce::String (changed->getFloatValue());
    const int cells = getNumCells();

    // A row ending on the point would read as a whole number: shift it one cell.
    if (number.length() >= cells && number[cells - 1] == '.')
        number = " " + number;

    setText (number);
}
