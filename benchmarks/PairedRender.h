#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/engine/core/ShippedPatch.h"

/** Block times of two cores fed alike, one rendering on the calling thread and one with the
    worker threads, block for block in one loop so both meet the same machine load. */
struct PairedBlockTimes
{
    std::vector<double> single, multi;     ///< microseconds per block, sorted after measure

    /** Renders blocks untimed on both (past the attacks; the hand-off decision settles). */
    static void warmUp (MORVANTA::MorvantaCore& singleCore, MORVANTA::MorvantaCore& multiCore, int blockSize, int blocks)
    {
        plixtest::CoreOutputs outputs (blockSize);
        for (int i = 0; i < blocks; ++i)
        {
            singleCore.renderSingleThreaded (outputs.pointers, blockSize);
            multiCore.renderMultiThreaded (outputs.pointers, blockSize);
        }
    }

    /** One block of each per benchmark iteration. */
    void measure (benchmark::State& state, MORVANTA::MorvantaCore& singleCore, MORVANTA::MorvantaCore& multiCore, int blockSize)
    {
        plixtest::CoreOutputs outputs (blockSize);
        single.reserve (1 << 20);
        multi.reserve (1 << 20);
        using Clock = std::chrono::steady_clock;
        for (auto _ : state)
        {
            const auto t0 = Clock::now();
            singleCore.renderSingleThreaded (outputs.pointers, blockSize);
            const auto t1 = Clock::now();
            multiCore.renderMultiThreaded (outputs.pointers, blockSize);
            const auto t2 = Clock::now();
            single.push_back (std::chrono::duration<double, std::micro> (t1 - t0).count());
            multi.push_back (std::chrono::duration<double, std::micro> (t2 - t1).count());
            benchmark::ClobberMemory();
        }
        std::sort (single.begin(), single.end());
        std::sort (multi.begin(), multi.end());
    }

    static double median (const std::vector<double>& x) { return x[x.size() / 2]; }

    static double mean (const std::vector<double>& x)
    {
        double sum = 0.0;
        for (double t : x)
            sum += t;
        return sum / (double) x.size();
    }
};
