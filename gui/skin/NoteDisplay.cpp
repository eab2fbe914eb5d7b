/*
 * Shows a MIDI note as three parts side by side and lets the user change it by dragging. The
 * parameter's value comes in through updateFromParameter, which only redraws, while a drag goes
 * out through setNote between beginGesture and endGesture. Painting derives what it shows from the
 * note, the dash mode, the enabled state and the blink phase: a part with a usable strip gets a
 * frame number, any other a white box with text.
 */
#include "gui/skin/NoteDisplay.h"

#include "gui/skin/Skin.h"
#include "gui/skin/SkinGeometry.h"
#include "gui/skin/SkinXml.h"

NoteDisplay::NoteDisplay (const juce::String& componentName) : juce::Component (componentName) {}

int NoteDisplay::whiteKeyIndex (int noteNumber) noexcept
{
    static constexpr int indices[12] = { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
    // The second modulo brings negative notes into the table: -1 % 12 is -1 in C++, which becomes
    // 11 and so index 6, a B. A black key shares the index of the white key below it, 61 giving 0
    // like 60.
    return indices[((noteNumber % 12) + 12) % 12];
}

bool NoteDisplay::isBlackKey (int noteNumber) noexcept
{
    const int pitchClass = ((noteNumber % 12) + 12) % 12;
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

void NoteDisplay::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    GUIController::loadFromXml (element, skin);

    if (! element.getTagName().equalsIgnoreCase ("NoteDisplay"))
        return;

    // The three parts share "size" equally.
    const auto size = SkinGeometry::readSize (element, { 30, 16 });
    const int partWidth = size.getWidth() / 3, partHeight = size.getHeight();

    const auto* gfx = SkinXml::getChild (element, "gfx");
    const char* partTags[] = { "notes", "tones", "octaves" };
    int x = 0, totalHeight = 0;

    for (int i = 0; i < 3; ++i)
    {
        auto& part = parts[i];
        part.strip = {};
        part.area = { x, 0, partWidth, partHeight };

        if (gfx != nullptr)
        {
            if (auto* partElement = SkinXml::getChild (*gfx, partTags[i]))
            {
                const auto image = skin.getImage (SkinXml::getString (*partElement, "resource"));

                // A strip with fewer pixel rows than frames cannot be cut up: the plain look stands in.
                if (image.isValid() && image.getHeight() >= part.numFrames)
                {
                    part.strip = image;
                    // A strip overrides the equal share with its own size, 90 rows of 9 frames
                    // giving 10, and the parts after it move along because x adds up the actual
                    // widths.
                    part.area.setSize (image.getWidth(), image.getHeight() / part.numFrames);
                }
            }
        }

        x += part.area.getWidth();
        totalHeight += part.area.getHeight();
    }

    setBounds (juce::Rectangle<int> (x, totalHeight).withPosition (SkinGeometry::readPosition (element, getPosition())));
    repaint();
}

void NoteDisplay::updateFromParameter (Parameter* changed)
{
    if (changed == nullptr)
        return;

    const int newNote = juce::jlimit (0, 127, changed->getIntValue());

    if (newNote != note)
    {
        note = newNote;
        repaint();
    }
}

void NoteDisplay::setNote (int newNote, bool notify)
{
    newNote = juce::jlimit (0, 127, newNote);

    // Without a change nothing is sent, so mouse moves within one drag step do not set the
    // parameter again.
    if (newNote == note)
        return;

    // Stored before the parameter is set, so that an update coming back with the same note finds
    // nothing to do.
    note = newNote;

    if (notify)
        setIntValueFromUser (note);

    repaint();
}

void NoteDisplay::setBlinking (bool shouldBlink)
{
    dashMode = shouldBlink;
    BlinkingComponent::setBlinking (shouldBlink, blinkIntervalMs);
    repaint();
}

int NoteDisplay::getPartFrame (int part) const
{
    // Dark wins over the dashes, and the dashes over the note. Note 61 gives frames 1, 1 and 6 (C,
    // sharp, octave 5); the highest note, 127, gives octave frame 11, just below the dash at 12.
    if (! isEnabled() || (isBlinking() && isBlinkPhaseDark()))
        return 0;

    if (dashMode)
        return parts[part].dashFrame;

    switch (part)
    {
        case notesPart:  return whiteKeyIndex (note) + 1;
        case tonesPart:  return isBlackKey (note) ? 1 : 2;
        default:         return note / 12 + 1;
    }
}

juce::String NoteDisplay::getPartText (int part) const
{
    if (dashMode)
        return "-";

    switch (part)
    {
        case notesPart:  return juce::String::charToString ("CDEFGAB"[whiteKeyIndex (note)]);
        case tonesPart:  return isBlackKey (note) ? "#" : "-";
        default:         return juce::String (note / 12);
    }
}

void NoteDisplay::paint (juce::Graphics& g)
{
    const bool lit = isEnabled() && ! (isBlinking() && isBlinkPhaseDark());

    for (int i = 0; i < 3; ++i)
    {
        const auto& part = parts[i];
        const auto& area = part.area;

        if (part.strip.isValid())
        {
            const int frame = getPartFrame (i);
            g.drawImage (part.strip, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                         0, frame * area.getHeight(), area.getWidth(), area.getHeight());
            continue;
        }

        g.setColour (juce::Colours::white);
        g.fillRect (area);

        if (lit)
        {
            g.setColour (juce::Colours::black);
            g.setFont (juce::Font ((float) area.getHeight() * 0.8f));
            g.drawText (getPartText (i), area, juce::Justification::centred, false);
        }
    }
}

void NoteDisplay::mouseDown (const juce::MouseEvent&)
{
    beginGesture();
    dragging = true;
    noteAtPress = note;
}

void NoteDisplay::mouseDrag (const juce::MouseEvent& e)
{
    // Counted from the note at the press, not from the last move, so rounding does not add up.
    // Dragging up 45 pixels is a distance of -45, which divides to -2 and raises the note by 2.
    if (dragging)
        setNote (noteAtPress - e.getDistanceFromDragStartY() / pixelsPerStep, true);
}

void NoteDisplay::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    endGesture();
    dragging = false;
}
