/*
 * Runs note handling, setters and state queries on separate threads to expose deadlocks and
 * out-of-range state. An audio thread walks the arpeggiators under their locks while other threads
 * change filters, settings and group membership without taking those locks themselves. The audio
 * job sets the duration and raises audioDone, which ends the others' loops. A watchdog turns a
 * hang into a failed process, and results are read only after all threads have joined.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "ArpeggiatorWalk.h"
#include "framework/notes/IncomingNoteFilter.h"

namespace
{
    // Runs the jobs on their own threads; a hang (deadlock) ends the program with
    // a message instead of blocking the test run forever.
    void runConcurrently (std::vector<std::function<void()>> jobs, std::chrono::seconds limit)
    {
        std::mutex m;
        std::condition_variable cv;
        int finished = 0;
        std::vector<std::thread> threads;

        // Each thread gets its own copy of the job but shares the mutex, condition and counter by
        // reference. That holds because this function either joins all threads or ends the process
        // before those locals go away.
        for (auto& job : jobs)
            threads.emplace_back ([&, job]
            {
                job();
                const std::lock_guard<std::mutex> g (m);
                ++finished;
                cv.notify_all();
            });

        std::unique_lock<std::mutex> lock (m);
        // The predicate is checked under the mutex before waiting, so jobs that finish before this
        // point are not missed.
        if (! cv.wait_for (lock, limit, [&] { return finished == (int) jobs.size(); }))
        {
            std::fprintf (stderr, "Deadlock: the threads did not finish within %d s\n", (int) limit.count());
            std::fflush (stderr);
            // Hung threads cannot be joined, and destroying a joinable std::thread calls
            // std::terminate, so the process leaves without running destructors.
            std::_Exit (1);
        }
        lock.unlock();

        for (auto& t : threads)
            t.join();
    }

    juce::MidiMessage noteOn (int channel, int note)  { return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100); }
    juce::MidiMessage noteOff (int channel, int note) { return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0); }

    // A layer's note path: its filter feeds its arpeggiator.
    struct Layer
    {
        IncomingNoteFilter filter;
        Arpeggiator arp;

        Layer()
        {
            // The filter is given the address of this layer's own arp, so a Layer has to stay
            // where it was built; a copy would feed the original's arpeggiator.
            filter.setOutput (&arp);
            filter.setHighKey (128);
        }
    };

    // A small deterministic generator for the test threads.
    struct Lcg
    {
        std::uint32_t state;
        // The state wraps modulo 2^32. The shift drops the low bits, which repeat quickly in such
        // a generator, and the unsigned remainder keeps the result in 0 to m - 1. m must be
        // positive.
        int below (int m) { state = state * 1664525u + 1013904223u; return (int) ((state >> 8) % (std::uint32_t) m); }
    };
}

TEST (ArpeggiatorThreading, ChannelChangeWhileTheAudioThreadHandlesNotesDoesNotDeadlock)
{
    // The audio thread holds the arpeggiator's lock and takes the filter's inside it;
    // a channel change or disable on another thread releases held notes into the
    // arpeggiator. Both orders meeting would hang.
    Layer layer;
    layer.arp.setMode (1);
    std::atomic<bool> audioDone { false };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (1000);

    runConcurrently ({
        [&]
        {
            for (int i = 0; std::chrono::steady_clock::now() < end; ++i)
            {
                // Taken anew on each pass, which gives the other thread gaps in which to get the
                // lock.
                const juce::ScopedLock sl (layer.arp.getLock());
                layer.filter.handleNoteOn (noteOn (1, 60 + i % 12));
                layer.arp.processBlock();
                // The key up trails by six passes: the note pressed on pass 0 is released on pass
                // 6, so several notes are held whenever the other thread changes the channel.
                layer.filter.handleNoteOff (noteOff (1, 60 + (i + 6) % 12));
                ArpeggiatorEvent e;
                while (layer.arp.popOutputEvent (e)) {}
                layer.arp.clearBlockFlags();
            }
            audioDone = true;
        },
        [&]
        {
            for (int i = 0; ! audioDone; ++i)
            {
                // The channel differs on each pass and every third pass disables the filter, so
                // all six combinations come round in turn.
                layer.filter.setMidiChannel (i % 2);
                layer.filter.setEnabled (i % 3 != 0);
            }
        } },
        std::chrono::seconds (60));

    // The other thread may have stopped in any of its combinations, so the filter is put into a
    // known state before the last release.
    layer.filter.setEnabled (true);
    layer.filter.setMidiChannel (0);
    layer.filter.releaseAllNotes();
    EXPECT_FALSE (layer.filter.hasHeldNotes());
}

TEST (ArpeggiatorThreading, AudioWalkAgainstMessageThreadSetters)
{
    constexpr int numLayers = 4;
    Layer layers[numLayers];
    ArpeggiatorSyncGroup groups[3];
    std::vector<Arpeggiator*> arps;
    for (auto& l : layers)
        arps.push_back (&l.arp);
    // The first two groups start with two layers each and the third starts empty, until a
    // membership change below fills it.
    for (int i = 0; i < numLayers; ++i)
        layers[i].arp.setSyncGroup (&groups[i % 2]);

    ArpeggiatorWalk walk (arps, { &groups[0], &groups[1], &groups[2] });
    walk.events.reserve (1 << 20);
    std::atomic<bool> audioDone { false };
    const auto duration = std::chrono::milliseconds (2500);

    auto audio = [&]
    {
        // Each thread that draws numbers owns its generator, so the draws need no synchronisation
        // and the seeds differ.
        Lcg rng { 1 };
        const auto end = std::chrono::steady_clock::now() + duration;
        double beats = 0.0;

        while (std::chrono::steady_clock::now() < end)
        {
            // Block start: transport under each lock, then realignment under all of them.
            for (auto* arp : arps)
            {
                const juce::ScopedLock sl (arp->getLock());
                arp->setTempo (100.0 + rng.below (100));
                arp->setHostPlaying (rng.below (4) != 0);
                // About one block in twenty jumps back three beats, which exercises the
                // realignment while notes are playing.
                arp->setHostPosition (rng.below (20) == 0 ? beats - 3.0 : beats);
            }
            {
                // The locks are taken in list order and held for the whole block, because step()
                // and alignToMaster expect them and take none themselves in the walk.
                std::vector<std::unique_ptr<juce::ScopedLock>> locks;
                for (auto* arp : arps)
                    locks.push_back (std::make_unique<juce::ScopedLock> (arp->getLock()));
                for (auto& g : groups)
                    if (g.hasMaster() && g.hasMembers())
                        g.alignToMaster();

                // The sample walk, with MIDI notes through every filter.
                for (int s = 0; s < 256; ++s)
                {
                    if (rng.below (16) == 0)
                    {
                        const auto channel = 1 + rng.below (3);
                        const auto note = 48 + rng.below (24);
                        const auto message = rng.below (2) == 0 ? noteOn (channel, note) : noteOff (channel, note);
                        for (auto& l : layers)
                            message.isNoteOn() ? l.filter.handleNoteOn (message) : l.filter.handleNoteOff (message);
                    }
                    walk.step();
                    // clear() keeps the reserved 1048576 entries, so emptying the list above
                    // 900000 leaves ample room and avoids regrowth during the walk.
                    if (walk.events.size() > 900000)
                        walk.events.clear();
                }
            }
            // 256 samples at 120 bpm are about 0.0116 beats. The tempo set above varies from 100
            // to 199, so host position and tempo deliberately disagree.
            beats += 256.0 * 120.0 / (60.0 * 44100.0);
        }
        audioDone = true;
    };

    auto message = [&]
    {
        Lcg rng { 2 };
        while (! audioDone)
        {
            // These calls are made without holding the arpeggiator's lock, so they can arrive at
            // any point of the audio thread's block.
            auto& l = layers[rng.below (numLayers)];
            switch (rng.below (16))
            {
                case 0:  l.arp.setMode (rng.below (7)); break;
                case 1:  l.arp.setRate (rng.below (7)); break;
                case 2:  l.arp.setRateType (rng.below (3)); break;
                case 3:  l.arp.setSetting133 (1 + rng.below (4)); l.arp.setSetting134 (1 + rng.below (4)); break;
                case 4:  l.arp.setHoldMode (rng.below (4)); break;
                case 5:  l.arp.setStepGate (rng.below (16), rng.below (2) == 0); l.arp.setStepTie (rng.below (16), rng.below (3) == 0); break;
                case 6:  l.arp.setPatternLength (1 + rng.below (16)); l.arp.setFlag139 (rng.below (2) == 0); break;
                case 7:  l.arp.setGateLength (rng.below (2) == 0 ? 1.0 : 0.5); l.arp.setShuffle (rng.below (50) / 100.0); break;
                case 8:  l.arp.setSustainPedal (rng.below (2) == 0); break;
                case 9:  l.filter.setMidiChannel (rng.below (4)); break;
                case 10: l.filter.setEnabled (rng.below (4) != 0); break;
                case 11: l.filter.setTranspose (rng.below (49) - 24); l.filter.setLowKey (rng.below (60)); break;
                // One time in four the layer leaves its group; otherwise it joins one of the
                // three, possibly the one it is already in.
                case 12: l.arp.setSyncGroup (rng.below (4) == 0 ? nullptr : &groups[rng.below (3)]); break;
                case 13: groups[rng.below (3)].requestResetAll(); break;
                case 14: l.arp.requestReset(); break;
                default: break;
            }
        }
    };

    std::atomic<int> badStep { 0 };
    auto editor = [&]
    {
        while (! audioDone)
            for (auto& l : layers)
            {
                // Valid values are -1, when no step is shown, and 0 to 15 for the longest pattern
                // set here, 16 steps.
                const int s = l.arp.getCurrentStep();
                if (s < -1 || s > 15)
                    ++badStep;
                (void) l.filter.hasHeldNotes();
                (void) l.filter.acceptsChannel (1);
            }
    };

    // The lambdas capture by reference, so all three threads work on the same layers, groups and
    // walk.
    runConcurrently ({ audio, message, editor }, std::chrono::seconds (120));
    EXPECT_EQ (badStep.load(), 0);
    // sample is a plain long, and reading it here is well defined because the audio thread has
    // been joined.
    EXPECT_GT (walk.sample, 0);
}
