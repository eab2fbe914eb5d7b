#include "engine/arp/Arpeggiator.h"

#include "engine/arp/ArpeggiatorSyncGroup.h"
#include "engine/dsp/FastRandom.h"
#include "engine/dsp/RepeatedAddition.h"

#include <algorithm>
#include <limits>
#include <cmath>

namespace
{
    constexpr int noteOffType = 0;
    constexpr int noteOnType = 1;
}

Arpeggiator::Arpeggiator()
{
    std::fill (std::begin (stepGates), std::end (stepGates), true);
    std::fill (std::begin (stepTies), std::end (stepTies), false);

    heldNotes.reserve (numNotes);
    sortedNotes.reserve (numNotes);
    chord.reserve (numNotes);
    deferredNoteOffs.reserve (2 * numNotes);
    outputEvents.reserve (8 * numNotes);

    const juce::ScopedLock sl (lock);
    clock.setGateLength (0.5);
    updateClockRate();
    random.seed ((std::uint32_t) FastRandom::freshSeed());
}

Arpeggiator::~Arpeggiator()
{
    // A destroyed member must not stay in its group's list.
    setSyncGroup (nullptr);
}

//==============================================================================
void Arpeggiator::noteOn (int note, float velocity)
{
    const juce::ScopedLock sl (lock);
    note = juce::jlimit (0, numNotes - 1, note);
    velocity = juce::jlimit (0.0f, 1.0f, velocity);

    if (pressed[note])
        return;

    pressed[note] = true;
    ++pressedCount;

    if (activeMode == 0)
    {
        pushEvent (noteOnType, note, velocity);
        return;
    }

    switch (holdMode)
    {
        case 0:
        case 1:
            if (! latched[note])
                latchNote (note, velocity);
            break;

        case 2:
            if (! latched[note])
                latchNote (note, velocity);
            if (pressedCount == 1)
                releasePending = true; // the first key of a new chord replaces the latched one
            break;

        case 3:
            if (latched[note])
                releaseNote (note);
            else
                latchNote (note, velocity);
            break;

        default:
            break;
    }
}

void Arpeggiator::noteOff (int note, float velocity)
{
    const juce::ScopedLock sl (lock);
    note = juce::jlimit (0, numNotes - 1, note);
    velocity = juce::jlimit (0.0f, 1.0f, velocity);

    if (! pressed[note])
        return;

    pressed[note] = false;
    --pressedCount;

    if (activeMode == 0)
        pushEvent (noteOffType, note, velocity);
    else if (holdMode == 0 && ! sustainPedal)
        releaseNote (note);
}

//==============================================================================
void Arpeggiator::setMode (int newMode)
{
    const juce::ScopedLock sl (lock);
    mode = juce::jlimit (0, 6, newMode);
}

void Arpeggiator::setSetting133 (int numOctaves)
{
    const juce::ScopedLock sl (lock);
    octaves = juce::jlimit (1, 4, numOctaves);
}

void Arpeggiator::setSetting134 (int numRepeats)
{
    const juce::ScopedLock sl (lock);
    repeats = juce::jlimit (1, 4, numRepeats);
}

void Arpeggiator::setShuffle (double shuffle)
{
    const juce::ScopedLock sl (lock);
    clock.setShuffle (shuffle);
}

void Arpeggiator::setGateLength (double gateLength)
{
    const juce::ScopedLock sl (lock);
    clock.setGateLength (gateLength);
}

void Arpeggiator::setRate (int newRate)
{
    const juce::ScopedLock sl (lock);
    newRate = juce::jlimit (0, 6, newRate);
    if (newRate != rate)
    {
        rate = newRate;
        updateClockRate();
    }
}

void Arpeggiator::setRateType (int newRateType)
{
    const juce::ScopedLock sl (lock);
    newRateType = juce::jlimit (0, 2, newRateType);
    if (newRateType != rateType)
    {
        rateType = newRateType;
        updateClockRate();
    }
}

void Arpeggiator::setFlag139 (bool chord)
{
    const juce::ScopedLock sl (lock);
    chordMode = chord;
}

void Arpeggiator::setHoldMode (int newHoldMode)
{
    const juce::ScopedLock sl (lock);
    if (newHoldMode == holdMode)
        return;

    holdMode = newHoldMode;
    if (holdMode == 0)
        requestReset();
}

void Arpeggiator::setPatternLength (int length)
{
    const juce::ScopedLock sl (lock);
    patternLength = juce::jlimit (1, numSteps, length);
}

void Arpeggiator::setStepGate (int stepIndex, bool gate)
{
    const juce::ScopedLock sl (lock);
    if (stepIndex >= 0 && stepIndex < numSteps)
        stepGates[stepIndex] = gate;
}

void Arpeggiator::setStepTie (int stepIndex, bool tie)
{
    const juce::ScopedLock sl (lock);
    if (stepIndex >= 0 && stepIndex < numSteps)
        stepTies[stepIndex] = tie;
}

void Arpeggiator::setSustainPedal (bool down)
{
    const juce::ScopedLock sl (lock);
    if (down == sustainPedal)
        return;

    sustainPedal = down;
    if (! down && (holdMode == 0 || releaseAtPedalUp))
        requestReset();
    if (! down)
        releaseAtPedalUp = false;
}

void Arpeggiator::releaseAllNotes()
{
    const juce::ScopedLock sl (lock);
    if (sustainPedal)
        releaseAtPedalUp = true;
    else
        releasePending = true;
}

void Arpeggiator::requestReset()
{
    const juce::ScopedLock sl (lock);
    releasePending = true;
}

void Arpeggiator::setSyncGroup (ArpeggiatorSyncGroup* group)
{
    const juce::ScopedLock sl (lock);
    if (group == syncGroup)
        return;

    if (syncGroup != nullptr)
        syncGroup->removeArpeggiator (this);
    if (group != nullptr)
        group->addArpeggiator (this);
    syncGroup = group;
}

ArpeggiatorSyncGroup* Arpeggiator::getSyncGroup() const
{
    const juce::ScopedLock sl (lock);
    return syncGroup;
}

void Arpeggiator::updateClockRate()
{
    static constexpr double ticks[] = { 16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25 };
    static constexpr double factors[] = { 1.5, 0.666666666666, 1.0 };
    clock.setTicksPerBeat (ticks[rate] * factors[rateType]);
}

//==============================================================================
void Arpeggiator::setTempo (double bpm)
{
    if (bpm == clock.getBpm())
        return;

    clock.setBpm (bpm);
    beatsPerSample = Clock::beatsPerSample (clock.getSampleRate(), clock.getBpm());
}

void Arpeggiator::setSampleRate (double sampleRate)
{
    if (sampleRate == clock.getSampleRate())
        return;

    clock.setSampleRate (sampleRate);
    beatsPerSample = Clock::beatsPerSample (clock.getSampleRate(), clock.getBpm());
}

double Arpeggiator::nearestTick (double beats) const noexcept
{
    // The earlier tick only when strictly nearer.
    const double tick = 1.0 / clock.getTicksPerBeat();
    const double next = std::ceil (beats / tick) * tick;
    const double previous = next - tick;
    return beats - previous < next - beats ? previous : next;
}

void Arpeggiator::setHostPosition (double hostPosition)
{
    if (hostPosition == position)
        return;

    const double old = position;
    position = hostPosition;

    // A jump back to before the anchor: move the anchor to the host's tick grid
    // and keep the pattern's place on its own grid.
    if (running && old - hostPosition > 0.005 && anchor > hostPosition)
    {
        anchor = nearestTick (hostPosition);
        realigned = true;
        clockOffset = nearestTick (clock.getPosition());
    }

    clock.setPosition (hostPosition - anchor + clockOffset);
}

//==============================================================================
bool Arpeggiator::processBlock()
{
    if (releasePending)
    {
        releasePending = false;
        for (int note = 0; note < numNotes; ++note)
            if (latched[note] && ! pressed[note])
                releaseNote (note);
    }

    if (mode != activeMode && (mode == 0 || activeMode == 0))
    {
        // Switched on or off: the processor silences the layer, so no note offs.
        modeSwitched = true;
        dropHeldNotes();
        outputEvents.clear();
        outputRead = 0;
        deferredNoteOffs.clear();
        chord.clear();
        setSustainPedal (false);
    }
    activeMode = mode;

    if (syncGroup == nullptr)
    {
        if (pressedCount > 0 && ! running)
        {
            start (false, 0.0);
        }
        else if (pressedCount == 0 && heldNotes.empty() && running)
        {
            stop();
            noteEvent = true;
            stopped = true;
        }
    }

    if (stoppedByGroup)
    {
        stoppedByGroup = false;
        noteEvent = true;
        stopped = true;
    }

    if (clock.processSample())
    {
        if (clock.isGateOn())
        {
            noteEvent = true;
            const bool first = clock.isFirstChange();

            if (first)
            {
                restartPosition = position;
                resetPattern();
                restarted = true;
            }
            else
            {
                advanceStep();
                if (step == 0)
                    wrapped = true;
            }

            if (! tieHold)
            {
                if (! first)
                    buildNoteOrder();

                if (stepGates[step])
                {
                    chord.clear();
                    chooseNextNotes();

                    // A repeated single note is released before it sounds again.
                    if (! chordMode && chord.size() == 1 && deferredNoteOffs.size() == 1
                        && deferredNoteOffs[0].note == chord[0].note)
                        emitDeferredNotesOff();

                    queueChordNotesOn();
                }
                emitDeferredNotesOff();
            }

            currentGate = stepGates[step];
            currentTie = stepTies[step];
        }
        else
        {
            if (currentTie)
            {
                tieHold = true;
            }
            else
            {
                if (clock.getGateLength() == 1.0 && ! chordMode)
                    deferChordNotesOff(); // legato: the offs follow the next step's ons
                else
                    queueChordNotesOff();

                chord.clear();
                tieHold = false;
            }
        }
    }

    position += beatsPerSample;
    publishStep();

    return outputRead < outputEvents.size() || modeSwitched || noteEvent;
}

bool Arpeggiator::popOutputEvent (ArpeggiatorEvent& event)
{
    if (outputRead >= outputEvents.size())
        return false;

    event = outputEvents[outputRead++];
    if (outputRead == outputEvents.size())
    {
        outputEvents.clear(); // keeps its capacity
        outputRead = 0;
    }
    return true;
}

bool Arpeggiator::isDormant() const noexcept
{
    return ! running && ! clock.isRunning() && pressedCount == 0 && heldNotes.empty() && mode == activeMode
        && ! releasePending && ! stoppedByGroup && outputRead >= outputEvents.size()
        && ! (noteEvent || restarted || stopped || wrapped || modeSwitched || realigned);
}

int Arpeggiator::getQuietSamples() const noexcept
{
    if (isDormant())
        return std::numeric_limits<int>::max();

    // Running with keys or latched notes, nothing pending: only the clock's next change can
    // make something happen (the processor asks the sync groups themselves).
    const bool busy = releasePending || stoppedByGroup || outputRead < outputEvents.size() || mode != activeMode
                   || noteEvent || restarted || stopped || wrapped || modeSwitched || realigned;
    if (busy || ! running || (pressedCount == 0 && heldNotes.empty()))
        return 0;
    return clock.getQuietSamples();
}

void Arpeggiator::keepTime (int samples) noexcept
{
    clock.skipQuietSamples (running ? samples : 0);
    // The same double as processBlock's additions, one per sample.
    if (samples > 0)
        addRepeatedly (position, beatsPerSample, samples);
    publishStep();
}

void Arpeggiator::clearBlockFlags() noexcept
{
    noteEvent = restarted = stopped = wrapped = modeSwitched = realigned = false;
}

void Arpeggiator::clearNotes()
{
    std::fill (std::begin (pressed), std::end (pressed), false);
    pressedCount = 0;
    dropHeldNotes();
    chord.clear();
    outputEvents.clear();
    outputRead = 0;
    // A stale legato note off would cut the first note played after the reset.
    deferredNoteOffs.clear();
}

void Arpeggiator::start (bool atPosition, double startPosition)
{
    restartPosition = 0.0;
    if (! hostPlaying)
        position = 0.0;

    if (atPosition)
    {
        anchor = startPosition;
    }
    else
    {
        // Less than 1/24 tick late: play the first step at once; else wait for the next tick.
        const double tick = 1.0 / clock.getTicksPerBeat();
        const double next = std::ceil (position / tick) * tick;
        const double previous = next - tick;
        anchor = position - previous < tick / 24.0 ? previous : next;
    }
    clockOffset = 0.0;

    clock.start (position - anchor);
    running = true;
    publishStep();
}

void Arpeggiator::stop()
{
    queueChordNotesOff();
    emitDeferredNotesOff();
    chord.clear();
    std::fill (std::begin (pressed), std::end (pressed), false);
    pressedCount = 0;
    dropHeldNotes();
    clock.stop();
    running = false;
    publishStep();
}

void Arpeggiator::stopByGroup()
{
    stop();
    stoppedByGroup = true;
}

void Arpeggiator::alignToAnchor (double masterAnchor)
{
    anchor = masterAnchor;
    clock.setPosition (position - anchor);
}

void Arpeggiator::publishStep() noexcept
{
    // Switched off, it still runs while keys are down (it may lead its sync group),
    // but it plays no step the editor should light.
    displayStep.store (running && activeMode != 0 ? step : -1, std::memory_order_relaxed);
}

//==============================================================================
void Arpeggiator::latchNote (int note, float velocity)
{
    if (activeMode == 0)
        return;

    // Keep the order going on from the same note when a lower one is inserted.
    const int n = (int) sortedNotes.size();
    if (activeMode >= 1 && activeMode <= 4 && noteIndex >= 0 && noteIndex < n
        && sortedNotes[(size_t) noteIndex].note > note)
        ++noteIndex;

    addHeldNote (note, velocity);
}

bool Arpeggiator::isAscending() const noexcept
{
    return activeMode == 1 || ((activeMode == 3 || activeMode == 4) && ! notesDescending);
}

void Arpeggiator::releaseNote (int note)
{
    if (activeMode == 0 || ! latched[note])
        return;

    const int n = (int) sortedNotes.size();
    if (noteIndex >= 0 && noteIndex < n)
    {
        const int current = sortedNotes[(size_t) noteIndex].note;

        if (activeMode == 6)
        {
            for (int i = 0; i <= noteIndex; ++i)
                if (heldNotes[(size_t) i].note == note)
                {
                    --noteIndex;
                    break;
                }
        }
        else if (activeMode != 5)
        {
            if (isAscending() ? current >= note : current > note)
                --noteIndex;
        }
    }

    removeHeldNote (note);
}

void Arpeggiator::addHeldNote (int note, float velocity)
{
    latched[note] = true;
    heldNotes.push_back ({ note, velocity });

    const auto higher = std::find_if (sortedNotes.begin(), sortedNotes.end(),
                                      [note] (const ArpeggiatorNote& n) { return n.note > note; });
    sortedNotes.insert (higher, { note, velocity });
}

void Arpeggiator::removeHeldNote (int note)
{
    latched[note] = false;
    const auto same = [note] (const ArpeggiatorNote& n) { return n.note == note; };
    heldNotes.erase (std::remove_if (heldNotes.begin(), heldNotes.end(), same), heldNotes.end());
    sortedNotes.erase (std::remove_if (sortedNotes.begin(), sortedNotes.end(), same), sortedNotes.end());
}

void Arpeggiator::dropHeldNotes() noexcept
{
    heldNotes.clear();
    sortedNotes.clear();
    std::fill (std::begin (latched), std::end (latched), false);
}

//==============================================================================
void Arpeggiator::resetPattern()
{
    step = 0;
    tieHold = false;

    switch (activeMode)
    {
        case 0:
            return;

        case 1:
        case 3:
        case 6:
            noteIndex = 0;
            octaveIndex = 0;
            notesDescending = octavesDescending = false;
            break;

        case 2:
        case 4:
            noteIndex = std::max ((int) heldNotes.size() - 1, 0);
            octaveIndex = octaves - 1;
            notesDescending = octavesDescending = true;
            break;

        default:
            break;
    }
    repeatCount = 0;
}

void Arpeggiator::advanceStep()
{
    if (++step >= patternLength)
    {
        step = 0;
        if (chordMode && activeMode >= 1 && activeMode <= 4)
            endOfCycle();
    }
}

void Arpeggiator::endOfCycle()
{
    if (++repeatCount < repeats)
        return;

    repeatCount = 0;
    const int top = octaves - 1;

    switch (activeMode)
    {
        case 1:
            octaveIndex = octaveIndex >= top ? 0 : octaveIndex + 1;
            break;

        case 2:
            octaveIndex = octaveIndex <= 0 ? top : octaveIndex - 1;
            break;

        case 3:
        case 4:
            // Ping-pong without repeating the end octaves.
            if (top == 0)
                octaveIndex = 0;
            else if (! octavesDescending)
            {
                if (octaveIndex >= top) { octavesDescending = true; --octaveIndex; }
                else                    { ++octaveIndex; }
            }
            else
            {
                if (octaveIndex <= 0) { octavesDescending = false; ++octaveIndex; }
                else                  { --octaveIndex; }
            }
            octaveIndex = juce::jlimit (0, top, octaveIndex);
            break;

        default:
            break;
    }
}

void Arpeggiator::buildNoteOrder()
{
    const int n = (int) heldNotes.size();
    if (chordMode || activeMode < 1 || activeMode > 6 || n == 0)
        return;

    switch (activeMode)
    {
        case 1:
            if (noteIndex < 0) { noteIndex = 0; return; }
            if (++noteIndex >= n) { noteIndex = 0; endOfCycle(); }
            break;

        case 2:
            if (noteIndex >= n) { noteIndex = n - 1; return; }
            if (--noteIndex < 0) { noteIndex = n - 1; endOfCycle(); }
            break;

        case 3:
            if (! notesDescending)
            {
                if (noteIndex < 0) { noteIndex = 0; return; }
                if (++noteIndex < n)
                    return;
                noteIndex = n - 2;
                notesDescending = true;
            }
            else
            {
                if (noteIndex >= n) { noteIndex = n - 1; return; }
                --noteIndex;
            }
            if (noteIndex <= 0)
            {
                noteIndex = 0;
                notesDescending = false;
                endOfCycle();
            }
            break;

        case 4:
            if (notesDescending)
            {
                if (noteIndex >= n) { noteIndex = n - 1; return; }
                if (noteIndex > 0) { --noteIndex; return; }
                notesDescending = false; // from the bottom straight on to index 1
                noteIndex = 1;
            }
            else
            {
                if (noteIndex < 0) { noteIndex = 0; return; }
                ++noteIndex;
            }
            if (noteIndex >= n - 1)
            {
                noteIndex = n - 1;
                notesDescending = true;
                endOfCycle();
            }
            break;

        case 5:
            break;

        case 6:
            if (noteIndex < 0 || ++noteIndex >= n)
                noteIndex = 0;
            break;

        default:
            break;
    }
}

int Arpeggiator::randomBelow (int m)
{
    return (int) random.nextBelow ((std::uint32_t) std::max (m, 1));
}

void Arpeggiator::chooseNextNotes()
{
    const int n = (int) heldNotes.size();
    if (n == 0)
        return;

    if (! chordMode)
    {
        // A stale index (settings changed under a running pattern) is kept inside the list.
        const auto index = (size_t) juce::jlimit (0, n - 1, noteIndex);

        if (activeMode == 5)
        {
            const auto& picked = sortedNotes[(size_t) randomBelow (n)]; // the entry first, then the octave
            chord.push_back ({ picked.note + 12 * randomBelow (octaves), picked.velocity });
        }
        else if (activeMode == 6)
        {
            chord.push_back (heldNotes[index]);
        }
        else if (activeMode >= 1 && activeMode <= 4)
        {
            const auto& picked = sortedNotes[index];
            chord.push_back ({ picked.note + 12 * octaveIndex, picked.velocity });
        }
        return;
    }

    for (const auto& held : heldNotes)
    {
        const int octave = activeMode == 5 ? randomBelow (octaves) : octaveIndex;
        chord.push_back ({ held.note + 12 * octave, held.velocity });
    }
}

//==============================================================================
void Arpeggiator::pushEvent (int type, int note, float velocity)
{
    outputEvents.push_back ({ type, note, velocity });
}

void Arpeggiator::queueChordNotesOn()
{
    if (activeMode == 0)
        return;
    for (const auto& c : chord)
        pushEvent (noteOnType, c.note, c.velocity);
}

void Arpeggiator::queueChordNotesOff()
{
    if (activeMode == 0)
        return;
    for (const auto& c : chord)
        pushEvent (noteOffType, c.note, c.velocity);
}

void Arpeggiator::deferChordNotesOff()
{
    if (activeMode == 0)
        return;
    for (const auto& c : chord)
        deferredNoteOffs.push_back ({ noteOffType, c.note, c.velocity });
}

void Arpeggiator::emitDeferredNotesOff()
{
    if (activeMode == 0)
        return;
    for (const auto& e : deferredNoteOffs)
        outputEvents.push_back (e);
    deferredNoteOffs.clear();
}
