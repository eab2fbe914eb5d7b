#pragma once

#include <vector>

#include "engine/arp/Arpeggiator.h"
#include "engine/arp/ArpeggiatorSyncGroup.h"

// Drives arpeggiators and sync groups sample by sample the way the processor
// does (all arpeggiator locks held, groups around the per-sample steps) and
// records what the engine would receive.
struct ArpeggiatorWalk
{
    struct Event
    {
        long sample;
        int arp;
        int type; // 1 note on, 0 note off
        int note;
    };

    struct Flags
    {
        long sample;
        int arp;
        bool restarted, stopped, wrapped, modeSwitched, realigned;
    };

    std::vector<Arpeggiator*> arps;
    std::vector<ArpeggiatorSyncGroup*> groups;
    std::vector<Event> events;
    std::vector<Flags> flags; // one entry per sample on which processBlock reported something
    long sample = 0;

    explicit ArpeggiatorWalk (std::vector<Arpeggiator*> a, std::vector<ArpeggiatorSyncGroup*> g = {})
        : arps (std::move (a)), groups (std::move (g))
    {
        for (auto* arp : arps)
        {
            const juce::ScopedLock sl (arp->getLock());
            arp->setSampleRate (44100.0);
            arp->setTempo (120.0); // 4 ticks per beat: one step every 5512.5 samples
        }
    }

    void step()
    {
        for (auto* g : groups)
            if (g->hasMembers() && ! g->hasMaster())
                g->chooseMaster();

        for (int i = 0; i < (int) arps.size(); ++i)
        {
            auto* arp = arps[(size_t) i];
            if (! arp->processBlock())
                continue;

            flags.push_back ({ sample, i, arp->hasRestarted(), arp->hasStopped(), arp->hasWrapped(),
                               arp->hasModeSwitched(), arp->wasRealigned() });
            ArpeggiatorEvent e;
            while (arp->popOutputEvent (e))
                events.push_back ({ sample, i, e.type, e.note });
        }

        for (auto* g : groups)
            if (g->hasMaster() || g->hasMembers())
                g->followMaster();

        for (auto* arp : arps)
            arp->clearBlockFlags();

        ++sample;
    }

    void run (long samples)
    {
        // Locks taken in list order, as the processor does.
        std::vector<std::unique_ptr<juce::ScopedLock>> locks;
        for (auto* arp : arps)
            locks.push_back (std::make_unique<juce::ScopedLock> (arp->getLock()));

        for (long i = 0; i < samples; ++i)
            step();
    }

    /** Runs until the given number of note ons of one arpeggiator (or a sample limit). */
    void runNoteOns (int count, int arp = 0, long limit = 44100L * 60)
    {
        for (long i = 0; i < limit && (int) noteOns (arp).size() < count; ++i)
            run (1);
    }

    std::vector<int> noteOns (int arp = 0) const
    {
        std::vector<int> notes;
        for (const auto& e : events)
            if (e.arp == arp && e.type == 1)
                notes.push_back (e.note);
        return notes;
    }

    std::vector<Event> eventsOf (int arp) const
    {
        std::vector<Event> out;
        for (const auto& e : events)
            if (e.arp == arp)
                out.push_back (e);
        return out;
    }

    long firstSample (int arp, bool Flags::*flag) const
    {
        for (const auto& f : flags)
            if (f.arp == arp && f.*flag)
                return f.sample;
        return -1;
    }
};
