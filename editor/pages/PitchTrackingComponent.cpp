/*
 * Draws and edits a table of one value per note, with a column of 7 pixels for each note lined up
 * over the keyboard. The mouse handlers turn positions into segments, and drawSegment writes these
 * into the local values and, if a matrix is set, into the matrix too. Changes made in the matrix
 * come back through its broadcaster, which has the whole table copied again and repainted. paint
 * works from the local copy alone, so the editor also runs without a matrix. A matrix must outlive
 * its use here, or be replaced through setMatrix first.
 */
#include "editor/pages/PitchTrackingComponent.h"

#include "framework/notes/NoteNames.h"
#include "gui/DefaultLookAndFeel.h"
#include "gui/EmbeddedFonts.h"

#include <cmath>

namespace
{
    const juce::Colour barColour (0xFFFF8400);
    const juce::Colour octaveLabelPlate (0xE0141414), octaveLabelText (0xFFE6E6E6);
}

// background is declared before area, so its size is known when area is set. The area is one pixel
// narrower than the image, which makes it exactly 128 * 7 = 896 wide.
PitchTrackingComponent::PitchTrackingComponent (juce::MidiKeyboardState& keyboardState)
    : background (createBackground()),
      keyboard ({}, &keyboardState),
      area (0, 0, background.getWidth() - 1, background.getHeight())
{
    setSize (background.getWidth(), background.getHeight() + keyboardHeight);

    keyboard.setOrientation (juce::MidiKeyboardComponent::horizontalKeyboard);
    keyboard.setAvailableRange (0, numNotes - 1);
    keyboard.setBounds (0, background.getHeight(), background.getWidth(), keyboardHeight);
    keyboard.recalculateKeyWidth();
    addAndMakeVisible (keyboard);
}

PitchTrackingComponent::~PitchTrackingComponent()
{
    // Unregisters from the broadcaster, which would otherwise keep a pointer to a destroyed
    // listener.
    setMatrix (nullptr);
}

juce::Image PitchTrackingComponent::createBackground()
{
    juce::Image image (juce::Image::RGB, backgroundWidth, backgroundHeight, true);
    juce::Graphics g (image);
    const float w = (float) backgroundWidth, h = (float) backgroundHeight;

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF3A3A3A), 0.0f, 0.0f, juce::Colour (0xFF202020), 0.0f, h, false));
    g.fillAll();

    // A column per note, a stronger line at every C, and the quarters of the range.
    for (int note = 0; note <= numNotes; ++note)
    {
        // The loop runs one past the last note to draw the closing line at x = 896, for which the
        // image has its extra column.
        g.setColour (juce::Colours::white.withAlpha (note % 12 == 0 ? 0.25f : 0.06f));
        g.drawVerticalLine (note * barWidth, 0.0f, h);
    }

    for (int quarter = 1; quarter < 4; ++quarter)
    {
        // The lines lie at 50, 100 and 150 of the 200 pixels, the middle one stronger.
        g.setColour (juce::Colours::white.withAlpha (quarter == 2 ? 0.3f : 0.15f));
        g.drawHorizontalLine (juce::roundToInt (h * (float) quarter / 4.0f), 0.0f, w);
    }

    return image;
}

// The early return avoids registering twice with the same matrix. With null the values stay as
// they were and become a purely local table.
void PitchTrackingComponent::setMatrix (ParameterModulationMatrix* newMatrix)
{
    if (newMatrix == matrix)
        return;

    if (matrix != nullptr)
        matrix->getPitchScaleBroadcaster().removeChangeListener (this);

    matrix = newMatrix;

    if (matrix != nullptr)
    {
        matrix->getPitchScaleBroadcaster().addChangeListener (this);
        copyFromMatrix();
    }
}

// Needs a matrix; both callers check for null first.
void PitchTrackingComponent::copyFromMatrix()
{
    matrix->copyPitchScale (values.data());
    repaint();
}

void PitchTrackingComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (matrix != nullptr)
        copyFromMatrix();
}

juce::Font PitchTrackingComponent::getOctaveLabelFont()
{
    return EmbeddedFonts::makeFont (11.0f);
}

juce::Rectangle<int> PitchTrackingComponent::getOctaveLabelArea (int octave) const
{
    // The 4 extra pixels leave a margin beside the text. Octave 5 starts at x = 5 * 12 * 7 + 2 =
    // 422, just inside the column of its C.
    const int width = (int) std::ceil (getOctaveLabelFont().getStringWidthFloat (noteNumberToName (octave * 12))) + 4;
    return { octave * 12 * barWidth + 2, area.getBottom() - 15, width, 13 };
}

int PitchTrackingComponent::noteAtX (int x) const noexcept
{
    // In floating point: the column's share of the width, times the notes.
    const double position = (double) (x - area.getX()) / (double) area.getWidth();
    // For x = 60 this gives 60 / 896 * 128 = 8.57, so note 8. The clamp turns the right edge,
    // which works out as 128, into 127, and keeps positions outside the graph within the table.
    return juce::jlimit (0, numNotes - 1, (int) std::floor (position * numNotes));
}

void PitchTrackingComponent::drawSegment (juce::Point<int> from, juce::Point<int> to)
{
    // Sorts the ends from left to right so that the loop can count up. With equal x, a is the end
    // point, so a vertical drag takes the newest height.
    const auto a = from.x < to.x ? from : to;
    const auto b = from.x < to.x ? to : from;
    const double slope = b.x != a.x ? (double) (b.y - a.y) / (double) (b.x - a.x) : 0.0;

    int lastNote = -1;

    for (int x = a.x; x <= b.x; ++x)
    {
        // Points outside the graph are skipped, not clamped, so a line that starts outside keeps
        // its slope where it enters.
        if (x < area.getX() || x > area.getRight())
            continue;

        const int note = noteAtX (x);

        // A note gets its value from the first pixel of the segment in its column; the remaining
        // pixels of that column are passed over.
        if (note == lastNote)
            continue;

        lastNote = note;
        // y runs downwards, so the value is 1 minus its share of the height. From (0, 200) to (70,
        // 130) the slope is -1; at x = 7, note 1, y is 193 and the value 0.035. Heights above or
        // below the graph clamp to 1 or 0.
        const double y = (double) (x - a.x) * slope + (double) (a.y - area.getY());
        const float value = juce::jlimit (0.0f, 1.0f, (float) (1.0 - y / (double) area.getHeight()));
        values[(size_t) note] = value;

        if (matrix != nullptr)
            matrix->setPitchScale (note, true, value);
    }
}

//==============================================================================
void PitchTrackingComponent::trackMouse (const juce::MouseEvent& e)
{
    mouse = e.getPosition();
    repaint();
}

void PitchTrackingComponent::mouseEnter (const juce::MouseEvent& e) { trackMouse (e); }
void PitchTrackingComponent::mouseExit (const juce::MouseEvent& e)  { trackMouse (e); }
void PitchTrackingComponent::mouseMove (const juce::MouseEvent& e)  { trackMouse (e); }
void PitchTrackingComponent::mouseUp (const juce::MouseEvent& e)    { trackMouse (e); }

void PitchTrackingComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    // Sets the clicked note at once, so a click without a drag has an effect too.
    drawSegment (position, position);
    mouse = position;

    // Uses the anchor of the previous right click, so this must come before the anchor and the
    // mode are replaced.
    if (lineMode)
        drawSegment (anchor, position);

    // The mode outlasts the release of the button: the next right click moves the anchor on, and a
    // click without the right button ends the chain.
    lineMode = e.mods.isRightButtonDown();
    anchor = lineMode ? position : anchor;
    repaint();
}

void PitchTrackingComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();

    // Joining the last position to the new one leaves no gaps when the mouse moves faster than one
    // column per event.
    if (! lineMode)
        drawSegment (mouse, position);

    mouse = position;
    repaint();
}

//==============================================================================
void PitchTrackingComponent::paint (juce::Graphics& g)
{
    const int h = area.getHeight();
    g.drawImageAt (background, 0, 0);

    for (int n = 0; n < numNotes; ++n)
    {
        // A value of 0.25 puts the top at y = 150 and fills the 50 pixels below it.
        const int y = (int) ((1.0f - values[(size_t) n]) * (float) h);
        g.setColour (barColour);
        g.drawHorizontalLine (y, (float) (barWidth * n), (float) (barWidth * n + barWidth));
        g.setColour (juce::Colour (0x80FF8400));
        g.fillRect (barWidth * n, y, barWidth, h - y);
    }

    // The octaves' names over the bars, each on a dark plate so that it reads on any bar.
    g.setFont (getOctaveLabelFont());
    for (int octave = 0; octave * 12 < numNotes; ++octave)
    {
        const auto plate = getOctaveLabelArea (octave);
        g.setColour (octaveLabelPlate);
        g.fillRoundedRectangle (plate.toFloat(), 2.0f);
        g.setColour (octaveLabelText);
        g.drawText (noteNumberToName (octave * 12), plate, juce::Justification::centred, false);
    }

    // The starting position of -1, -1 and positions outside the graph fail this test, so no
    // crosshair is drawn then.
    if (area.contains (mouse))
    {
        g.setColour (juce::Colour (0x40FF8400));
        g.drawHorizontalLine (mouse.y, 0.0f, (float) area.getWidth());
        g.drawVerticalLine (mouse.x, 0.0f, (float) h);

        auto box = juce::Rectangle<int> (mouse.x + 10, mouse.y + 10, 75, 20);
        // Past the middle the box flips to the other side of the mouse, which keeps it inside the
        // graph: 85 is its width of 75 plus the gap of 10, and 30 below is its height of 20 plus
        // the same gap.
        if (mouse.x > area.getWidth() / 2)
            box.setX (mouse.x - 85);
        if (mouse.y > h / 2)
            box.setY (mouse.y - 30);

        DefaultLookAndFeel::drawRoundedBox (g, box, juce::Colour (0x80F5F53B), juce::Colour (0xA0000000), 5.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        g.setFont (EmbeddedFonts::makeFont (13.0f));
        // Shows the height of the mouse, not the note's stored value: y = 50 of 200 reads as 75.
        const int percent = 100 - (int) ((double) mouse.y / (double) h * 100.0);
        g.drawText (noteNumberToName (noteAtX (mouse.x)) + " : " + juce::String (percent),
                    box.getX() + 5, box.getY(), 65, 20, juce::Justification::centred, false);
    }

    // A preview of the pending line; the table is not changed until the next click.
    if (lineMode)
    {
        g.setColour (juce::Colours::red.withAlpha (0.75f));
        g.drawLine (anchor.toFloat().x, anchor.toFloat().y, (float) mouse.x, (float) mouse.y, 2.5f);
        for (auto point : { anchor, mouse })
            g.drawEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (point.toFloat()), 3.0f);
    }
}
