/*
 * Filters incoming notes by channel and key range, transposes them and passes them to one output
 * and to listeners. For each held key it stores the note that was sent, so the note off matches
 * even if settings changed meanwhile. One lock guards the settings and the held keys, and stays
 * held while handleNoteOn and handleNoteOff call out. Disabling, changing the channel and
 * releaseAllNotes instead collect the held notes under the lock and send their note offs after
 * leaving it.
 */
#include "framework/notes/IncomingNoteFilter.h"

void IncomingNoteFilter::setOutput (NoteFilterOutput* newOutput)
{
    const juce::ScopedLock sl (lock);
    output = newOutput;
}

void IncomingNoteFilter::setEnabled (bool shouldBeEnabled)
{
    PendingNoteOffs pending;
    NoteFilterOutput* target = nullptr;
    {
        const juce::ScopedLock sl (lock);
        if (enabled == shouldBeEnabled)
            return;

        enabled = shouldBeEnabled;
        // handleNoteOff ignores messages while disabled, so notes still held must be released now
        // or they would keep sounding.
        if (! enabled)
        {
            takeHeldNotes (pending);
            // Copied under the lock, since setOutput may change the member before the note offs
            // are sent.
            target = output;
        }
    }
    sendNoteOffs (target, pending);
}

void IncomingNoteFilter::setMidiChannel (int channel)
{
    // 0 stands for all channels, as acceptsChannel reads it; 1 to 16 select one.
    channel = juce::jlimit (0, 16, channel);

    PendingNoteOffs pending;
    NoteFilterOutput* target = nullptr;
    {
        const juce::ScopedLock sl (lock);
        if (channel == midiChannel.load())
            return;

        // Releasing and storing in one locked step: no note slips in on the old channel.
        takeHeldNotes (pending);
        target = output;
        midiChannel.store (channel);
    }
    sendNoteOffs (target, pending);
}

bool IncomingNoteFilter::acceptsChannel (int channel) const noexcept
{
    const auto own = midiChannel.load();
    return own == 0 || own == channel;
}

void IncomingNoteFilter::setTranspose (int semitones)
{
    const juce::ScopedLock sl (lock);
    transpose = juce::jlimit (-24, 24, semitones);
}

void IncomingNoteFilter::setLowKey (int note)
{
    const juce::ScopedLock sl (lock);
    // MIDI notes end at 127, so a low key of 128 shuts out the whole keyboard.
    lowKey = juce::jlimit (0, 128, note);
}

void IncomingNoteFilter::setHighKey (int note)
{
    const juce::ScopedLock sl (lock);
    highKey = juce::jlimit (0, 128, note);
}

void IncomingNoteFilter::handleNoteOn (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (lock);
    if (! enabled)
        return;

    const auto note = message.getNoteNumber();
    if (note < 0 || note >= numNotes || ! acceptsChannel (message.getChannel()))
        return;
    // Both limits are inclusive, and a low key above the high key lets nothing through.
    if (note < lowKey || note > highKey)
        return;
    if (held[note] != 0)
        return; // a repeated note on of a held key is dropped, not retriggered

    const auto mapped = note + transpose;
    if (mapped < 0 || mapped > 127)
        return; // pushed out of range by the transpose: dropped, not clamped

    ++heldCount;
    held[note] = 1;
    // Key 60 with a transpose of 12 is stored as 72; if the transpose returns to 0 before the
    // release, the note off still goes to 72.
    mappedNote[note] = mapped;

    const auto velocity = message.getFloatVelocity();
    // Without an output the key still counts as held and the listeners are still told.
    if (output != nullptr)
        output->noteOn (mapped, velocity);

    listeners.call ([&] (Listener& l) { l.filteredNoteOn (this, note, mapped, velocity); });
}

void IncomingNoteFilter::handleNoteOff (const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (lock);
    if (! enabled)
        return;

    const auto note = message.getNoteNumber();
    if (note < 0 || note >= numNotes || ! acceptsChannel (message.getChannel()) || held[note] == 0)
        return;

    // Key range and transpose are not consulted: the note off follows its note on.
    const auto mapped = mappedNote[note];
    --heldCount;
    held[note] = 0;
    mappedNote[note] = 0;

    const auto velocity = message.getFloatVelocity();
    if (output != nullptr)
        output->noteOff (mapped, velocity);

    listeners.call ([&] (Listener& l) { l.filteredNoteOff (this, note, mapped, velocity); });
}

void IncomingNoteFilter::releaseAllNotes()
{
    PendingNoteOffs pending;
    NoteFilterOutput* target = nullptr;
    {
        const juce::ScopedLock sl (lock);
        takeHeldNotes (pending);
        target = output;
    }
    sendNoteOffs (target, pending);
}

// Forgets the held keys without sending note offs, unlike releaseAllNotes. A note off arriving
// later for one of them is ignored.
void IncomingNoteFilter::reset()
{
    const juce::ScopedLock sl (lock);
    clearHeldNotes();
}

void IncomingNoteFilter::addListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.add (listener);
}

void IncomingNoteFilter::removeListener (Listener* listener)
{
    const juce::ScopedLock sl (lock);
    listeners.remove (listener);
}

bool IncomingNoteFilter::isEnabled() const
{
    const juce::ScopedLock sl (lock);
    return enabled;
}

int IncomingNoteFilter::getTranspose() const
{
    const juce::ScopedLock sl (lock);
    return transpose;
}

int IncomingNoteFilter::getLowKey() const
{
    const juce::ScopedLock sl (lock);
    return lowKey;
}

int IncomingNoteFilter::getHighKey() const
{
    const juce::ScopedLock sl (lock);
    return highKey;
}

// The caller holds the lock. Clearing the record in the same step means a key released afterwards
// sends no second note off. A mapped note can be listed twice: key 60 played at transpose 12 and
// key 72 played at 0 both give 72.
void IncomingNoteFilter::takeHeldNotes (PendingNoteOffs& pending)
{
    pending.count = 0;
    for (int note = 0; note < numNotes; ++note)
        if (held[note] != 0)
            pending.notes[pending.count++] = mappedNote[note];

    clearHeldNotes();
}

void IncomingNoteFilter::clearHeldNotes() noexcept
{
    heldCount.exchange (0);
    std::fill (std::begin (held), std::end (held), std::uint8_t { 0 });
    std::fill (std::begin (mappedNote), std::end (mappedNote), 0);
}

void IncomingNoteFilter::sendNoteOffs (NoteFilterOutput* target, const PendingNoteOffs& pending)
{
    if (target == nullptr)
        return;

    for (int i = 0; i < pending.count; ++i)
        target->noteOff (pending.notes[i], 0.5f);
}
