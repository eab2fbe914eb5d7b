#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/voice/SynthVoice.h"

/** The lengths of the blocks a layer's silent voices skip, as runs of one length, counted
    from 0: a voice that skips from block `from` on owes the blocks from there to now, in
    order, which owedSince lists. Holds a few runs; when they run out, the layer catches
    every voice up and the count starts a fresh run. */
class SkippedBlockRuns
{
public:
    static constexpr int maxRuns = 16;

    /** Blocks counted so far; a voice that starts skipping now owes from here. */
    uint64_t now() const noexcept { return counted; }
    bool isEmpty() const noexcept { return count == 0; }
    int lastLength() const noexcept { return count > 0 ? runs[count - 1].length : 0; }

    /** Whether a block of this length would need a new run when all are taken. */
    bool isFullFor (int length) const noexcept { return count == maxRuns && runs[count - 1].length != length; }

    /** The next block's length, before it is counted. A new length needs a free run (see
        isFullFor); without one it takes over the last run. */
    void begin (int length) noexcept
    {
        if (count > 0 && runs[count - 1].length == length)
            return;
        runs[std::min (count, maxRuns - 1)] = { length, counted };
        count = std::min (count + 1, maxRuns);
    }

    void countBlock() noexcept { ++counted; }

    /** Forgets every run but the current one: nobody owes anything before it. */
    void keepLast() noexcept
    {
        if (count > 1)
        {
            runs[0] = runs[count - 1];
            count = 1;
        }
    }

    void clear() noexcept { count = 0; }

    /** The blocks owed since `from`, oldest first, into out (room for maxRuns); their number. */
    int owedSince (uint64_t from, SynthVoice::SkippedBlocks* out) const noexcept
    {
        int n = 0;
        for (int r = 0; r < count; ++r)
        {
            const uint64_t first = std::max (runs[r].firstBlock, from);
            const uint64_t end = r + 1 < count ? runs[r + 1].firstBlock : counted;
            if (end > first)
                out[n++] = { runs[r].length, end - first };
        }
        return n;
    }

private:
    struct Run
    {
        int length = 0;
        uint64_t firstBlock = 0;
    };

    Run runs[maxRuns];
    int count = 0;
    uint64_t counted = 0;
};
