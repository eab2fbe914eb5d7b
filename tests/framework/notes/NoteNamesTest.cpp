/*
 * Checks the conversion between note numbers and three-character names, and the layout of the
 * keyboard. A name is a letter, then "-" or "#", then an octave from 0 to 9, with "H" for the
 * tenth. Numbers out of range give an empty name, and text that does not fit gives -1.
 */
#include "framework/notes/NoteNames.h"

#include <gtest/gtest.h>

TEST (NoteNames, NumbersToNames)
{
    // 63 is 5 * 12 + 3, hence D#5; 120 is 10 * 12, hence the octave "H".
    const std::pair<int, const char*> cases[] = {
        { 0, "C-0" }, { 1, "C#0" }, { 60, "C-5" }, { 63, "D#5" }, { 69, "A-5" },
        { 119, "B-9" }, { 120, "C-H" }, { 127, "G-H" }, { 128, "" }, { -1, "" },
    };

    for (const auto& [note, name] : cases)
        EXPECT_EQ (noteNumberToName (note), juce::String (name)) << note;
}

TEST (NoteNames, RoundTripOfEveryNote)
{
    for (int note = 0; note <= 127; ++note)
    {
        const auto name = noteNumberToName (note);
        EXPECT_EQ (name.length(), 3) << note;
        EXPECT_EQ (noteNameToNumber (name), note) << name;
    }
}

TEST (NoteNames, NamesToNumbersAndRejects)
{
    // A sharp on E or B adds nothing, so E#5 stays at 64. Valid names above the top note are
    // limited: G#H would be 128 and gives 127.
    const std::pair<const char*, int> cases[] = {
        { "C-5", 60 }, { "F#H", 126 }, { "E#5", 64 }, { "B#5", 71 },
        { "G#H", 127 }, { "A-H", 127 }, { "B-H", 127 },
        { "c-5", -1 }, { "C5", -1 }, { "C-5 ", -1 }, { "Cb5", -1 }, { "C-h", -1 },
        { "H-5", -1 }, { "C-X", -1 }, { "", -1 }, { "1.0", -1 },
    };

    for (const auto& [name, note] : cases)
        EXPECT_EQ (noteNameToNumber (name), note) << name;
}

TEST (NoteNames, KeyboardLayout)
{
    const bool white[12] = { true, false, true, false, true, true, false, true, false, true, false, true };
    // A black key shares the index of the white key to its left, and counting restarts in each
    // octave.
    const int index[12] = { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };

    for (int note = 0; note < 128; ++note)
    {
        EXPECT_EQ (isWhiteKey (note), white[note % 12]) << note;
        EXPECT_EQ (isBlackKey (note), ! white[note % 12]) << note;
        EXPECT_EQ (getWhiteKeyIndex (note), index[note % 12]) << note;
    }

    // Negative notes are neither white nor black, though counting down from C would make -1 a B
    // and -2 an A#.
    EXPECT_FALSE (isWhiteKey (-1));
    EXPECT_FALSE (isBlackKey (-2));
    EXPECT_EQ (getWhiteKeyIndex (-3), 0);
    EXPECT_EQ (getMidiNoteLetter (-1), juce::String());
    EXPECT_EQ (getMidiNoteLetter (61), juce::String ("C"));
    EXPECT_EQ (getMidiNoteOctaveText (120), juce::String ("H"));
    EXPECT_EQ (getMidiNoteOctaveText (132), juce::String());
    EXPECT_EQ (getMidiNoteOctave (127), 10);
}
