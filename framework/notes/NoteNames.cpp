/*
 * Converts between MIDI note numbers and three-character names, and tells white keys from black,
 * working from note % 12 and note / 12. noteNumberToName builds its text from the letter,
 * white-key and octave helpers, while noteNameToNumber reads the characters back with its own
 * switch. No state is kept between calls.
 */
#include "framework/notes/NoteNames.h"

namespace
{
    constexpr const char* letters[12] = { "C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B" };
    constexpr int whiteKeyIndices[12] = { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
    // Bit n is set when semitone n is a white key: bits 0, 2, 4, 5, 7, 9 and 11.
    constexpr int whiteKeyMask = 0xAB5;
}

juce::String getMidiNoteLetter (int note)
{
    return note < 0 ? juce::String() : juce::String (letters[note % 12]);
}

int getMidiNoteOctave (int note)
{
    return note / 12;
}

juce::String getMidiNoteOctaveText (int note)
{
    const int octave = getMidiNoteOctave (note);

    if (octave >= 0 && octave <= 9)
        return juce::String::charToString ((juce::juce_wchar) ('0' + octave));

    return octave == 10 ? "H" : juce::String();
}

bool isWhiteKey (int note)
{
    return note >= 0 && ((whiteKeyMask >> (note % 12)) & 1) != 0;
}

bool isBlackKey (int note)
{
    // The sign is tested here too, because isWhiteKey is false for a negative note and negating
    // that alone would make it black.
    return note >= 0 && ! isWhiteKey (note);
}

int getWhiteKeyIndex (int note)
{
    return note < 0 ? 0 : whiteKeyIndices[note % 12];
}

juce::String noteNumberToName (int note)
{
    if (note < 0 || note > 127)
        return {};

    // Note 61: 61 % 12 = 1 gives "C" and a clear mask bit, so "#", and 61 / 12 = 5, together
    // "C#5".
    return getMidiNoteLetter (note) + (isWhiteKey (note) ? "-" : "#") + getMidiNoteOctaveText (note);
}

int noteNameToNumber (const juce::String& name)
{
    if (name.length() != 3)
        return -1;

    const juce::juce_wchar letter = name[0], accidental = name[1], octave = name[2];

    if (accidental != '-' && accidental != '#')
        return -1;

    int semitone = 0;

    switch (letter)
    {
        case 'C': semitone = 0;  break;
        case 'D': semitone = 2;  break;
        case 'E': semitone = 4;  break;
        case 'F': semitone = 5;  break;
        case 'G': semitone = 7;  break;
        case 'A': semitone = 9;  break;
        case 'B': semitone = 11; break;
        default:  return -1;
    }

    // E and B have no black key above them: their sharp is the natural.
    if (accidental == '#' && letter != 'E' && letter != 'B')
        ++semitone;

    int base = 0;

    if (octave >= '0' && octave <= '9')
        base = (int) (octave - '0') * 12;
    else if (octave == 'H')
        base = 120;
    else
        return -1;

    // The top octave is incomplete: "A-H" adds up to 9 + 120 = 129 and is limited to 127.
    return juce::jmin (127, semitone + base);
}
