#include "engine/core/WorkerHandOff.h"

#include <algorithm>

namespace MORVANTA
{

bool WorkerHandOff::shouldHandOff (double units, double criticalUnits) noexcept
{
    if (nanosecondsPerUnit <= 0.0 || units <= 0.0)
        return false;

    const double alone = nanosecondsPerUnit * units;
    const double shared = nanosecondsPerUnit * criticalUnits;
    if (handOffNanoseconds + shared < margin * alone)
    {
        piecesSinceTrial = 0;
        return true;
    }

    if (++piecesSinceTrial >= trialInterval && 0.5 * handOffNanoseconds + shared < margin * alone)
    {
        piecesSinceTrial = 0;
        return true;
    }
    return false;
}

int WorkerHandOff::participantsFor (double units, int available) const noexcept
{
    if (available < 2 || nanosecondsPerUnit <= 0.0)
        return std::max (1, available);
    return (int) std::clamp (nanosecondsPerUnit * units / minimumShareNanoseconds, 2.0, (double) available);
}

double WorkerHandOff::follow (double estimate, double sample) noexcept
{
    // One slow piece (the thread descheduled) moves the estimate a little, not by its size.
    if (estimate > 0.0)
        sample = std::min (sample, 4.0 * estimate);
    return estimate + (sample - estimate) * 0.125;
}

void WorkerHandOff::recordCallingThread (double nanoseconds, double units) noexcept
{
    if (units <= 0.0 || nanoseconds <= 0.0)
        return;
    const double sample = nanoseconds / units;
    nanosecondsPerUnit = nanosecondsPerUnit > 0.0 ? follow (nanosecondsPerUnit, sample) : sample;
}

void WorkerHandOff::recordWorkers (double nanoseconds, double criticalUnits) noexcept
{
    if (nanoseconds <= 0.0)
        return;
    // Never below the floor: waking a worker always costs something, and an estimate that
    // fell to nothing (a piece the workers did faster than its estimate) would send every
    // piece out, however small.
    handOffNanoseconds = std::max (minimumHandOffNanoseconds,
                                   follow (handOffNanoseconds, std::max (0.0, nanoseconds - nanosecondsPerUnit * criticalUnits)));
}

} // namespace MORVANTA
