/*
 * Lays out and paints a JUCE MIDI keyboard with one equal slot for each note.
 * recalculateKeyWidth() spreads the note range over the component's length; the base class then
 * asks getKeyPosition() for the slots and hands the resulting areas to the two draw methods. White
 * keys add just overlays and separator lines to the background that JUCE paints, while black keys
 * are filled.
 */
#include "gui/PianoRollMidiKeyboard.h"

#include <cmath>

PianoRollMidiKeyboard::PianoRollMidiKeyboard (juce::MidiKeyboardState& state, Orientation orientation, const juce::String& name)
    : juce::MidiKeyboardComponent (state, orientation)
{
    setName (name);
    // This class's own getter answers 1, so the base is set to black keys of full depth.
    setBlackNoteLengthProportion (getBlackNoteLengthProportion());
    setBlackNoteWidthProportion (1.0f);
    setScrollButtonsVisible (false);
}

void PianoRollMidiKeyboard::recalculateKeyWidth()
{
    const auto length = getOrientation() == horizontalKeyboard ? getWidth() : getHeight();
    // One pixel is held back for the line that closes the last key, and the range end is
    // inclusive. A length of 769 for notes 0 to 127 gives 768 / 128 = 6.
    const float w = (float) (length - 1) / (float) (getRangeEnd() + 1 - getRangeStart());

    if (w != getKeyWidth())
        setKeyWidth (w);
}

juce::Range<float> PianoRollMidiKeyboard::getSlot (int note, float w)
{
    // Single precision, rounded half to even (the default rounding mode).
    const float start = std::nearbyint ((float) note * w);
    // The same expression as the next note's start, so slots neither overlap nor leave gaps. With
    // w = 5.5 note 0 spans 0 to 6 and note 1 spans 6 to 11.
    const float end = std::nearbyint ((float) (note + 1) * w);
    return { start, end };
}

juce::Range<float> PianoRollMidiKeyboard::getKeyPosition (int midiNoteNumber, float keyWidth) const
{
    // The base measures from the lowest key's start, so this is relative to the range.
    return getSlot (midiNoteNumber, keyWidth);
}

juce::Colour PianoRollMidiKeyboard::overlaid (juce::Colour base, bool isDown, bool isOver) const
{
    if (isDown) base = base.overlaidWith (findColour (keyDownOverlayColourId));
    if (isOver) base = base.overlaidWith (findColour (mouseOverKeyOverlayColourId));
    return base;
}

void PianoRollMidiKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                                           juce::Colour lineColour, juce::Colour)
{
    auto fill = juce::Colours::transparentWhite;

    if (isDown)
        fill = findColour (keyDownOverlayColourId);

    if (isOver)
        fill = fill.overlaidWith (findColour (mouseOverKeyOverlayColourId));

    g.setColour (fill);
    g.fillRect (area);

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    g.setColour (lineColour);

    switch (getOrientation())
    {
        case horizontalKeyboard:
            // Only two neighbouring white keys need a line; a black neighbour shows the edge by
            // its fill. Note 64 gets one because 65 is white, note 60 does not because 61 is
            // black.
            if (note < 127 && ! juce::MidiMessage::isMidiNoteBlack (note + 1))
                g.fillRect (x + w - 1.0f, y, 1.0f, h);
            break;
        case verticalKeyboardFacingLeft:  g.fillRect (x, y, w, 1.0f); break;
        case verticalKeyboardFacingRight: g.fillRect (x, y + h - 1.0f, w, 1.0f); break;
        default: break;
    }

    // The highest key also gets a line just outside its area, on the side where no further key
    // follows.
    if (note == getRangeEnd())
    {
        switch (getOrientation())
        {
            case horizontalKeyboard:          g.fillRect (x + w, y, 1.0f, h); break;
            case verticalKeyboardFacingLeft:  g.fillRect (x, y + h, w, 1.0f); break;
            case verticalKeyboardFacingRight: g.fillRect (x, y - 1.0f, w, 1.0f); break;
            default: break;
        }
    }
}

void PianoRollMidiKeyboard::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                                           juce::Colour noteFillColour)
{
    g.setColour (overlaid (noteFillColour, isDown, isOver));
    g.fillRect (area);

    // The border keeps the colour of the unpressed key, so a pressed one stays distinct from its
    // neighbours.
    if (isDown)
    {
        g.setColour (noteFillColour);
        g.drawRect (area, 1.0f);
    }
}
