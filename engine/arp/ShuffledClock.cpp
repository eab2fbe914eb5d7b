/*
 * Replaces the base clock's two-state schedule with a cycle of four states over a pair of ticks,
 * the second one shifted by the shuffle. Counting, position and notifications stay in
 * Clock::processSample, which calls updateSchedule whenever the schedule is dirty.
 */
#include "engine/arp/ShuffledClock.h"

#include <cmath>

ShuffledClock::ShuffledClock()
{
    setShuffle (0.0);
}

void ShuffledClock::setShuffle (double newShuffle) noexcept
{
    if (newShuffle != shuffle) { shuffle = newShuffle; dirty = true; }
}

ShuffledClock::Pair ShuffledClock::pairAround (double p) const noexcept
{
    const double tick = 1.0 / ticksPerBeat;
    // With 4 ticks per beat, shuffle 0.5 and p = 0.3, the pair starts at 0, its second tick falls
    // at 0.375 instead of 0.25, and the next pair starts at 0.5.
    const double next = std::ceil (p / (2.0 * tick)) * 2.0 * tick;
    return { next - 2.0 * tick, next - tick + shuffle * tick, next };
}

void ShuffledClock::updateSchedule() noexcept
{
    advance = beatsPerSample (sampleRate, bpm);

    const double p = position;

    if (state == -1)
    {
        nextState = 0;
        countdown = p < 0.0 ? -1 : 0;
        return;
    }

    if (state < 0 || state > 3)
        return;

    const double tick = 1.0 / ticksPerBeat;
    const double tolerance = 0.005 * tick;
    const auto [a, b, q] = pairAround (p);
    // Each gate scales with its own interval: in that pair, a gate length of 0.5 ends the gates at
    // 0.1875 and 0.4375.
    const double firstGateEnd = a + (b - a) * gateLength;
    const double secondGateEnd = b + (q - b) * gateLength;
    const bool nearPairStart = p <= a + tolerance;

    nextState = (state + 1) % 4;

    if (p <= b)
    {
        const bool inFirstGate = p <= firstGateEnd;

        switch (state)
        {
            case 0:  countdown = inFirstGate ? samplesUntil (firstGateEnd) : 0; break;
            case 1:  countdown = samplesUntil (b); break;
            // States 2 and 3 right after a pair start are left over from the pair before, so they
            // step on at once.
            case 2:  countdown = nearPairStart ? 0 : samplesUntil (secondGateEnd); break;
            default: countdown = nearPairStart ? 0 : samplesUntil (q); break;
        }
    }
    else if (p <= secondGateEnd)
    {
        switch (state)
        {
            case 2:  countdown = samplesUntil (secondGateEnd); break;
            case 3:  countdown = samplesUntil (q); break;
            // A state behind the position advances one step per sample until it catches up, for
            // example 0, 1, 2.
            default: countdown = 0; break;
        }
    }
    else
    {
        switch (state)
        {
            // The gate is held on through a tick that is already too close.
            case 0:  countdown = p <= q - tolerance ? 0 : samplesUntil (q + (b - a) * gateLength); break;
            case 3:  countdown = samplesUntil (q); break;
            default: countdown = 0; break;
        }
    }
}

bool ShuffledClock::isNearerPreviousTick() const noexcept
{
    if (! (ticksPerBeat > 0.0) || ! std::isfinite (ticksPerBeat))
        return false;

    const auto [a, b, q] = pairAround (position);
    return position <= b ? (b - position) > (position - a)
                         : (q - position) > (position - b);
}
