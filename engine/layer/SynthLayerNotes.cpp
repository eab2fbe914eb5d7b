/*
 * Turns key presses, key releases and pedal moves into voice starts and stops, and spreads the
 * unison members over detune, pan and cutoff. noteOn and noteOff branch on isMonoHandling: the
 * mono path drives the first voices as one block, while the poly path searches for a voice for
 * each unison member. Three records carry the state between calls: keyDown holds the physical
 * keys, heldKeys the notes not yet released (the pedal can keep a lifted key there), and
 * activeVoices the voices started by the latest note. Changes of voice count, unison size or mode
 * reset the notes, since a note must be released by the same path that started it.
 */
#include "engine/layer/SynthLayer.h"

#include <algorithm>
#include <climits>

// Note handling, voice allocation and the unison layout of a layer.

bool SynthLayer::noteOn (int key, float velocity) noexcept
{
    catchUpSilentVoices();
    // The arpeggiator can produce keys past 127; they have no key flag to set.
    if (key < 0 || key >= numKeys || keyDown[key] != 0)
        return false;
    // Set before allocation: under the pedal, findPolyVoice takes voices whose key is up, and the
    // members just started for this key must not count as such.
    keyDown[key] = 1;
    outputActive = true;

    if (isMonoHandling())
        monoNoteOn (key, velocity);
    else
        polyNoteOn (key, velocity);
    return true;
}

void SynthLayer::noteOff (int key) noexcept
{
    catchUpSilentVoices();
    if (key < 0 || key >= numKeys)
        return;
    // Recorded even under the pedal; with the arpeggiator on, it lets the next note continue the
    // phrase although no key is held.
    noteOffSeen = true;
    keyDown[key] = 0;
    // With the pedal down the voice sounds on and the key stays in heldKeys with its flag cleared,
    // which is how setSustain finds it later.
    if (sustain)
        return;

    if (isMonoHandling())
        monoNoteOff (key);
    else
        polyNoteOff (key);
}

void SynthLayer::setSustain (bool down) noexcept
{
    catchUpSilentVoices();
    if (down == sustain)
        return;
    // Must change before the releases below, because noteOff returns early while sustain is set.
    sustain = down;
    if (down)
        return;

    // Counted up front because each noteOff removes one entry and shifts the list, so every pass
    // scans again from the start. With heldKeys 60, 64, 60 and only 64 still down, two passes
    // leave just 64.
    int releases = 0;
    for (int i = 0; i < heldKeyCount; ++i)
        if (keyDown[heldKeys[i]] == 0)
            ++releases;

    for (int r = 0; r < releases; ++r)
        for (int i = 0; i < heldKeyCount; ++i)
            if (keyDown[heldKeys[i]] == 0)
            {
                noteOff (heldKeys[i]);
                break;
            }
}

// Takes a new stamp per voice, so the members of one unison note are ordered by age too. The
// caller clears activeVoiceCount before its first call.
void SynthLayer::startVoice (int index, int key, bool legatoArgument, float velocity) noexcept
{
    ++stampCounter;
    SynthVoice& voice = *voices[index];
    if (hardRestart)
        voice.restartOscillators();
    voice.noteOn (key, (uint32_t) stampCounter, legatoArgument, false, 1, velocity);
    activeVoices[activeVoiceCount++] = index;
}

int SynthLayer::findPolyVoice() const noexcept
{
    // A free voice: the smallest stamp, the later index on a tie.
    int chosen = -1;
    // With free voices stamped 5, 2, 2 the last one is chosen, as <= lets a later equal stamp win.
    int best = INT_MAX;
    for (int i = 0; i < voicesInUse; ++i)
        if (voices[i]->getNote() == -1 && voices[i]->getStamp() <= best)
        {
            best = voices[i]->getStamp();
            chosen = i;
        }
    if (chosen >= 0)
        return chosen;

    // Under the pedal: a voice whose key is already up, the smallest stamp, the earlier index on a tie.
    if (sustain)
    {
        best = INT_MAX;
        for (int i = 0; i < voicesInUse; ++i)
        {
            const int note = voices[i]->getNote();
            const bool keyUp = note < 0 || note >= numKeys || keyDown[note] == 0;
            if (keyUp && voices[i]->getStamp() < best)
            {
                best = voices[i]->getStamp();
                chosen = i;
            }
        }
        if (chosen >= 0)
            return chosen;
    }

    // Otherwise steal the oldest voice.
    best = INT_MAX;
    // A unison note does not steal its own members: poly handling implies more voices than
    // members, and those just started carry the newest stamps.
    for (int i = 0; i < voicesInUse; ++i)
        if (voices[i]->getStamp() < best)
        {
            best = voices[i]->getStamp();
            chosen = i;
        }
    return chosen;
}

int SynthLayer::findLatestVoice (int key) const noexcept
{
    // Polyphony mode 1: the most recently started free voice, else the most recent one playing
    // another key; the later index wins a tie.
    int chosen = -1;
    int best = -INT_MAX;
    for (int i = 0; i < voicesInUse; ++i)
        if (voices[i]->getNote() == -1 && voices[i]->getStamp() >= best)
        {
            best = voices[i]->getStamp();
            chosen = i;
        }
    if (chosen >= 0)
        return chosen;

    // Excluding voices on this key makes each further unison member take a different voice. The
    // result is -1 when all voices in use already play it.
    best = -INT_MAX;
    for (int i = 0; i < voicesInUse; ++i)
        if (voices[i]->getNote() != key && voices[i]->getStamp() >= best)
        {
            best = voices[i]->getStamp();
            chosen = i;
        }
    return chosen;
}

void SynthLayer::polyNoteOn (int key, float velocity) noexcept
{
    activeVoiceCount = 0;
    legato = false;
    // Read before the key is appended, or the note would count itself as its own phrase. Keys held
    // only by the pedal count as well.
    const bool phrase = heldKeyCount > 0 || (noteOffSeen && arpeggiatorOn);

    int lastStarted = -1;
    for (int u = 0; u < unisonVoices; ++u)
    {
        if (polyphonyMode == 1)
        {
            // Every voice already plays this key: skip the member rather than address no voice.
            const int index = findLatestVoice (key);
            if (index < 0)
                continue;
            currentVoice = index;
            startVoice (index, key, false, velocity);
        }
        else
        {
            const int index = findPolyVoice();
            if (index < 0)
                continue;
            startVoice (index, key, phrase, velocity);
            lastStarted = index;
        }
    }

    if (polyphonyMode != 1 && lastStarted >= 0)
    {
        // Within a phrase, LFOs that do not restart on every note keep following the same voice.
        const bool keepSource = phrase && settings->lfo1.triggerMode != 0 && settings->lfo2.triggerMode != 0;
        if (! keepSource)
            currentVoice = lastStarted;
    }

    appendHeldKey (key);
}

void SynthLayer::polyNoteOff (int key) noexcept
{
    // Stops every voice on the key, unison members included, but removes a single list entry, as
    // the count in setSustain expects.
    for (int i = 0; i < voicesInUse; ++i)
        if (voices[i]->getNote() == key)
            voices[i]->noteOff (0, -1);
    removeHeldKey (key);
}

void SynthLayer::monoNoteOn (int key, float velocity) noexcept
{
    ++stampCounter;
    activeVoiceCount = 0;

    // Legato notes keep the velocity of the note that opened the phrase; monoVelocity changes only
    // when a new phrase starts.
    if (heldKeyCount > 0)
        legato = true;
    else if (noteOffSeen)
    {
        legato = arpeggiatorOn;
        if (! legato)
            monoVelocity = velocity;
    }
    else
    {
        legato = false;
        monoVelocity = velocity;
    }

    // Unison may exceed the voice count under mono handling: 4 voices with unison 6 give 4
    // members. All share one stamp.
    const int members = std::min (voicesInUse, unisonVoices);
    for (int i = 0; i < members; ++i)
    {
        currentVoice = i;
        SynthVoice& voice = *voices[i];
        if (hardRestart && ! legato)
            voice.restartOscillators();
        voice.noteOn (key, (uint32_t) stampCounter, legato, true, 1, monoVelocity);
        activeVoices[activeVoiceCount++] = i;
    }

    if (! isHeld (key))
        appendHeldKey (key);
}

void SynthLayer::monoNoteOff (int key) noexcept
{
    activeVoiceCount = 0;
    if (! removeHeldKey (key))
        return;

    const int members = std::min (voicesInUse, unisonVoices);
    if (heldKeyCount == 0)
    {
        for (int i = 0; i < members; ++i)
            voices[i]->noteOff (0, -1);
        return;
    }

    // Back to the most recently pressed key still held.
    const int previous = heldKeys[heldKeyCount - 1];
    ++stampCounter;
    for (int i = 0; i < members; ++i)
    {
        // With 60, 64 and 67 held, releasing 67 returns to 64. Releasing 60 next starts 64 again,
        // since the last held key is replayed whichever key was lifted.
        voices[i]->noteOn (previous, (uint32_t) stampCounter, true, true, retriggerMode, monoVelocity);
        activeVoices[activeVoiceCount++] = i;
    }
}

bool SynthLayer::isHeld (int key) const noexcept
{
    for (int i = 0; i < heldKeyCount; ++i)
        if (heldKeys[i] == key)
            return true;
    return false;
}

void SynthLayer::appendHeldKey (int key) noexcept
{
    // The list has 512 places for 128 possible keys, so a full one must contain a repeat and the
    // search below frees a place.
    if (heldKeyCount == heldKeyCapacity)
    {
        // Only repeated presses under the pedal fill the list: drop the oldest entry of a key
        // that stands in it again later, so every key still gets its release.
        for (int i = 0; i < heldKeyCount; ++i)
        {
            bool repeated = false;
            for (int j = i + 1; j < heldKeyCount && ! repeated; ++j)
                repeated = heldKeys[j] == heldKeys[i];
            if (repeated)
            {
                std::copy (heldKeys + i + 1, heldKeys + heldKeyCount, heldKeys + i);
                --heldKeyCount;
                break;
            }
        }
        if (heldKeyCount == heldKeyCapacity)
            return;
    }
    heldKeys[heldKeyCount++] = key;
}

bool SynthLayer::removeHeldKey (int key) noexcept
{
    for (int i = 0; i < heldKeyCount; ++i)
        if (heldKeys[i] == key)
        {
            // Closing the gap keeps the order of presses, which monoNoteOff relies on. The
            // overlapping copy is valid because it moves entries towards the front.
            std::copy (heldKeys + i + 1, heldKeys + heldKeyCount, heldKeys + i);
            --heldKeyCount;
            return true;
        }
    return false;
}

//==============================================================================
void SynthLayer::setVoiceCount (int n) noexcept
{
    catchUpSilentVoices();
    // At least one voice stays in use, so the stealing loop has a candidate.
    voicesInUse = std::clamp (n, 1, numVoices);
    updateUnison();
}

void SynthLayer::setUnisonVoices (int n) noexcept
{
    catchUpSilentVoices();
    unisonVoices = std::clamp (n, 1, 16);
    updateUnison();
}

void SynthLayer::setMonoMode (bool on) noexcept
{
    catchUpSilentVoices();
    monoMode = on;
    updateUnison();
}

void SynthLayer::setPolyphonyMode (int mode) noexcept
{
    catchUpSilentVoices();
    polyphonyMode = mode;
    resetNotes();
}

namespace
{
    enum UnisonTarget { detuneTarget, panTarget, cutoffTarget };
}

void SynthLayer::updateUnison() noexcept
{
    catchUpSilentVoices();
    resetNotes();
    layOutUnison (detuneTarget);
    layOutUnison (panTarget);
    layOutUnison (cutoffTarget);

    // Gives the other voices in use the LFO phase and increment of voice 0, so they run on in
    // step.
    const SynthVoice& first = *voices[0];
    for (int i = 1; i < voicesInUse; ++i)
        for (int lfo = 0; lfo < 2; ++lfo)
            voices[i]->setLfoState (lfo, first.getLfoPhase (lfo), first.getLfoIncrement (lfo));
}

void SynthLayer::setUnisonDetune (float amount) noexcept
{
    catchUpSilentVoices();
    unisonDetune = amount;
    layOutUnison (detuneTarget);
}

void SynthLayer::setUnisonStereoSpread (float amount) noexcept
{
    catchUpSilentVoices();
    unisonStereoSpread = amount;
    layOutUnison (panTarget);
}

void SynthLayer::setUnisonCutoffSpread (float amount) noexcept
{
    catchUpSilentVoices();
    unisonCutoffSpread = amount;
    layOutUnison (cutoffTarget);
}

void SynthLayer::layOutUnison (int target) noexcept
{
    const int u = unisonVoices;
    if (u <= 1)
    {
        // Neutral values go to all 32 voices, including those not in use, so a later rise in voice
        // count finds no old spread.
        for (int i = 0; i < numVoices; ++i)
        {
            if (target == detuneTarget)
                voices[i]->setUnisonDetune (0.0f);
            else if (target == cutoffTarget)
                voices[i]->setCutoffSpread (0.0f);
            else
                voicePan[i] = 0.5f;
        }
        return;
    }

    // Whole groups of u voices spread from -1 to +1; the voices after the last group keep their values.
    const int groups = voicesInUse / u;
    // The early return above guarantees u is at least 2, so this never divides by zero.
    const float step = 1.0f / (float) (u - 1);
    for (int g = 0; g < groups; ++g)
        for (int m = 0; m < u; ++m)
        {
            const int i = g * u + m;
            // For u = 4 the positions are -1, -1/3, 1/3 and 1.
            const float position = -1.0f + (float) m * 2.0f * step;
            // Squaring makes small detune settings finer: 0.5 puts the outer members at -0.15 and
            // +0.15, 1.0 at -0.6 and +0.6. Pan is centred on 0.5, so a spread of 0.5 runs from
            // 0.25 to 0.75.
            if (target == detuneTarget)
                voices[i]->setUnisonDetune (unisonDetune * unisonDetune * position * 0.6f);
            else if (target == cutoffTarget)
                voices[i]->setCutoffSpread (unisonCutoffSpread * position);
            else
                voicePan[i] = 0.5f + unisonStereoSpread * (-0.5f + (float) m * step);
        }
}
