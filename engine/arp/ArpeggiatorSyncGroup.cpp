#include "engine/arp/ArpeggiatorSyncGroup.h"

#include "engine/arp/Arpeggiator.h"

#include <algorithm>

ArpeggiatorSyncGroup::ArpeggiatorSyncGroup()
{
    members.reserve (32); // joining from the audio thread (automation) must not allocate
}

ArpeggiatorSyncGroup::~ArpeggiatorSyncGroup()
{
    // Each member leaves through its own setter, which edits the list: walk a copy.
    for (auto* member : copyMembers())
        member->setSyncGroup (nullptr);
}

std::vector<Arpeggiator*> ArpeggiatorSyncGroup::copyMembers() const
{
    const juce::SpinLock::ScopedLockType sl (listLock);
    return members;
}

int ArpeggiatorSyncGroup::indexOf (const Arpeggiator* arpeggiator) const noexcept
{
    const auto it = std::find (members.begin(), members.end(), arpeggiator);
    return it == members.end() ? -1 : (int) (it - members.begin());
}

void ArpeggiatorSyncGroup::addArpeggiator (Arpeggiator* arpeggiator)
{
    const juce::SpinLock::ScopedLockType sl (listLock);
    if (arpeggiator == nullptr || indexOf (arpeggiator) >= 0)
        return;

    members.push_back (arpeggiator);
    numMembers.store ((int) members.size());
}

void ArpeggiatorSyncGroup::removeArpeggiator (Arpeggiator* arpeggiator)
{
    const juce::SpinLock::ScopedLockType sl (listLock);
    const int index = indexOf (arpeggiator);
    if (index < 0)
        return;

    // The master stays the same arpeggiator when a member before it leaves.
    const int m = master.load();
    if (m >= 0 && index < m)
        master.store (m - 1);
    else if (index == m)
        master.store (-1);

    members.erase (members.begin() + index);
    numMembers.store ((int) members.size());
}

Arpeggiator* ArpeggiatorSyncGroup::getMaster() const
{
    const juce::SpinLock::ScopedLockType sl (listLock);
    const int m = master.load();
    return m >= 0 ? members[(size_t) m] : nullptr;
}

bool ArpeggiatorSyncGroup::isMember (const Arpeggiator* arpeggiator) const
{
    const juce::SpinLock::ScopedLockType sl (listLock);
    return indexOf (arpeggiator) >= 0;
}

void ArpeggiatorSyncGroup::chooseMaster()
{
    const juce::SpinLock::ScopedLockType sl (listLock);
    if (master.load() >= 0)
        return;

    for (size_t i = 0; i < members.size(); ++i)
    {
        auto* candidate = members[i];
        if (candidate->getPressedCount() >= 1)
        {
            master.store ((int) i);
            if (! candidate->isRunning())
                candidate->start (false, 0.0); // on the tick grid of its own position
            return;
        }
    }
}

void ArpeggiatorSyncGroup::followMaster()
{
    const juce::SpinLock::ScopedLockType sl (listLock);
    const int m = master.load();

    if (m >= 0)
    {
        const auto* leader = members[(size_t) m];
        if (leader->hasRestarted() || leader->hasWrapped())
        {
            // Only members with something to play join; an idle one waits for the
            // next restart or return to step 0 after its key goes down.
            for (auto* member : members)
                if (member != leader && ! member->isRunning()
                    && (member->getPressedCount() > 0 || member->getNumHeldNotes() > 0))
                    member->start (true, leader->getAnchor());
            return;
        }
    }

    if (members.empty())
        return;

    for (const auto* member : members)
        if (member->getPressedCount() > 0 || member->getNumHeldNotes() > 0)
            return;

    // Every member is idle: all stop at this sample.
    master.store (-1);
    for (auto* member : members)
        if (member->isRunning())
            member->stopByGroup();
}

bool ArpeggiatorSyncGroup::isSettled() const noexcept
{
    const juce::SpinLock::ScopedLockType sl (listLock);
    const bool led = master.load() >= 0;
    for (const auto* member : members)
    {
        if (! led && member->getPressedCount() >= 1)
            return false;                     // would become the leader
        if (led && (member->getPressedCount() > 0 || member->getNumHeldNotes() > 0))
            return true;                      // the group plays on
    }
    return ! led;                             // a leader over idle members would be dropped
}

void ArpeggiatorSyncGroup::alignToMaster()
{
    const juce::SpinLock::ScopedLockType sl (listLock);
    const int m = master.load();
    if (m < 0)
        return;

    const auto* leader = members[(size_t) m];
    if (! leader->wasRealigned())
        return;

    for (auto* member : members)
        if (member != leader)
            member->alignToAnchor (leader->getAnchor());
}

void ArpeggiatorSyncGroup::requestResetAll()
{
    // Member locks are taken outside the list lock, keeping the lock order.
    for (auto* member : copyMembers())
        member->requestReset();
}
