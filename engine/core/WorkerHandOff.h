#pragma once

namespace MORVANTA
{

/** Decides for each render piece whether sharing its voices and layers with the worker
    threads pays for the hand-off: waking the workers costs tens of microseconds (more when
    they run at normal priority), which a small block or a few voices never earn back.

    Work is counted in units (render cost times samples). Two figures are measured as the
    engine runs: the calling thread's nanoseconds per unit, and the hand-off time, which is
    what a piece on the workers took beyond its critical share of work (its share per thread,
    or its longest chain of elements that must follow each other). A piece goes to
    the workers when that estimate beats the calling thread by a clear margin. A hand-off
    time measured once too high (a worker descheduled) would otherwise keep the workers idle
    for good, so now and then a piece that would pay at half that time is handed out anyway.
    Plain arithmetic, no clock: the caller measures and reports. */
class WorkerHandOff
{
public:
    /** units: the whole piece's work; criticalUnits: what the slowest thread must run at
        least (the work per thread, or the longest chain of elements). */
    bool shouldHandOff (double units, double criticalUnits) noexcept;

    /** True when even twice this work would take the calling thread less than half the
        hand-off: the caller may skip counting the piece's work exactly. */
    bool isFarTooSmall (double units) const noexcept
    {
        return nanosecondsPerUnit > 0.0 && 4.0 * nanosecondsPerUnit * units < handOffNanoseconds;
    }

    /** How many threads, the caller included, a piece of this much work should be spread
        over (at most `available`, at least 2): a worker is woken only for a share of at least
        minimumShareNanoseconds, since its waking, cold caches and going back to sleep cost CPU
        that the calling thread alone would not spend. All of them while the calling thread is
        unmeasured. */
    int participantsFor (double units, int available) const noexcept;

    void recordCallingThread (double nanoseconds, double units) noexcept;
    void recordWorkers (double nanoseconds, double criticalUnits) noexcept;

    double getNanosecondsPerUnit() const noexcept { return nanosecondsPerUnit; }
    double getHandOffNanoseconds() const noexcept { return handOffNanoseconds; }

    /** Workers must be estimated this much faster than the calling thread. */
    static constexpr double margin = 0.75;
    /** A woken worker's share of a piece, at least, in the calling thread's nanoseconds.
        Not the measured hand-off: that grows when workers wake late, and fewer workers
        would then make each later hand-off look slower still. */
    static constexpr double minimumShareNanoseconds = 50000.0;
    /** The smallest hand-off the estimate may reach. */
    static constexpr double minimumHandOffNanoseconds = 10000.0;
    /** Pieces between two hand-outs on trial. */
    static constexpr int trialInterval = 200;

private:
    static double follow (double estimate, double sample) noexcept;

    double nanosecondsPerUnit = 0.0;         ///< 0 until the calling thread has been measured
    double handOffNanoseconds = 50000.0;     ///< a first guess, replaced as hand-offs are measured
    int piecesSinceTrial = 0;
};

} // namespace MORVANTA
