/*
 * Shows a note number as four frames: a fixed "P.", the note's letter, a sharp or a dash, and the
 * octave. Loading reads the value range, builds and places the four digits, then fills them in.
 * After that a parameter change goes through the clamping setter, which refreshes the frames only
 * when the value moved. The digit strips share one frame numbering, blank first, then 0 to 9, then
 * each strip's own symbols, and the frame choice and the plain-look text both depend on it.
 */
#include "gui/skin/PatternNumberDisplay.h"

#include "gui/skin/NoteDisplay.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinGeometry.h"
#include "gui/skin/SkinXml.h"

namespace
{
    constexpr int firstDigitFrame = 1, letterFrame = 11;

    // Frame 0 and the frames past the ten digits give empty text; frame 1 gives "0" and frame 10
    // gives "9".
    juce::String digitText (int frame)
    {
        return frame >= firstDigitFrame && frame < firstDigitFrame + 10 ? juce::String (frame - firstDigitFrame) : juce::String();
    }
}

//==============================================================================
PatternNumberDisplay::PatternNumberDisplayDigit::PatternNumberDisplayDigit (int numFrames) : fixedFrames (numFrames)
{
    framesNum = numFrames;
    // Clicks on a digit fall through to the display behind it.
    setInterceptsMouseClicks (false, false);
}

void PatternNumberDisplay::PatternNumberDisplayDigit::setStrip (const juce::Image& strip)
{
    // With fewer rows than frames a frame would be less than one pixel high. A refused strip
    // changes nothing, so a new digit keeps its plain look.
    if (strip.isValid() && strip.getHeight() >= fixedFrames)
        setFrameImage (strip, fixedFrames);
}

juce::String PatternNumberDisplay::PatternNumberDisplayDigit::getFrameText (int frame) const
{
    return digitText (frame);
}

void PatternNumberDisplay::PatternNumberDisplayDigit::paintPlainLook (juce::Graphics& g)
{
    g.fillAll (juce::Colour::greyLevel (0.9f));
    g.setColour (juce::Colours::black);
    g.drawRect (getLocalBounds(), 1);
    // The font follows the cell's height, and the text comes from the virtual getFrameText, so
    // each digit type draws its own symbols here.
    g.setFont (juce::Font ((float) getHeight() * 0.7f));
    g.drawText (getFrameText (getFrame()), getLocalBounds(), juce::Justification::centred, false);
}

juce::String PatternNumberDisplay::PatternNumberDisplayFirstDigit::getFrameText (int frame) const
{
    return frame == 11 ? "P." : digitText (frame);
}

juce::String PatternNumberDisplay::PatternNumberDisplaySecondDigit::getFrameText (int frame) const
{
    // Frames 11 to 17 index the letters: frame 16 gives index 5, "A".
    if (frame >= letterFrame && frame < letterFrame + 7)
        return juce::String::charToString ("CDEFGAB"[frame - letterFrame]);

    return frame == 18 ? "-" : digitText (frame);
}

juce::String PatternNumberDisplay::PatternNumberDisplayThirdDigit::getFrameText (int frame) const
{
    return frame == 11 ? "#" : frame == 12 ? "-" : digitText (frame);
}

//==============================================================================
PatternNumberDisplay::PatternNumberDisplay (const juce::String& componentName) : juce::Component (componentName)
{
    setSize (100, 40);
}

void PatternNumberDisplay::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    GUIController::loadFromXml (element, skin);

    // Another tag leaves the digits unbuilt, which updateDigits tolerates.
    if (! element.getTagName().equalsIgnoreCase ("PatternNumberDisplay"))
        return;

    constexpr int limit = 1 << 20;
    auto readRange = [&] (const char* minName, const char* maxName, int minDefault, int maxDefault, int& minimum, int& maximum)
    {
        minimum = SkinXml::getInt (element, minName, minDefault, -limit, limit);
        // A maximum below its minimum is raised to it, so 20 and 10 become 20 to 20 and the range
        // is never inverted.
        maximum = juce::jmax (minimum, SkinXml::getInt (element, maxName, maxDefault, -limit, limit));
    };

    readRange ("notePatternMin", "notePatternMax", 0, 127, notePatternMin, notePatternMax);
    readRange ("numericPatternMin", "numericPatternMax", 1, 16, numericPatternMin, numericPatternMax);
    readRange ("bankAndSlotPatternMin", "bankAndSlotPatternMax", 1, 96, bankAndSlotPatternMin, bankAndSlotPatternMax);
    slotMax = SkinXml::getInt (element, "slotMax", 12, 4, 16);

    // Notes outside MIDI's range have no letter and octave to show.
    notePatternMin = juce::jlimit (0, 127, notePatternMin);
    // The lower bound is the minimum just clamped, so 130 to 200 becomes 127 to 127.
    notePatternMax = juce::jlimit (notePatternMin, 127, notePatternMax);

    const auto position = SkinGeometry::readPosition (element, {});
    const auto size = SkinGeometry::readSize (element, { 100, 40 });
    const int width = size.getWidth(), height = size.getHeight();

    // A reload starts from new digits. Their order must match stripNames below and the frames
    // array in updateDigits.
    digits.clear();
    digits.add (new PatternNumberDisplayFirstDigit());
    digits.add (new PatternNumberDisplaySecondDigit());
    digits.add (new PatternNumberDisplayThirdDigit());
    digits.add (new PatternNumberDisplayFourthDigit());

    // Without "gfx" the digits draw their plain look.
    const auto* gfx = SkinXml::getChild (element, "gfx");
    const char* stripNames[] = { "firstDigit", "secondDigit", "thirdDigit", "fourthDigit" };
    int x = 0;

    for (int i = 0; i < digits.size(); ++i)
    {
        auto* digit = digits.getUnchecked (i);

        if (gfx != nullptr)
            digit->setStrip (skin.getImage (SkinXml::getString (*gfx, stripNames[i])));

        // A strip dictates its digit's size; a plain digit takes a quarter of the width, 25 of
        // 100. Adding up the real widths keeps mixed digits side by side.
        if (digit->hasFrameImage())
            digit->setBounds (x, 0, digit->getFrameWidth(), digit->getFrameHeight());
        else
            digit->setBounds (x, 0, width / 4, height);

        addAndMakeVisible (digit);
        x += digit->getWidth();
    }

    setBounds (size.withPosition (position));
    // The range may have changed, and the new digits need their frames even if the value did not,
    // so this bypasses setValue's check for a change.
    value = juce::jlimit (notePatternMin, notePatternMax, value);
    updateDigits();
}

void PatternNumberDisplay::updateFromParameter (Parameter* changed)
{
    if (changed != nullptr)
        setValue (changed->getIntValue());
}

void PatternNumberDisplay::setValue (int newValue)
{
    newValue = juce::jlimit (notePatternMin, notePatternMax, newValue);

    if (newValue != value)
    {
        value = newValue;
        updateDigits();
    }
}

void PatternNumberDisplay::updateDigits()
{
    // Enablement or the value can change before the digits have been built.
    if (digits.size() != 4)
        return;

    // Value 61 gives octave 5, shown by frame 6; 120 to 127 give octave 10.
    const int octave = value / 12;
    // Octave 10 does not fit the one-digit octave: it shows blank rather than a wrong digit.
    const int frames[4] = { 11,
                            letterFrame + NoteDisplay::whiteKeyIndex (value),
                            NoteDisplay::isBlackKey (value) ? 11 : 12,
                            octave < 10 ? octave + 1 : 0 };

    // Frame 0 blanks every digit while disabled; the value is kept, so enabling brings the same
    // frames back.
    for (int i = 0; i < 4; ++i)
        digits.getUnchecked (i)->setFrame (isEnabled() ? frames[i] : 0);
}
