#pragma once

#include "framework/parameters/ParameterModulationMatrix.h"
#include "gui/skin/ImageMidiKeyboard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    Edits one layer's pitch-scale table (a value 0..1 per MIDI note) as 128
    bars over a keyboard: the left button paints freehand, right clicks chain
    straight lines (each right click ends one line and starts the next, a
    left click draws the last one). A crosshair shows the note and value
    under the mouse.
*/
class PitchTrackingComponent : public juce::Component,
                               public juce::ChangeListener
{
public:
    static constexpr int numNotes = ParameterModulationMatrix::numNotes;
    static constexpr int barWidth = 7;
    static constexpr int keyboardHeight = 56;
    static constexpr int backgroundWidth = numNotes * barWidth + 1, backgroundHeight = 200;

    explicit PitchTrackingComponent (juce::MidiKeyboardState& keyboardState);
    ~PitchTrackingComponent() override;

    /** Edits that matrix's table from now on (null: only the local copy). */
    void setMatrix (ParameterModulationMatrix* newMatrix);
    ParameterModulationMatrix* getMatrix() const noexcept { return matrix; }

    float getValue (int note) const noexcept { return values[(size_t) juce::jlimit (0, numNotes - 1, note)]; }
    juce::Rectangle<int> getGraphArea() const noexcept { return area; }
    bool isInLineMode() const noexcept { return lineMode; }
    ImageMidiKeyboard& getKeyboard() noexcept { return keyboard; }
    /** Where the graph names the C of an octave (0 to 10), on a plate of its own. */
    juce::Rectangle<int> getOctaveLabelArea (int octave) const;
    static juce::Font getOctaveLabelFont();

    /** The note a column of the graph falls on, 0..127 (the right edge gives 127). */
    int noteAtX (int x) const noexcept;

    /** Writes the straight line between two points into the table, one value per note. */
    void drawSegment (juce::Point<int> from, juce::Point<int> to);

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void trackMouse (const juce::MouseEvent&);
    void copyFromMatrix();

    static juce::Image createBackground();

    juce::Image background;
    ImageMidiKeyboard keyboard;
    ParameterModulationMatrix* matrix = nullptr;
    std::array<float, numNotes> values {};
    juce::Point<int> mouse { -1, -1 };
    juce::Rectangle<int> area;
    bool lineMode = false;
    juce::Point<int> anchor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchTrackingComponent)
};
