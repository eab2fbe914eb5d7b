/*
 * Steps eight arpeggiators one sample at a time and reports the time per sample for all eight
 * together. Each benchmark iteration holds every arpeggiator's lock for one block. Within a
 * sample, groups without a master choose one before the arpeggiators step, and follow it
 * afterwards. The idle and playing runs share this loop and differ only in set-up.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/arp/Arpeggiator.h"
#include "engine/arp/ArpeggiatorSyncGroup.h"

// ns per sample of the eight arpeggiators' per-sample walk as the processor runs
// it (groups around the steps, events popped, flags cleared), idle and playing.
namespace
{
    constexpr int blockSize = 512;

    void runWalk (benchmark::State& state, bool playing)
    {
        std::array<Arpeggiator, 8> arps;
        std::array<ArpeggiatorSyncGroup, 3> groups;

        for (int i = 0; i < 8; ++i)
        {
            auto& arp = arps[(size_t) i];
            // The first four share one group and the rest run without any; the other two groups
            // get no members here.
            arp.setSyncGroup (i < 4 ? &groups[0] : nullptr);
            const juce::ScopedLock sl (arp.getLock());
            arp.setSampleRate (44100.0);
            arp.setTempo (140.0);
            if (playing)
            {
                // Modes 1 to 4 come round twice and the chord rises with i: arpeggiator 5 gets
                // mode 2 and notes 65, 69, 72, 76.
                arp.setMode (1 + i % 4);
                arp.setRate (1);
                arp.setSetting133 (2);
                for (int n : { 60, 64, 67, 71 })
                    arp.noteOn (n + i, 0.8f);
            }
        }

        long events = 0;
        for (auto _ : state)
        {
            // A ScopedLock can be neither copied nor moved, hence the pointers. Locking and these
            // allocations are timed, spread over 512 samples.
            std::vector<std::unique_ptr<juce::ScopedLock>> locks;
            for (auto& arp : arps)
                locks.push_back (std::make_unique<juce::ScopedLock> (arp.getLock()));

            for (int s = 0; s < blockSize; ++s)
            {
                for (auto& g : groups)
                    if (g.hasMembers() && ! g.hasMaster())
                        g.chooseMaster();
                for (auto& arp : arps)
                    if (arp.processBlock())
                    {
                        ArpeggiatorEvent e;
                        while (arp.popOutputEvent (e))
                            ++events;
                    }
                for (auto& g : groups)
                    if (g.hasMaster() || g.hasMembers())
                        g.followMaster();
                // Cleared last, so flags set during this sample last through the groups' pass.
                for (auto& arp : arps)
                    arp.clearBlockFlags();
            }
        }
        benchmark::DoNotOptimize (events);
        state.SetItemsProcessed (state.iterations() * blockSize);
        state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

static void EightArpeggiatorsIdle (benchmark::State& state)    { runWalk (state, false); }
static void EightArpeggiatorsPlaying (benchmark::State& state) { runWalk (state, true); }

BENCHMARK (EightArpeggiatorsIdle);
BENCHMARK (EightArpeggiatorsPlaying);
BENCHMARK_MAIN();
