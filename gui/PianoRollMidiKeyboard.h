#pragma once

#include "gui/KeyboardPollingHold.h"

#include <juce_audio_utils/juce_audio_utils.h>

/**
    A MIDI keyboard laid out like the key column of a piano roll: every key,
    white or black, has the same width and the full length, so each note owns
    one equal slot and a strip drawn beside the keyboard lines up with it note
    by note. Slot n spans rint (n w) to rint ((n + 1) w), so keys of an uneven
    width alternate in size but never drift.
*/
class PianoRollMidiKeyboard : public juce::MidiKeyboardComponent
{
public:
    PianoRollMidiKeyboard (juce::MidiKeyboardState&, Orientation, const juce::String& name = {});

    /** Key width = (width - 1) / number of keys; the owner calls it after every resize. */
    void recalculateKeyWidth();

    /** Black keys run the keyboard's full depth. */
    float getBlackNoteLengthProportion() const noexcept { return 1.0f; }

    /** The key slot of a note with key width w, from the bottom of the keyboard's range. */
    static juce::Range<float> getSlot (int note, float w);

protected:
    juce::Range<float> getKeyPosition (int midiNoteNumber, float keyWidth) const override;
    void drawWhiteNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;

private:
    juce::Colour overlaid (juce::Colour base, bool isDown, bool isOver) const;

    KeyboardPollingHold pollingHold { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRollMidiKeyboard)
};
