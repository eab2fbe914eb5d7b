#pragma once

#include <juce_core/juce_core.h>

/**
    The work one load of outside input does, charged as it is done: entries compared while names
    are looked up, bytes inflated wherever zlib runs (archive entries and image data), and decode
    units (rows and blocks decoded, about 8 ns each in Release). Every reader of the load draws on
    the same meter, and each stops before work that would pass what is left of its kind; the kind
    is then spent, and the load says which one stopped it.

    A part of a load (one package of a list) draws a smaller budget of its own from the same
    meter: what it charges is charged to the whole too, and it is spent when either is.

    Not thread-safe: one load runs on one thread.
*/
class WorkMeter
{
public:
    enum class Work { entriesCompared, bytesInflated, decodeUnits };
    static constexpr int numKinds = 3;

    struct Budget
    {
        juce::int64 entriesCompared = 0, bytesInflated = 0, decodeUnits = 0;
    };

    explicit WorkMeter (const Budget& budget) noexcept;
    /** A part of the parent's load with a budget of its own; the parent must outlive it. */
    WorkMeter (WorkMeter& parent, const Budget& part) noexcept;

    /** Charges work about to be done: false, and nothing charged, when it passes what is left
        (the caller skips that work; smaller work may still fit). A spent kind takes no charge. */
    bool charge (Work kind, juce::int64 amount) noexcept;
    /** Charges work that is done already, whatever is left (a read that found its entry longer
        than it said): the kind is spent when it went past. */
    void chargeDone (Work kind, juce::int64 amount) noexcept;

    /** What can still be charged of that kind, here and in every meter this one draws on. */
    juce::int64 getLeft (Work kind) const noexcept;
    /** What was charged of that kind here. */
    juce::int64 getDone (Work kind) const noexcept       { return done[(int) kind]; }
    bool isSpent (Work kind) const noexcept;

    /** Marks the kind spent: a reader found that its next step would pass what is left. */
    void spend (Work kind) noexcept;

private:
    WorkMeter* const parent = nullptr;
    juce::int64 budget[numKinds] {}, done[numKinds] {};
    bool spent[numKinds] {};

    JUCE_DECLARE_NON_COPYABLE (WorkMeter)
};
