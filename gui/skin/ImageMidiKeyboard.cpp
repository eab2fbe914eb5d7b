/*
 * Draws a playable MIDI keyboard whose keys can each show a frame of their own picture strip, and
 * leaves the other keys to JUCE. Loading fills one record per listed key, then sizes the keyboard
 * and fits the key width and black key band to it. A mouse press marks its key down at once; other
 * note changes raise an atomic flag, on which the timer compares the records with the keyboard
 * state. Both routes end in computeKeyFrame, which picks a frame from the key and its neighbours
 * and repaints that key's area if the frame changed.
 */
#include "gui/skin/ImageMidiKeyboard.h"

#include "framework/notes/NoteNames.h"
#include "gui/EmbeddedFonts.h"

#include "gui/skin/NoteDisplay.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinGeometry.h"
#include "gui/skin/SkinHost.h"
#include "gui/skin/SkinXml.h"

// The own state sits in the first base class because bases are built in order of declaration:
// MidiKeyboardComponent needs the reference in its constructor, when a member would not exist yet.
// A state passed in must outlive the widget, whose destructor still uses it.
ImageMidiKeyboard::ImageMidiKeyboard (const juce::String& componentName, juce::MidiKeyboardState* externalState)
    : detail::OwnKeyboardState { externalState == nullptr ? std::make_unique<juce::MidiKeyboardState>() : nullptr },
      juce::MidiKeyboardComponent (externalState != nullptr ? *externalState : *ownState, horizontalKeyboard),
      keyboardState (externalState != nullptr ? *externalState : *ownState)
{
    setName (componentName);
    clearKeyMappings();
    // Key pictures sit where the skin puts them: the keyboard never scrolls under them.
    setScrollButtonsVisible (false);

    for (int note = 0; note < 128; ++note)
        keys[(size_t) note].note = note;

    keyboardState.addListener (&watcher);
}

ImageMidiKeyboard::~ImageMidiKeyboard()
{
    // An external state can live on after the widget, and would otherwise keep calling a watcher
    // that is gone.
    keyboardState.removeListener (&watcher);
}

std::unique_ptr<juce::Component> ImageMidiKeyboard::createForSkin (const juce::String& componentName, Skin& skin)
{
    auto* keyboardHost = dynamic_cast<SkinKeyboardHost*> (&skin.getHost());
    return std::make_unique<ImageMidiKeyboard> (componentName, keyboardHost != nullptr ? &keyboardHost->getKeyboardState() : nullptr);
}

void ImageMidiKeyboard::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    GUIController::loadFromXml (element, skin);

    if (! element.getTagName().equalsIgnoreCase ("MidiKeyboard"))
        return;

    const auto size = SkinGeometry::readSize (element, {});
    const auto position = SkinGeometry::readPosition (element, {});

    if (SkinXml::hasAttribute (element, "firstKey") && SkinXml::hasAttribute (element, "lastKey"))
    {
        const int firstKey = SkinXml::getInt (element, "firstKey", 0, 0, 127);
        const int lastKey = SkinXml::getInt (element, "lastKey", 127, firstKey, 127);
        // Must come before readKeys, which numbers its keys from the start of the range.
        setAvailableRange (firstKey, lastKey);
    }

    if (auto* keysElement = SkinXml::getChild (element, "Keys"))
        readKeys (*keysElement, skin, position);

    // Bounds come first: the key width is derived from the width and the black key band from the
    // height.
    setBounds (size.withPosition (position));
    recalculateKeyWidth();
    fitBlackKeyBandToPictures();

    // New key records start up: the next tick brings them in line with the state.
    stateMayHaveChanged.store (true);
    repaint();
}

void ImageMidiKeyboard::readKeys (const juce::XmlElement& keysElement, Skin& skin, juce::Point<int> keyboardPosition)
{
    // Key elements are matched to notes by order alone: the first is the lowest note of the range
    // and each further one the next semitone, so with firstKey 36 the third is note 38. An element
    // without a usable strip still takes its note, or the keys after it would shift.
    int note = getRangeStart();

    SkinXml::forEachChild (keysElement, "Key", [&] (const juce::XmlElement& keyElement)
    {
        if (note > 127)
            return;

        auto& key = keys[(size_t) note++];
        // Starting from an empty record drops an earlier skin's strip and the pressed state; note
        // has already moved on, hence the minus one below.
        key = Key();
        key.note = note - 1;
        key.left = SkinXml::getInt (keyElement, "left", 0, 0, maxNeighbours);
        key.right = SkinXml::getInt (keyElement, "right", 0, 0, maxNeighbours);
        // One frame per combination of the key and its neighbours: left 1 and right 2 give 2 << 3
        // = 16 frames, with the key's own down frames starting at 8.
        key.framesNum = 2 << (key.left + key.right);
        key.pressedOffset = key.framesNum / 2;

        juce::Image strip;
        int stripFrames = key.framesNum;

        if (auto* gfx = SkinXml::getChild (keyElement, "gfx"))
        {
            strip = skin.getImage (SkinXml::getString (*gfx, "resource"));
            // This count only derives a default frame height, 320 rows with framesNum 8 giving 40;
            // the usability test below goes by the count computed from the neighbours.
            stripFrames = SkinXml::getInt (*gfx, "framesNum", key.framesNum, 1, 1 << 16);
        }

        const auto frame = SkinGeometry::readSize (keyElement, strip.isValid() ? juce::Rectangle<int> (strip.getWidth(), strip.getHeight() / stripFrames)
                                                                              : juce::Rectangle<int>());
        key.frameWidth = frame.getWidth();
        key.frameHeight = frame.getHeight();

        // In the skin's coordinates: measured from the keyboard's own corner here.
        const auto keyPosition = SkinGeometry::readPosition (keyElement, keyboardPosition) - keyboardPosition;
        key.x = keyPosition.x;
        key.y = keyPosition.y;

        // The strip must hold every frame the neighbours' states can ask for;
        // anything shorter leaves the key to the framework's drawing.
        const bool usable = strip.isValid() && key.frameWidth > 0 && key.frameHeight > 0
                         && strip.getWidth() >= key.frameWidth
                         && (juce::int64) strip.getHeight() >= (juce::int64) key.framesNum * key.frameHeight;

        if (usable)
            key.strip = strip;
    });
}

void ImageMidiKeyboard::recalculateKeyWidth()
{
    // Seven white keys per octave between the ends, corrected by where each end lies in its
    // octave: 36 to 96 gives 5 * 7 + 1 - 0 + 0 = 36, so a width of 361 makes keys 10 pixels wide.
    // The jmax calls keep the result positive before the keyboard has a size.
    const int first = getRangeStart(), last = getRangeEnd();
    const int whiteKeys = (last / 12 - first / 12) * 7 + 1 - NoteDisplay::whiteKeyIndex (first) + NoteDisplay::whiteKeyIndex (last);
    const float newWidth = (float) juce::jmax (1, getWidth() - 1) / (float) juce::jmax (1, whiteKeys);

    if (newWidth != getKeyWidth())
        setKeyWidth (newWidth);
}

void ImageMidiKeyboard::fitBlackKeyBandToPictures()
{
    // The framework looks for black keys only in a band at the top: with
    // pictures, that band reaches as low as the lowest black key's picture.
    int bottom = 0;

    for (const auto& key : keys)
        if (key.strip.isValid() && juce::MidiMessage::isMidiNoteBlack (key.note))
            bottom = juce::jmax (bottom, key.y + key.frameHeight);

    if (bottom > 0 && getHeight() > 0)
        setBlackNoteLengthProportion (juce::jlimit (0.0f, 1.0f, (float) bottom / (float) getHeight()));
}

// The one test that decides between picture and framework drawing, for layout, painting and labels
// alike; notes outside 0 to 127 are rejected before the array is indexed.
bool ImageMidiKeyboard::hasKeyImage (int note) const noexcept
{
    return note >= 0 && note < 128 && keys[(size_t) note].strip.isValid();
}

int ImageMidiKeyboard::getKeyFrame (int note) const noexcept
{
    return note >= 0 && note < 128 ? keys[(size_t) note].frame : 0;
}

bool ImageMidiKeyboard::isKeyPressed (int note) const noexcept
{
    return note >= 0 && note < 128 && keys[(size_t) note].pressed;
}

juce::Rectangle<int> ImageMidiKeyboard::getKeyImageArea (int note) const noexcept
{
    if (! hasKeyImage (note))
        return {};

    const auto& key = keys[(size_t) note];
    return { key.x, key.y, key.frameWidth, key.frameHeight };
}

juce::Range<float> ImageMidiKeyboard::getKeyPosition (int midiNoteNumber, float keyWidth) const
{
    if (! hasKeyImage (midiNoteNumber))
        return juce::MidiKeyboardComponent::getKeyPosition (midiNoteNumber, keyWidth);

    // The framework measures every key from the first key of the range: an
    // own picture's x is already measured from the keyboard's left edge.
    const int first = getRangeStart();
    // JUCE subtracts the first key's start from what this returns. When that key has no picture,
    // its start is added here so that the subtraction leaves key.x.
    const float origin = hasKeyImage (first) ? 0.0f : juce::MidiKeyboardComponent::getKeyPosition (first, keyWidth).getStart();
    const auto& key = keys[(size_t) midiNoteNumber];
    return { origin + (float) key.x, origin + (float) (key.x + key.frameWidth) };
}

void ImageMidiKeyboard::drawKeyImage (juce::Graphics& g, const Key& key) const
{
    const int frame = juce::jlimit (0, key.framesNum - 1, key.frame);
    // The framework's drawing leaves a translucent colour behind, which images would take on.
    g.setOpacity (1.0f);
    g.drawImage (key.strip, key.x, key.y, key.frameWidth, key.frameHeight,
                 0, frame * key.frameHeight, key.frameWidth, key.frameHeight);
}

// A picture ignores isDown, isOver and the colours: its frame already holds the key's state, and
// hovering does not show on it.
void ImageMidiKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area,
                                       bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    if (hasKeyImage (note))
        drawKeyImage (g, keys[(size_t) note]);
    else
        juce::MidiKeyboardComponent::drawWhiteNote (note, g, area, isDown, isOver, lineColour, textColour);
}

void ImageMidiKeyboard::drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area,
                                       bool isDown, bool isOver, juce::Colour noteFillColour)
{
    if (hasKeyImage (note))
        drawKeyImage (g, keys[(size_t) note]);
    else
        juce::MidiKeyboardComponent::drawBlackNote (note, g, area, isDown, isOver, noteFillColour);
}

juce::String ImageMidiKeyboard::getWhiteNoteText (int)
{
    // Named in paintOverChildren: a name may reach over the next key, which is drawn after it.
    return {};
}

juce::Rectangle<float> ImageMidiKeyboard::getNoteLabelArea (int note) const
{
    if (note % 12 != 0 || note < getRangeStart() || note > getRangeEnd() || hasKeyImage (note)
        || getOrientation() != horizontalKeyboard)
        return {};

    const auto key = getRectangleForKey (note);
    const float height = getNoteLabelFont().getHeight();
    return juce::Rectangle<float> (key.getX() + 2.0f, key.getBottom() - height - 3.0f, 2.0f * getKeyWidth() - 4.0f, height)
               .getIntersection (getLocalBounds().toFloat());
}

juce::Font ImageMidiKeyboard::getNoteLabelFont() const
{
    // The height starts at nine tenths of the key width, at most 12, and shrinks by half a pixel
    // until the name of note 120 fits. It stops at 6 even if the name is still too wide.
    const float room = 2.0f * getKeyWidth() - 4.0f;
    auto font = EmbeddedFonts::makeFont (juce::jmin (12.0f, getKeyWidth() * 0.9f));
    while (font.getHeight() > 6.0f && font.getStringWidthFloat (noteNumberToName (120)) > room)
        font.setHeight (font.getHeight() - 0.5f);
    return font;
}

void ImageMidiKeyboard::paintOverChildren (juce::Graphics& g)
{
    g.setColour (findColour (textLabelColourId));
    g.setFont (getNoteLabelFont());
    for (int note = getRangeStart(); note <= getRangeEnd(); ++note)
        if (const auto area = getNoteLabelArea (note); ! area.isEmpty())
            g.drawText (noteNumberToName (note), area, juce::Justification::centredLeft, false);
}

// Returning true lets JUCE go on to play the note; the picture goes down here already instead of
// at the next tick.
bool ImageMidiKeyboard::mouseDownOnKey (int note, const juce::MouseEvent&)
{
    pressKey (note);
    return true;
}

bool ImageMidiKeyboard::mouseDraggedToKey (int note, const juce::MouseEvent&)
{
    pressKey (note);
    return true;
}

void ImageMidiKeyboard::pressKey (int note)
{
    if (note < 0 || note > 127 || keys[(size_t) note].pressed)
        return;

    keys[(size_t) note].pressed = true;
    updateFramesAround (note);
}

void ImageMidiKeyboard::timerCallback()
{
    // Keys are released only here, so a picture follows the keyboard state, not the mouse.
    if (stateMayHaveChanged.exchange (false, std::memory_order_acq_rel))
    {
        // The flag was cleared before the notes are read: a note that changes during the loop
        // raises it again and is picked up at the next tick. Clearing it afterwards could lose
        // that change.
        const int channels = getMidiChannelsToDisplay();

        for (int note = getRangeStart(); note <= getRangeEnd(); ++note)
        {
            const bool on = keyboardState.isNoteOnForChannels (channels, note);

            if (keys[(size_t) note].pressed != on)
            {
                keys[(size_t) note].pressed = on;
                updateFramesAround (note);
            }
        }
    }

    juce::MidiKeyboardComponent::timerCallback();
}

void ImageMidiKeyboard::updateFramesAround (int changedNote)
{
    for (auto& key : keys)
        if (key.strip.isValid())
            computeKeyFrame (key, changedNote);
}

void ImageMidiKeyboard::computeKeyFrame (Key& key, int changedNote)
{
    if (changedNote < key.note - key.left || changedNote > key.note + key.right)
        return;

    // Neighbours beyond either end of MIDI's range count as up.
    auto isDown = [this] (int n) { return n >= 0 && n < 128 && keys[(size_t) n].pressed; };
    // Bits are pushed from the highest down, the farthest right neighbour first and the farthest
    // left one last. For note 60 with left 2 and right 1, notes 61 and 58 down and 59 up give
    // binary 1, 10, then 101, which is 5; with 60 itself down, the offset of 8 makes it frame 13.
    // The strips are laid out in this order, so both loops must keep it.
    int bits = 0;

    for (int i = key.right; i >= 1; --i)
        bits = bits * 2 + (isDown (key.note + i) ? 1 : 0);

    for (int i = 1; i <= key.left; ++i)
        bits = bits * 2 + (isDown (key.note - i) ? 1 : 0);

    const int frame = bits + (key.pressed ? key.pressedOffset : 0);

    if (frame != key.frame)
    {
        key.frame = frame;
        repaint (key.x, key.y, key.frameWidth, key.frameHeight);
    }
}
