#pragma once

#include <juce_core/juce_core.h>

// MIDI note numbers as three-character names: letter, "-" (white key) or "#"
// (black key), octave "0".."9" or "H" for 10, the octave being note / 12
// (note 60 is "C-5", 127 is "G-H"), and the keyboard layout of a note.

/** The name of notes 0..127; empty otherwise. */
juce::String noteNumberToName (int note);

/** The note 0..127 of a name, or -1 when the text is not a note name. */
int noteNameToNumber (const juce::String& name);

/** "C", "D" .. "B" for note mod 12; empty for a negative note. */
juce::String getMidiNoteLetter (int note);

/** "0".."9" for octaves 0 to 9, "H" for 10; empty otherwise. */
juce::String getMidiNoteOctaveText (int note);

/** note / 12, truncated toward zero. */
int getMidiNoteOctave (int note);

bool isWhiteKey (int note);
bool isBlackKey (int note);

/** 0..6: the white key at or below the note within its octave; 0 for a negative note. */
int getWhiteKeyIndex (int note);
