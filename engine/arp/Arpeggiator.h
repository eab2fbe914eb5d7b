#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

#include "engine/arp/RandomGenerator.h"
#include "engine/arp/ShuffledClock.h"
#include "framework/notes/NoteFilterOutput.h"

class ArpeggiatorSyncGroup;

/** A note with the velocity it was latched with; the note may exceed 127 after
    octave transposition. */
struct ArpeggiatorNote
{
    int note = 0;
    float velocity = 0.0f;
};

/** An event for the engine: type 1 note on, 0 note off. */
struct ArpeggiatorEvent
{
    int type = 0;
    int note = 0;
    float velocity = 0.0f;
};

/** One layer's arpeggiator: turns the held notes into a tempo-locked pattern of
    up to 16 steps over up to four octaves, or passes notes straight through when
    its mode is off.

    Threads: settings and note ons/offs take the (recursive) lock themselves. The
    per-sample step, the transport setters, start/stop and the event queue run
    under the lock that the caller holds (the processor holds all eight
    arpeggiator locks for a block's sample walk). Lock order: arpeggiator, then
    note filter, then sync group. getCurrentStep is lock-free for the editor. */
class Arpeggiator : public NoteFilterOutput
{
public:
    Arpeggiator();
    ~Arpeggiator() override;

    // NoteFilterOutput (take the lock)
    void noteOn (int note, float velocity) override;
    void noteOff (int note, float velocity) override;

    // Settings (take the lock; clamp silently)
    void setMode (int newMode);
    void setSetting133 (int numOctaves);
    void setSetting134 (int numRepeats);
    void setShuffle (double shuffle);
    void setGateLength (double gateLength);
    void setRate (int newRate);
    void setRateType (int newRateType);
    void setFlag139 (bool chord);
    void setHoldMode (int newHoldMode);
    void setPatternLength (int length);
    void setStepGate (int stepIndex, bool gate);
    void setStepTie (int stepIndex, bool tie);
    void setSustainPedal (bool down);
    /** All notes off: the latched notes that no key holds go at the next block, or when the
        sustain pedal comes up if it is down (also in hold mode). */
    void releaseAllNotes();
    /** Releases, at the next step, every latched note whose key is up. */
    void requestReset();
    void setSyncGroup (ArpeggiatorSyncGroup* group);
    ArpeggiatorSyncGroup* getSyncGroup() const;

    /** The step of the running pattern, -1 when stopped or switched off. Lock-free. */
    int getCurrentStep() const noexcept { return displayStep.load (std::memory_order_relaxed); }

    const juce::CriticalSection& getLock() const noexcept { return lock; }

    // Transport: the caller holds the lock.
    void setTempo (double bpm);
    void setSampleRate (double sampleRate);
    void setHostPlaying (bool playing) noexcept { hostPlaying = playing; }
    void setHostPosition (double hostPosition);

    // Running: the caller holds the lock.
    /** One sample; true when an event waits, the mode was switched, or noteEvent is set. */
    bool processBlock();
    /** Off, still and empty: no keys, notes, events, flags or anything pending, so that
        processBlock would only keep time. */
    bool isDormant() const noexcept;
    /** Samples from now in which processBlock would only keep time: INT_MAX when dormant,
        until its clock's next change while it plays held notes, 0 when anything may happen. */
    int getQuietSamples() const noexcept;
    /** processBlock and clearBlockFlags for that many quiet samples. */
    void keepTime (int samples) noexcept;
    bool popOutputEvent (ArpeggiatorEvent& event);
    /** Clears the flags that live for one sample. */
    void clearBlockFlags() noexcept;
    /** Forgets keys, notes, chord and queued events without any note off. */
    void clearNotes();
    void start (bool atPosition, double startPosition);
    void stop();

    // Read by the processor and the sync group; the caller holds the lock.
    bool hasNoteEvent() const noexcept       { return noteEvent; }
    bool hasRestarted() const noexcept       { return restarted; }
    bool hasStopped() const noexcept         { return stopped; }
    bool hasWrapped() const noexcept         { return wrapped; }
    bool hasModeSwitched() const noexcept    { return modeSwitched; }
    bool wasRealigned() const noexcept       { return realigned; }
    bool isRunning() const noexcept          { return running; }
    bool isHostPlaying() const noexcept      { return hostPlaying; }
    bool getCurrentGate() const noexcept     { return currentGate; }
    bool getCurrentTie() const noexcept      { return currentTie; }
    double getAnchor() const noexcept        { return anchor; }
    double getRestartPosition() const noexcept { return restartPosition; }
    double getPosition() const noexcept      { return position; }
    int getPressedCount() const noexcept     { return pressedCount; }
    int getNumHeldNotes() const noexcept     { return (int) heldNotes.size(); }
    int getActiveMode() const noexcept       { return activeMode; }
    const ShuffledClock& getClock() const noexcept { return clock; }

    // Sync-group actions; the caller holds the lock.
    /** Stops and reports the stop at the next per-sample step. */
    void stopByGroup();
    /** Takes the master's anchor and puts the clock on the master's grid. */
    void alignToAnchor (double masterAnchor);

private:
    static constexpr int numNotes = 128;
    static constexpr int numSteps = 16;

    void updateClockRate();
    void latchNote (int note, float velocity);
    void releaseNote (int note);
    void addHeldNote (int note, float velocity);
    void removeHeldNote (int note);
    void dropHeldNotes() noexcept;
    void resetPattern();
    void advanceStep();
    void endOfCycle();
    void buildNoteOrder();
    void chooseNextNotes();
    int randomBelow (int m);
    void queueChordNotesOn();
    void queueChordNotesOff();
    void deferChordNotesOff();
    void emitDeferredNotesOff();
    void pushEvent (int type, int note, float velocity);
    bool isAscending() const noexcept;
    void publishStep() noexcept;
    double nearestTick (double beats) const noexcept;

    int activeMode = 0;
    int mode = 0;
    int rateType = 2;
    int rate = 2;
    int octaves = 1;
    int repeats = 1;
    bool chordMode = false;
    int holdMode = 0;
    bool releasePending = false;
    bool sustainPedal = false;
    bool releaseAtPedalUp = false;
    int patternLength = numSteps;
    ArpeggiatorSyncGroup* syncGroup = nullptr;
    int noteIndex = -1;
    int repeatCount = 0;
    int octaveIndex = 0;
    bool notesDescending = false, octavesDescending = false;
    bool currentGate = false, currentTie = false;
    int step = 0;
    bool tieHold = false;
    int pressedCount = 0;
    bool noteEvent = false, restarted = false, stopped = false, wrapped = false, modeSwitched = false, realigned = false;
    bool stoppedByGroup = false, running = false, hostPlaying = false;
    double position = 0.0;
    double beatsPerSample = 0.0;
    double anchor = 0.0;
    double restartPosition = 0.0;
    double clockOffset = 0.0;
    bool stepGates[numSteps];
    bool stepTies[numSteps];
    bool pressed[numNotes] {};
    bool latched[numNotes] {};
    // Reserved in the constructor so that the audio thread never allocates.
    std::vector<ArpeggiatorNote> heldNotes, sortedNotes, chord;
    std::vector<ArpeggiatorEvent> outputEvents, deferredNoteOffs;
    std::size_t outputRead = 0; // first unread entry of outputEvents
    juce::CriticalSection lock;
    RandomGenerator random;
    ShuffledClock clock;
    std::atomic<int> displayStep { -1 };

    JUCE_DECLARE_NON_COPYABLE (Arpeggiator)
};
