#pragma once

#include <atomic>
#include <cstdint>
#include <juce_core/juce_core.h>

/** Small seedable generator (xorshift64*) for the audio thread: no lock, no
    allocation, the same sequence for the same seed. Not for cryptography. */
class FastRandom
{
public:
    explicit FastRandom (uint64_t seed = 1) noexcept { setSeed (seed); }

    /** Any seed works, 0 included: it is scrambled into a non-zero state. */
    void setSeed (uint64_t seed) noexcept
    {
        uint64_t z = seed + 0x9e3779b97f4a7c15ull;  // splitmix64 step
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        state = z != 0 ? z : 0x2545f4914f6cdd1dull;
    }

    uint64_t nextUInt64() noexcept
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545f4914f6cdd1dull;
    }

    uint32_t nextUInt32() noexcept { return (uint32_t) (nextUInt64() >> 32); }

    /** Uniform in [0, 1). */
    float nextFloat() noexcept { return (float) (nextUInt64() >> 40) * (1.0f / 16777216.0f); }

    /** Uniform in [-1, 1). */
    float nextBipolarFloat() noexcept { return nextFloat() * 2.0f - 1.0f; }

    /** Uniform in [0, 1). */
    double nextDouble() noexcept { return (double) (nextUInt64() >> 11) * (1.0 / 9007199254740992.0); }

    /** Uniform in [0, maxExclusive); 0 when maxExclusive is not positive. */
    int nextInt (int maxExclusive) noexcept
    {
        if (maxExclusive <= 0)
            return 0;
        return (int) (((uint64_t) nextUInt32() * (uint64_t) maxExclusive) >> 32);
    }

    /** A seed that differs between calls and runs, for generators that need no repeatability;
        after repeatFreshSeeds() it follows that call's fixed sequence instead. */
    static uint64_t freshSeed() noexcept
    {
        const auto step = freshSeedCounter.fetch_add (0x9e3779b97f4a7c15ull);
        if (freshSeedsRepeat.load())
            return FastRandom (step).nextUInt64();
        const auto ticks = (uint64_t) juce::Time::getHighResolutionTicks();
        return ticks ^ (step + 0x632be59bd9b4e019ull);
    }

    /** Makes every later freshSeed() in the process come from a fixed sequence that starts
        again at each call, so that whatever is built afterwards renders the same on every
        run. For tests that measure sound: call it before creating the engine or processor. */
    static void repeatFreshSeeds (uint64_t seed) noexcept
    {
        freshSeedCounter.store (seed);
        freshSeedsRepeat.store (true);
    }

private:
    uint64_t state = 1;

    inline static std::atomic<uint64_t> freshSeedCounter { 0 };
    inline static std::atomic<bool> freshSeedsRepeat { false };
};
