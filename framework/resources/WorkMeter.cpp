/*
 * Keeps a budget, a running total and a spent flag for each kind of work, in meters that may be
 * chained to a parent. charge asks the whole chain before chargeDone adds to it, so a refusal
 * changes no total.
 */
#include "framework/resources/WorkMeter.h"

WorkMeter::WorkMeter (const Budget& b) noexcept
    : budget { b.entriesCompared, b.bytesInflated, b.decodeUnits } {}

WorkMeter::WorkMeter (WorkMeter& p, const Budget& part) noexcept
    : parent (&p), budget { part.entriesCompared, part.bytesInflated, part.decodeUnits } {}

juce::int64 WorkMeter::getLeft (Work kind) const noexcept
{
    const auto i = (int) kind;
    // chargeDone may pass the budget: 130 done of 100 leaves 0, not -30.
    const auto left = spent[i] ? 0 : juce::jmax ((juce::int64) 0, budget[i] - done[i]);
    return parent != nullptr ? juce::jmin (left, parent->getLeft (kind)) : left;
}

bool WorkMeter::isSpent (Work kind) const noexcept
{
    return spent[(int) kind] || (parent != nullptr && parent->isSpent (kind));
}

void WorkMeter::spend (Work kind) noexcept
{
    spent[(int) kind] = true;
}

bool WorkMeter::charge (Work kind, juce::int64 amount) noexcept
{
    if (amount < 0 || isSpent (kind) || amount > getLeft (kind))
        return false;

    chargeDone (kind, amount);
    return true;
}

void WorkMeter::chargeDone (Work kind, juce::int64 amount) noexcept
{
    const auto i = (int) kind;
    done[i] += juce::jmax ((juce::int64) 0, amount);

    // Reaching the budget exactly leaves nothing but does not mark the kind spent.
    if (done[i] > budget[i])
        spent[i] = true;

    if (parent != nullptr)
        parent->chargeDone (kind, amount);
}
