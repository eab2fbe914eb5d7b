/*
 * Produces repeatable pseudo-random words: twist renews the whole state in one pass, and next
 * tempers and hands out one word at a time.
 */
#include "engine/arp/RandomGenerator.h"

void RandomGenerator::seed (std::uint32_t value) noexcept
{
    words[0] = value;
    for (int i = 1; i < stateSize; ++i)
        words[i] = 69069u * words[i - 1]; // wraps modulo 2^32

    // Marks the state as used up, so the first draw twists before reading.
    index = stateSize;
}

void RandomGenerator::twist() noexcept
{
    constexpr int shift = 397;
    for (int i = 0; i < stateSize; ++i)
    {
        const auto y = (words[i] & 0x80000000u) | (words[(i + 1) % stateSize] & 0x7fffffffu);
        words[i] = words[(i + shift) % stateSize] ^ (y >> 1) ^ ((y & 1u) != 0 ? 0x9908b0dfu : 0u);
    }
    index = 0;
}

std::uint32_t RandomGenerator::next() noexcept
{
    if (index >= stateSize)
        twist();

    auto y = words[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

std::uint32_t RandomGenerator::nextBelow (std::uint32_t m) noexcept
{
    if (m < 2)
        return 0;

    constexpr std::uint32_t maxWord = 4294967295u;
    // For m = 10 the limit is 4294967290; larger words are redrawn, leaving every remainder
    // equally many words.
    const auto limit = maxWord - (maxWord % m);
    auto r = next();
    while (r >= limit)
        r = next();
    return r % m;
}
