#pragma once

#include "gui/skin/GUIController.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A MIDI note shown as letter, accidental and octave from three strips side
    by side: notes (9 frames: dark, C D E F G A B, dash), tones (3: dark,
    sharp, dash) and octaves (13: dark, octaves 0 to 10, dash). Dragging
    changes the note by one semitone per 20 pixels. While blinking it shows
    dashes, dark in every other phase.
*/
class NoteDisplay : public GUIController,
                    public juce::Component
{
public:
    static constexpr int pixelsPerStep = 20;
    static constexpr int blinkIntervalMs = 250;

    explicit NoteDisplay (const juce::String& componentName = {});

    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;
    void updateFromParameter (Parameter* changed) override;
    void blinkStateChanged() override { repaint(); }

    /** Clamped to 0..127; a changed note sets the parameter when notify is on. */
    void setNote (int newNote, bool notify);
    int getNote() const noexcept { return note; }

    void setBlinking (bool shouldBlink);

    enum PartIndex { notesPart, tonesPart, octavesPart };

    /** The frame a part shows now (0 dark, then as listed above). */
    int getPartFrame (int part) const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Index of the white key at or below the note in its octave, 0 for C to 6 for B. */
    static int whiteKeyIndex (int noteNumber) noexcept;
    static bool isBlackKey (int noteNumber) noexcept;

private:
    struct Part
    {
        int numFrames;
        int dashFrame;
        juce::Image strip;
        juce::Rectangle<int> area;
    };

    juce::String getPartText (int part) const;

    Part parts[3] = { { 9, 8, {}, {} }, { 3, 2, {}, {} }, { 13, 12, {}, {} } };
    int note = 0;
    bool dashMode = false;
    bool dragging = false;
    int noteAtPress = 0;
};
