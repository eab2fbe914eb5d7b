#pragma once

#include "engine/arp/Clock.h"

/** A Clock whose ticks come in pairs, the second tick of each pair delayed by
    shuffle (a fraction of a tick, 0 to below 1). States: 0 first gate on,
    1 first gate off, 2 second gate on, 3 second gate off. */
class ShuffledClock : public Clock
{
public:
    ShuffledClock();
    ~ShuffledClock() override = default;

    void setShuffle (double newShuffle) noexcept;
    double getShuffle() const noexcept { return shuffle; }

    bool isGateOn() const noexcept override { return state == 0 || state == 2; }
    bool isGateOff() const noexcept override { return state == 1 || state == 3; }
    bool isNearerPreviousTick() const noexcept override;

protected:
    void updateSchedule() noexcept override;

private:
    /** Start of the current pair, the shuffled second tick and the next pair start. */
    struct Pair { double start, secondTick, next; };
    Pair pairAround (double p) const noexcept;

    double shuffle = 0.0;
};
