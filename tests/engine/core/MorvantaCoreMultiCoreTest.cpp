#include <gtest/gtest.h>

#include <cstring>
#include <sched.h>
#include <memory>

#include "tests/common/AllocationCounter.h"
#include "tests/engine/core/ShippedPatch.h"

using MORVANTA::MorvantaCore;

namespace
{
    constexpr int preparedBlock = 512;

    /** The full-load patch with every layer on its own insert effect, and every voice's
        generators seeded alike, so two cores given the same script render the same samples. */
    std::unique_ptr<MorvantaCore> makeSeededCore (int processorCores, bool alwaysHandOff = true)
    {
        auto core = std::make_unique<MorvantaCore> (processorCores);
        core->setAlwaysHandOff (alwaysHandOff);   // the workers render every piece, however small
        core->prepare (preparedBlock, 48000.0);
        plixtest::applyFullLoadPatch (*core);
        for (int l = 0; l < MorvantaCore::numLayers; ++l)
        {
            core->setLayerParameter (l, 18, false, (float) (l + 1) / 8.0f);
            for (int v = 0; v < SynthLayer::numVoices; ++v)
            {
                SynthVoice& voice = core->getLayer (l).getVoice (v);
                voice.setRandomSeed ((uint64_t) (1000 + 32 * l + v));
                voice.setTuningScatter (0.001f * (float) ((7 * l + v) % 100));
            }
        }
        core->setGlobalParameter (231, 0.0f);
        core->setGlobalParameter (230, 0.05f);
        core->resetAll();
        return core;
    }

    enum class Mode { single, multi, alternating };

    /** Notes in and out, a parameter change, and calls from 1 sample to longer than the
        prepared block; returns the 22 channels of the whole run. */
    plixtest::CoreOutputs renderScript (MorvantaCore& core, Mode mode)
    {
        static const int blockSizes[] = { 512, 64, 1, 37, 700, 128, 3, 512, 256, 1000 };
        int total = 0;
        for (int round = 0; round < 2; ++round)
            for (int n : blockSizes)
                total += n;

        plixtest::CoreOutputs out (total);
        int offset = 0, call = 0;
        for (int round = 0; round < 2; ++round)
            for (int n : blockSizes)
            {
                if (call == 0)
                    for (int l = 0; l < MorvantaCore::numLayers; ++l)
                        plixtest::holdChord (core, l, 4 * l + 4, 0.5f + 0.05f * (float) l);
                if (call == 5)
                    for (int l = 0; l < MorvantaCore::numLayers; l += 2)
                        for (int i = 0; i < 6; ++i)
                            core.noteOff (l, 36 + (i * 7 + l) % 60);
                if (call == 8)
                    core.setLayerParameter (3, 192, false, 0.8f);
                if (call == 12)
                    plixtest::holdChord (core, 1, 32, 1.0f);

                const bool multi = mode == Mode::multi || (mode == Mode::alternating && call % 2 == 1);
                if (multi)
                    core.renderMultiThreaded (out.at (offset), n);
                else
                    core.renderSingleThreaded (out.at (offset), n);
                offset += n;
                ++call;
            }
        return out;
    }

    bool sameSamples (const plixtest::CoreOutputs& a, const plixtest::CoreOutputs& b)
    {
        for (size_t c = 0; c < a.channels.size(); ++c)
            if (std::memcmp (a.channels[c].data(), b.channels[c].data(), sizeof (float) * a.channels[c].size()) != 0)
                return false;
        return true;
    }

    double energy (const plixtest::CoreOutputs& out)
    {
        double e = 0.0;
        for (const auto& c : out.channels)
            for (float s : c)
                e += (double) s * s;
        return e;
    }
}

TEST (MorvantaCoreMultiCore, WorkersRenderBitIdenticallyToTheCallingThreadAlsoWhenToggledBetweenCalls)
{
    auto reference = makeSeededCore (1);
    const auto expected = renderScript (*reference, Mode::single);
    ASSERT_GT (energy (expected), 1.0);

    for (int cores : { 2, 3, 8 })
    {
        auto multi = makeSeededCore (cores);
        ASSERT_EQ (multi->getThreadCount(), cores);
        EXPECT_TRUE (sameSamples (renderScript (*multi, Mode::multi), expected)) << cores;

        auto toggled = makeSeededCore (cores);
        EXPECT_TRUE (sameSamples (renderScript (*toggled, Mode::alternating), expected)) << cores;

        // As shipped, each piece goes wherever it pays: the samples stay the same.
        auto deciding = makeSeededCore (cores, false);
        EXPECT_TRUE (sameSamples (renderScript (*deciding, Mode::multi), expected)) << cores;
        EXPECT_EQ (deciding->getMultiThreadedPieces(), 24);   // calls longer than 512 go in two pieces
    }
}

TEST (MorvantaCoreMultiCore, ALayerFallingSilentTurnsInactiveInTheSameCallAsOnTheCallingThread)
{
    auto single = makeSeededCore (1);
    auto multi = makeSeededCore (3);
    plixtest::CoreOutputs a (preparedBlock), b (preparedBlock);
    for (auto* core : { single.get(), multi.get() })
        core->noteOn (5, 64, 1.0f);

    int block = 0;
    for (; block < 400; ++block)
    {
        if (block == 4)
            for (auto* core : { single.get(), multi.get() })
                core->noteOff (5, 64);
        a.clear();
        b.clear();
        single->renderSingleThreaded (a.pointers, preparedBlock);
        multi->renderMultiThreaded (b.pointers, preparedBlock);
        ASSERT_TRUE (sameSamples (a, b)) << block;
        ASSERT_EQ (single->getLayer (5).isOutputActive(), multi->getLayer (5).isOutputActive()) << block;
        if (! single->getLayer (5).isOutputActive())
            break;
    }
    EXPECT_LT (block, 400);
}

TEST (MorvantaCoreMultiCore, OneCoreGivesNoPoolAndRendersOnTheCallingThread)
{
    auto core = makeSeededCore (1);
    EXPECT_FALSE (core->isMultiCoreAvailable());
    EXPECT_EQ (core->getThreadCount(), 0);
    EXPECT_EQ (core->getThreadPool().getNumWorkers(), 0);

    // Even switched on against the rules, a multi-threaded call just renders here.
    EXPECT_FALSE (core->setMultiCoreEnabled (true));
    EXPECT_TRUE (core->isMultiCoreEnabled());
    auto reference = makeSeededCore (1);
    EXPECT_TRUE (sameSamples (renderScript (*core, Mode::multi), renderScript (*reference, Mode::single)));
}

TEST (MorvantaCoreMultiCore, TwelveCoresGiveTwelveNamedWorkers)
{
    auto core = makeSeededCore (12);
    EXPECT_TRUE (core->isMultiCoreAvailable());
    EXPECT_EQ (core->getThreadCount(), 12);
    const auto& pool = core->getThreadPool();
    ASSERT_EQ (pool.getNumWorkers(), 12);
    EXPECT_EQ (pool.getNumParticipants(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (pool.getWorker (i).getThreadName(), "Plix Thread No." + juce::String (i + 1));

    // With every voice silent the pieces still go out, and render silence.
    plixtest::CoreOutputs out (preparedBlock);
    core->renderMultiThreaded (out.pointers, preparedBlock);
    EXPECT_EQ (core->getHandedOutPieces(), 1);
    EXPECT_LT (energy (out), 1.0e-20);
}

TEST (MorvantaCoreMultiCore, SetMultiCoreEnabledReturnsThePreviousState)
{
    MorvantaCore core (2);
    EXPECT_FALSE (core.isMultiCoreEnabled());
    EXPECT_FALSE (core.setMultiCoreEnabled (true));
    EXPECT_TRUE (core.setMultiCoreEnabled (true));
    EXPECT_TRUE (core.setMultiCoreEnabled (false));
    EXPECT_FALSE (core.isMultiCoreEnabled());
}

TEST (MorvantaCoreMultiCore, HandingOutAndWaitingAllocateNothing)
{
    auto core = makeSeededCore (4);
    for (int l = 0; l < MorvantaCore::numLayers; ++l)
        plixtest::holdChord (*core, l, 32);
    plixtest::CoreOutputs out (2 * preparedBlock);
    core->renderMultiThreaded (out.pointers, preparedBlock);

    plixtest::ScopedAllocationCounter counter;
    for (int n : { 512, 64, 1, 1000 })
        core->renderMultiThreaded (out.pointers, n);
    EXPECT_EQ (counter.count(), 0u);
}

// The pool alone is made and destroyed 100 times in its own tests; a whole core is slower to
// build, so fewer rounds here.
TEST (MorvantaCoreMultiCore, DestroyedIdleOrRightAfterBusyRenders)
{
    plixtest::CoreOutputs out (64);
    for (int run = 0; run < 12; ++run)
    {
        MorvantaCore core (4);
        if (run % 2 == 1)
        {
            core.prepare (64, 44100.0);
            plixtest::holdChord (core, run % 8, 32);
            core.renderMultiThreaded (out.pointers, 64);
        }
    }
}

TEST (MorvantaCoreMultiCore, TheWorkerCountFollowsTheCpusTheProcessMayUse)
{
    cpu_set_t original;
    ASSERT_EQ (sched_getaffinity (0, sizeof (original), &original), 0);
    if (CPU_COUNT (&original) < 2)
        GTEST_SKIP() << "needs two CPUs";

    // As under "taskset" with two CPUs: the first two this process may use.
    cpu_set_t two;
    CPU_ZERO (&two);
    for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu)
        if (CPU_ISSET (cpu, &original))
        {
            CPU_SET (cpu, &two);
            ++n;
        }
    ASSERT_EQ (sched_setaffinity (0, sizeof (two), &two), 0);
    EXPECT_EQ (MORVANTA::getAvailableProcessorCores(), 2);
    {
        MorvantaCore core;
        EXPECT_EQ (core.getThreadCount(), 2);
        EXPECT_EQ (core.getThreadPool().getNumParticipants(), 2);
    }
    ASSERT_EQ (sched_setaffinity (0, sizeof (original), &original), 0);
    EXPECT_EQ (MORVANTA::getAvailableProcessorCores(), CPU_COUNT (&original));
}

TEST (WorkerHandOff, WorkersAreWokenOnlyForAShareWorthWaking)
{
    MORVANTA::WorkerHandOff decision;
    EXPECT_EQ (decision.participantsFor (1.0e5, 8), 8) << "nothing measured yet";
    EXPECT_EQ (decision.participantsFor (1.0e6, 1), 1) << "no worker";

    decision.recordCallingThread (1.0e6, 1.0e6);      // 1 ns per unit
    struct Case { double units; int available, participants; };
    for (const Case c : { Case { 2.7e6, 8, 8 },     // eight layers' block: every core
                          Case { 2.7e6, 4, 4 },     // never more than there are
                          Case { 2.0e5, 8, 4 },     // 200 us: four shares of 50 us
                          Case { 1.2e5, 8, 2 },     // one worker at least
                          Case { 1.0e4, 8, 2 } })
        EXPECT_EQ (decision.participantsFor (c.units, c.available), c.participants) << c.units;
}

TEST (WorkerHandOff, SmallPiecesStayOnTheCallingThreadLargeOnesGoOnceTheyPay)
{
    MORVANTA::WorkerHandOff decision;
    EXPECT_FALSE (decision.shouldHandOff (1.0e6, 1.0e5)) << "nothing measured yet";

    decision.recordCallingThread (1.0e6, 1.0e6);      // 1 ns per unit
    // First guess of the hand-off: 50 us. 20 us of work alone, 5 us shared: stays.
    EXPECT_FALSE (decision.shouldHandOff (2.0e4, 5.0e3));
    // 2 ms of work, 0.5 ms on the longest task: goes.
    EXPECT_TRUE (decision.shouldHandOff (2.0e6, 5.0e5));
    // Far too small to count exactly: even twice the work stays below half the hand-off.
    EXPECT_TRUE (decision.isFarTooSmall (1.0e4));
    EXPECT_FALSE (decision.isFarTooSmall (2.0e4));

    // The hand-offs turn out to cost 300 us (a caller at normal priority): the estimate follows,
    // and 500 us of work shared four ways no longer goes out.
    for (int i = 0; i < 40; ++i)
        decision.recordWorkers (3.0e5 + 5.0e5, 5.0e5);
    EXPECT_NEAR (decision.getHandOffNanoseconds(), 3.0e5, 3.0e4);
    EXPECT_FALSE (decision.shouldHandOff (5.0e5, 1.25e5));
    EXPECT_TRUE (decision.shouldHandOff (4.0e6, 1.0e6));

    // One hand-off that took far too long (a worker descheduled) moves the estimate only a little.
    const double before = decision.getHandOffNanoseconds();
    decision.recordWorkers (1.0e8, 5.0e5);
    EXPECT_LT (decision.getHandOffNanoseconds(), 1.5 * before);

    // Pieces the workers did faster than their estimate leave the estimate at its floor, not at
    // nothing, so a piece of a few microseconds still stays on the calling thread.
    MORVANTA::WorkerHandOff fast;
    fast.recordCallingThread (1.0e6, 1.0e6);
    for (int i = 0; i < 200; ++i)
        fast.recordWorkers (1.0e3, 5.0e5);
    EXPECT_EQ (fast.getHandOffNanoseconds(), MORVANTA::WorkerHandOff::minimumHandOffNanoseconds);
    EXPECT_FALSE (fast.shouldHandOff (1.2e4, 3.0e3));
    EXPECT_TRUE (fast.shouldHandOff (2.0e5, 5.0e4));

    // A piece that would pay at half the estimate is tried now and then, and only then.
    MORVANTA::WorkerHandOff trial;
    trial.recordCallingThread (1.0e6, 1.0e6);
    int handedOut = 0;
    for (int i = 0; i < 2 * MORVANTA::WorkerHandOff::trialInterval; ++i)
        handedOut += trial.shouldHandOff (1.0e5, 4.0e4) ? 1 : 0;     // pays at half the 50 us hand-off
    EXPECT_EQ (handedOut, 2);
    for (int i = 0; i < 2 * MORVANTA::WorkerHandOff::trialInterval; ++i)
        EXPECT_FALSE (trial.shouldHandOff (2.0e4, 1.0e4));           // would never pay
}
