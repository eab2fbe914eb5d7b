#pragma once

#include "gui/KeyboardPollingHold.h"
#include "gui/skin/GUIController.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <memory>

class Skin;

/** What a skin host offers when it has a keyboard to play: the plug-in's
    keyboard state, merged into every audio block. An editor's SkinHost
    implements it too. */
class SkinKeyboardHost
{
public:
    virtual ~SkinKeyboardHost() = default;
    virtual juce::MidiKeyboardState& getKeyboardState() = 0;
};

namespace detail
{
    /** Holds a keyboard state of the widget's own, made before the keyboard
        component that refers to it, for skin hosts that have none. */
    struct OwnKeyboardState
    {
        std::unique_ptr<juce::MidiKeyboardState> ownState;
    };
}

/**
    The skin's playable keyboard. Each key may have its own strip, placed
    anywhere inside the keyboard, holding a frame for every combination of its
    own pressed state and those of L keys below and R keys above it, so that
    overlapping pictures (shadows, bevels) always match:
    2 x 2^(L + R) frames, the key's down frames in the second half; within a
    half, bit 0 is note - L up to bit L - 1 for note - 1, then bit L for
    note + 1 up to bit L + R - 1 for note + R. Keys without a usable strip are
    drawn by the framework.

    A key's picture follows the keyboard state, polled on the framework's
    timer: the audio thread only raises an atomic flag.
*/
class ImageMidiKeyboard : private detail::OwnKeyboardState,
                          public GUIController,
                          public juce::MidiKeyboardComponent
{
public:
    /** Neighbour counts beyond this are clamped, which bounds a strip to 2^13 frames. */
    static constexpr int maxNeighbours = 6;

    /** Over the given state (not owned), or over one of its own when null. */
    explicit ImageMidiKeyboard (const juce::String& componentName = {}, juce::MidiKeyboardState* externalState = nullptr);
    ~ImageMidiKeyboard() override;

    /** The skin factory's maker: over the host's keyboard state when the host has one. */
    static std::unique_ptr<juce::Component> createForSkin (const juce::String& componentName, Skin& skin);

    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;

    /** (width - 1) divided by the number of white keys of the range. */
    void recalculateKeyWidth();

    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }

    bool hasKeyImage (int note) const noexcept;
    int getKeyFrame (int note) const noexcept;
    bool isKeyPressed (int note) const noexcept;
    /** The key's picture area inside the keyboard (empty without a strip). */
    juce::Rectangle<int> getKeyImageArea (int note) const noexcept;

    void timerCallback() override;
    /** Where a key drawn by the framework shows its note name (every C, named as the note
        names of the whole GUI are), under the C and the D beside it; empty for other keys,
        keys with a picture and keyboards that are not horizontal. */
    juce::Rectangle<float> getNoteLabelArea (int note) const;
    /** The names' font: as tall as the keys allow while the widest name fits its area. */
    juce::Font getNoteLabelFont() const;

    /** False while the keyboard is hidden or an editor's tick polls it. */
    bool isPollingOnItsOwn() { return pollingHold.isPolling(); }

protected:
    juce::Range<float> getKeyPosition (int midiNoteNumber, float keyWidth) const override;
    void drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                        bool isDown, bool isOver, juce::Colour noteFillColour) override;
    juce::String getWhiteNoteText (int midiNoteNumber) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool mouseDownOnKey (int midiNoteNumber, const juce::MouseEvent& e) override;
    bool mouseDraggedToKey (int midiNoteNumber, const juce::MouseEvent& e) override;

private:
    struct Key
    {
        int note = 0;
        bool pressed = false;
        int framesNum = 0, frameWidth = 0, frameHeight = 0;
        int left = 0, right = 0;
        int pressedOffset = 0;
        int frame = 0;
        juce::Image strip;
        int x = 0, y = 0;
    };

    /** Told of notes on any thread (the audio thread included): only raises the flag. */
    struct StateWatcher : juce::MidiKeyboardState::Listener
    {
        explicit StateWatcher (std::atomic<bool>& f) : flag (f) {}
        void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override  { flag.store (true, std::memory_order_release); }
        void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override { flag.store (true, std::memory_order_release); }
        std::atomic<bool>& flag;
    };

    void fitBlackKeyBandToPictures();
    void readKeys (const juce::XmlElement& keysElement, Skin& skin, juce::Point<int> keyboardPosition);
    void pressKey (int note);
    /** After note n changed: the frame of every key whose picture depends on n. */
    void updateFramesAround (int changedNote);
    void computeKeyFrame (Key& key, int changedNote);
    void drawKeyImage (juce::Graphics& g, const Key& key) const;

    juce::MidiKeyboardState& keyboardState;
    std::array<Key, 128> keys;
    std::atomic<bool> stateMayHaveChanged { true };
    StateWatcher watcher { stateMayHaveChanged };
    KeyboardPollingHold pollingHold { *this };

    JUCE_DECLARE_NON_COPYABLE (ImageMidiKeyboard)
};
