#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

class Arpeggiator;

/** Keeps the arpeggiators of one MIDI channel setting in phase: the first member
    with a key down becomes master and starts; the others join at the master's
    pattern restart or return to step 0, on the master's anchor; when every
    member is idle the group stops them all at the same sample.

    Membership changes (Arpeggiator::setSyncGroup, under the joining member's
    lock) may come from any thread, so the member list has its own small lock,
    always taken inside the arpeggiator locks and never around them.
    chooseMaster, followMaster and alignToMaster expect the caller to hold the
    locks of all the members (the processor holds all eight). */
class ArpeggiatorSyncGroup
{
public:
    ArpeggiatorSyncGroup();
    ~ArpeggiatorSyncGroup();

    // Called only by Arpeggiator::setSyncGroup.
    void addArpeggiator (Arpeggiator* arpeggiator);
    void removeArpeggiator (Arpeggiator* arpeggiator);

    void chooseMaster();
    void followMaster();
    void alignToMaster();

    /** Asks every member, under its own lock, to release its latched notes. */
    void requestResetAll();

    // Lock-free, so that the per-sample walk can skip idle groups cheaply.
    bool hasMembers() const noexcept { return numMembers.load (std::memory_order_relaxed) > 0; }
    bool hasMaster() const noexcept  { return master.load (std::memory_order_relaxed) >= 0; }
    /** Whether chooseMaster and followMaster would change nothing while no member's clock
        changes: a leader with members that still play, or no leader and no key down. */
    bool isSettled() const noexcept;

    int getNumMembers() const noexcept { return numMembers.load (std::memory_order_relaxed); }
    /** The master, or null when there is none. */
    Arpeggiator* getMaster() const;
    bool isMember (const Arpeggiator* arpeggiator) const;

private:
    std::vector<Arpeggiator*> copyMembers() const;
    int indexOf (const Arpeggiator* arpeggiator) const noexcept;

    mutable juce::SpinLock listLock;
    std::vector<Arpeggiator*> members; // in joining order, each at most once
    std::atomic<int> master { -1 };    // index into members
    std::atomic<int> numMembers { 0 };

    JUCE_DECLARE_NON_COPYABLE (ArpeggiatorSyncGroup)
};
