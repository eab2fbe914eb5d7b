#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

#include "framework/notes/NoteFilterOutput.h"

/** One layer's gate for incoming notes: MIDI channel, key range and transpose.

    Remembers, per incoming note, the note it sent on, so that a note off always
    reaches the note that was started whatever the settings did in between.

    Lock order: the output (the layer's arpeggiator) has its own lock, which the
    audio thread holds around note handling. This filter's lock is therefore only
    ever taken inside the output's lock, never around it: note offs produced by a
    channel change or by disabling are sent after this filter's lock is released. */
class IncomingNoteFilter
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void filteredNoteOn (IncomingNoteFilter* filter, int incomingNote, int mappedNote, float velocity) = 0;
        virtual void filteredNoteOff (IncomingNoteFilter* filter, int incomingNote, int mappedNote, float velocity) = 0;
    };

    IncomingNoteFilter() = default;
    ~IncomingNoteFilter() = default;

    void setOutput (NoteFilterOutput* newOutput);

    /** Switching off releases every held note (note offs with velocity 0.5). */
    void setEnabled (bool shouldBeEnabled);

    /** 0 = any channel, 1..16; a change releases every held note first. */
    void setMidiChannel (int channel);

    /** True when the filter listens to this channel (1..16). Takes no lock. */
    bool acceptsChannel (int channel) const noexcept;

    void setTranspose (int semitones);
    void setLowKey (int note);
    void setHighKey (int note);

    /** Readable from any thread without the lock. */
    bool hasHeldNotes() const noexcept { return heldCount.load() > 0; }

    void handleNoteOn (const juce::MidiMessage& message);
    void handleNoteOff (const juce::MidiMessage& message);

    /** Sends a note off (velocity 0.5) for every held note, ascending by incoming
        note, then forgets them. Listeners are not told. */
    void releaseAllNotes();

    /** Forgets every held note silently: no note off, no listener. */
    void reset();
    void resetAll() { reset(); }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Read-outs for the editor and the tests (each under the lock).
    bool isEnabled() const;
    int getMidiChannel() const noexcept { return midiChannel.load(); }
    int getTranspose() const;
    int getLowKey() const;
    int getHighKey() const;

private:
    static constexpr int numNotes = 128;

    /** The mapped notes that a release must switch off, ascending by incoming note. */
    struct PendingNoteOffs
    {
        int notes[numNotes];
        int count = 0;
    };

    // Takes the held notes out of the filter; the caller holds the lock.
    void takeHeldNotes (PendingNoteOffs& pending);
    void clearHeldNotes() noexcept;
    static void sendNoteOffs (NoteFilterOutput* target, const PendingNoteOffs& pending);

    NoteFilterOutput* output = nullptr;
    bool enabled = true;
    std::atomic<int> midiChannel { 0 };
    int transpose = 0;
    int lowKey = 0;
    int highKey = 0;
    std::atomic<int> heldCount { 0 };
    std::uint8_t held[numNotes] {};
    int mappedNote[numNotes] {};
    juce::CriticalSection lock;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (IncomingNoteFilter)
};
