#include "GalleryOutput.h"
#include "GuiTestSupport.h"

#include "gui/PianoRollMidiKeyboard.h"

namespace
{
    struct Keyboard
    {
        explicit Keyboard (int width, juce::MidiKeyboardComponent::Orientation o = juce::MidiKeyboardComponent::horizontalKeyboard)
            : keyboard (state, o)
        {
            keyboard.setAvailableRange (0, 127);
            keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colours::white);
            keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, juce::Colours::black);
            keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, juce::Colours::black);
            keyboard.setColour (juce::MidiKeyboardComponent::shadowColourId, juce::Colours::transparentBlack);
            keyboard.setSize (width, 40);
            keyboard.recalculateKeyWidth();
        }

        juce::MidiKeyboardState state;
        PianoRollMidiKeyboard keyboard;
    };
}

TEST (PianoRollMidiKeyboard, EveryKeyGetsAnEqualSlotAndTheLastEndsAtTheClosingLine)
{
    Keyboard k (1025);
    EXPECT_FLOAT_EQ (k.keyboard.getKeyWidth(), 8.0f);

    for (int note : { 0, 1, 59, 60, 61, 126, 127 })
    {
        const auto r = k.keyboard.getRectangleForKey (note);
        EXPECT_EQ (r, juce::Rectangle<float> ((float) note * 8.0f, 0.0f, 8.0f, 40.0f)) << note;   // black keys full length too
    }

    // Drawn: E|F separated by a line, C|C# not, the closing line at 1024, black keys full depth.
    k.state.noteOn (1, 62, 1.0f);
    k.state.noteOn (1, 63, 1.0f);
    const auto image = GuiTest::render (k.keyboard);
    GuiTest::writeGalleryPng (image, "piano-roll-keyboard.png");
    const auto black = juce::Colour (0xFF000000);
    EXPECT_EQ (image.getPixelAt (64 * 8 + 7, 20), black);     // right edge of E4 (before F)
    EXPECT_NE (image.getPixelAt (60 * 8 + 7, 20), black);     // C4 is followed by C#4: no line
    EXPECT_EQ (image.getPixelAt (61 * 8 + 3, 38), black);     // C#4 at the bottom of the keyboard
    EXPECT_EQ (image.getPixelAt (1024, 20), black);
    EXPECT_NE (image.getPixelAt (127 * 8 + 6, 20), black);

    // Near the bottom of a black key's slot is still the black key (hit-tested in a window).
    PLIX_REQUIRE_DISPLAY();
    GuiTest::TestDesktop desktop (1100, 60);
    desktop.putOnScreen();
    desktop.addAndMakeVisible (k.keyboard);
    EXPECT_EQ (k.keyboard.getNoteAndVelocityAtPosition ({ 61 * 8 + 4.0f, 38.0f }).note, 61);
    EXPECT_EQ (k.keyboard.getNoteAndVelocityAtPosition ({ 64 * 8 + 4.0f, 2.0f }).note, 64);
    desktop.removeChildComponent (&k.keyboard);
}

TEST (PianoRollMidiKeyboard, UnevenKeyWidthsAlternateButNeverDrift)
{
    Keyboard k (387);   // 3.0156... pixels per key
    const float w = k.keyboard.getKeyWidth();
    EXPECT_FLOAT_EQ (w, 386.0f / 128.0f);

    float previousEnd = 0.0f;

    for (int note = 0; note < 128; ++note)
    {
        const auto r = k.keyboard.getRectangleForKey (note);
        EXPECT_EQ (r.getX(), previousEnd) << note;               // no gaps, no overlaps
        EXPECT_EQ (r.getX(), std::nearbyint ((float) note * w)) << note;
        EXPECT_GE (r.getWidth(), 3.0f);
        EXPECT_LE (r.getWidth(), 4.0f);
        previousEnd = r.getRight();
    }

    // Halves round to even: 0.5 keys of width 1 at 2.5 -> 2.
    EXPECT_EQ (PianoRollMidiKeyboard::getSlot (5, 0.5f).getStart(), 2.0f);
    EXPECT_EQ (PianoRollMidiKeyboard::getSlot (7, 0.5f).getStart(), 4.0f);

    // Resizing to the same width keeps the key width; a new width changes it.
    k.keyboard.recalculateKeyWidth();
    EXPECT_EQ (k.keyboard.getKeyWidth(), w);
    k.keyboard.setSize (1025, 40);
    k.keyboard.recalculateKeyWidth();
    EXPECT_FLOAT_EQ (k.keyboard.getKeyWidth(), 8.0f);
}

TEST (PianoRollMidiKeyboard, VerticalKeyboardsDrawTheirLinesAcrossTheKeys)
{
    Keyboard left (40, juce::MidiKeyboardComponent::verticalKeyboardFacingLeft);
    left.keyboard.setSize (40, 1025);
    left.keyboard.recalculateKeyWidth();
    EXPECT_FLOAT_EQ (left.keyboard.getKeyWidth(), 8.0f);

    const auto image = GuiTest::render (left.keyboard);
    int lines = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        lines += image.getPixelAt (20, y) == juce::Colour (0xFF000000) && image.getPixelAt (2, y) == juce::Colour (0xFF000000) ? 1 : 0;

    EXPECT_GE (lines, 75);   // one across each white key, black keys solid
}
