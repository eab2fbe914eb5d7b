#pragma once

#include <cstdint>

/** The 32-bit Mersenne Twister (MT19937), seeded by the recurrence
    word[i] = 69069 * word[i - 1] so that a seed gives the same sequence on every
    platform. Owned by one arpeggiator and used under its lock. */
class RandomGenerator
{
public:
    RandomGenerator() noexcept { seed (1234); }

    void seed (std::uint32_t value) noexcept;

    /** The next tempered 32-bit word. */
    std::uint32_t next() noexcept;

    /** A uniform integer in [0, m) by rejection (no modulo bias); 0 for m below 2. */
    std::uint32_t nextBelow (std::uint32_t m) noexcept;

private:
    static constexpr int stateSize = 624;

    void twist() noexcept;

    std::uint32_t words[stateSize];
    int index = stateSize;
};
