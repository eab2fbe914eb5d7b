/*
 * Advances a beat position by a fixed step per sample and derives from it a gate that opens on
 * ticks. Setters mark the schedule dirty; the next processSample has updateSchedule pick the
 * following state and a countdown in samples, then counts down to it. Gate and running changes are
 * left in atomic flags, which handleAsyncUpdate turns into listener calls on the message thread.
 */
#include "engine/arp/Clock.h"

#include <climits>
#include <cmath>

#include "engine/dsp/RepeatedAddition.h"

Clock::Clock()
{
    setGateLength (0.5);
    setTicksPerBeat (4.0);
    setSampleRate (44100.0);
    stop();
}

Clock::~Clock()
{
    cancelPendingUpdate();
}

void Clock::setGateLength (double newGateLength) noexcept
{
    if (newGateLength != gateLength) { gateLength = newGateLength; dirty = true; }
}

void Clock::setTicksPerBeat (double newTicksPerBeat) noexcept
{
    if (newTicksPerBeat != ticksPerBeat) { ticksPerBeat = newTicksPerBeat; dirty = true; }
}

void Clock::setSampleRate (double newSampleRate) noexcept
{
    if (newSampleRate != sampleRate) { sampleRate = newSampleRate; dirty = true; }
}

void Clock::setBpm (double newBpm) noexcept
{
    if (newBpm != bpm) { bpm = newBpm; dirty = true; }
}

void Clock::setPosition (double newPosition) noexcept
{
    if (newPosition != position) { position = newPosition; dirty = true; }
}

void Clock::start (double startPosition) noexcept
{
    if (running)
        return;

    dirty = true;
    position = 0.0;
    // With -1, the first step at or past 0 opens the gate and reports a first change, even between
    // two ticks.
    state = -1;
    running = true;
    notifyRunningChanged();
    setPosition (startPosition);
}

void Clock::stop() noexcept
{
    if (! running)
        return;

    dirty = true;
    position = 0.0;
    state = -1;
    running = false;
    notifyRunningChanged();
}

void Clock::reset() noexcept
{
    dirty = true;
    position = 0.0;
    state = -1;
}

bool Clock::canRun() const noexcept
{
    // A tempo of 0 (the start value) or a broken rate would make the countdown infinite.
    return bpm > 0.0 && std::isfinite (bpm)
        && sampleRate > 0.0 && std::isfinite (sampleRate)
        && ticksPerBeat > 0.0 && std::isfinite (ticksPerBeat)
        && std::isfinite (gateLength) && std::isfinite (position);
}

int Clock::samplesUntil (double x) const noexcept
{
    // At 44100 Hz and 120 bpm a beat is 22050 samples, so a target 0.125 beats away gives 2756.25,
    // rounded up to 2757. NaN fails the first comparison below and becomes INT_MAX.
    const double samples = std::ceil (sampleRate * 60.0 / bpm * (x - position));

    // Clamp before the conversion: a far target must not overflow the counter.
    if (! (samples < (double) INT_MAX))
        return INT_MAX;
    if (samples < (double) INT_MIN)
        return INT_MIN;
    return (int) samples;
}

void Clock::updateSchedule() noexcept
{
    advance = beatsPerSample (sampleRate, bpm);

    const double p = position;
    const double tick = 1.0 / ticksPerBeat;

    if (p < 0.0)
    {
        // Keep waiting for 0: recomputed every sample, no change.
        state = -1;
        nextState = 0;
        // Being nonzero it blocks a change, and being negative it makes processSample mark the
        // schedule dirty again.
        countdown = -1;
        return;
    }

    if (state == -1)
    {
        nextState = 0;
        countdown = 0;
        return;
    }

    // With 4 ticks per beat, gate length 0.5 and p = 0.3, tick is 0.25, next 0.5, previous 0.25
    // and gateEnd 0.375. A position exactly on a tick counts as the end of the interval before it.
    const double next = std::ceil (p / tick) * tick;
    const double previous = next - tick;
    const double gate = tick * gateLength;
    const double gateEnd = previous + gate;
    const double tolerance = 0.005 * tick;

    // A closed gate still opens if the tick was passed by no more than the tolerance; later than
    // that it waits for the next tick.
    if (p <= gateEnd)
    {
        if (state == 0)      { nextState = 1; countdown = samplesUntil (gateEnd); }
        else if (state == 1) { nextState = 0; countdown = p <= previous + tolerance ? 0 : samplesUntil (next); }
    }
    else
    {
        // An open gate found here closes at once, unless the next tick is within the tolerance:
        // then it stays on until that tick's gate ends.
        if (state == 1)      { nextState = 0; countdown = samplesUntil (next); }
        else if (state == 0) { nextState = 1; countdown = p <= next - tolerance ? 0 : samplesUntil (next + gate); }
    }
}

bool Clock::processSample() noexcept
{
    if (! running)
        return false;

    if (! canRun())
    {
        // Hold everything until a usable tempo arrives; recompute then.
        dirty = true;
        changedNow = false;
        return false;
    }

    if (dirty)
    {
        updateSchedule();
        dirty = false;
    }

    bool changed = false;

    if (countdown != 0)
    {
        changedNow = false;
    }
    else if (state == nextState && state != -1)
    {
        changedNow = false;
    }
    else
    {
        positionAtChange = position;
        firstChange = (state == -1);
        state = nextState;
        changedNow = true;
        changed = true;
        notifyGateChanged();
    }

    // After a change the countdown is 0, so the next sample schedules again from the position
    // actually reached.
    if (countdown <= 0)
        dirty = true;

    if (countdown != INT_MIN)
        --countdown;

    position += advance;
    return changed;
}

// The count must not exceed getQuietSamples: that many leaves the countdown at 0 for processSample
// to act on, while more would skip past the change.
void Clock::skipQuietSamples (int samples) noexcept
{
    if (samples <= 0)
        return;
    changedNow = false;
    countdown -= samples;
    // The same double as processSample's additions, one per sample.
    addRepeatedly (position, advance, samples);
}

bool Clock::isNearerPreviousTick() const noexcept
{
    if (! (ticksPerBeat > 0.0) || ! std::isfinite (ticksPerBeat))
        return false;

    const double tick = 1.0 / ticksPerBeat;
    const double next = std::ceil (position / tick) * tick;
    const double previous = next - tick;
    return (next - position) > (position - previous);
}

void Clock::postIfObserved() noexcept
{
    // Posting costs a message-queue lock; nobody to tell means nothing to post.
    if (listenerCount.load (std::memory_order_acquire) > 0)
        triggerAsyncUpdate();
}

void Clock::notifyRunningChanged() noexcept
{
    runningChanged.store (1);
    postIfObserved();
}

void Clock::notifyGateChanged() noexcept
{
    // Set before posting so the handler finds it; changes that arrive before the handler runs
    // merge into one call.
    gateChanged.store (1);
    postIfObserved();
}

void Clock::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    listeners.addIfNotAlreadyThere (listener);
    listenerCount.store (listeners.size(), std::memory_order_release);
}

void Clock::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
    listenerCount.store (listeners.size(), std::memory_order_release);
}

template <typename Callback>
void Clock::callListeners (Callback&& callback)
{
    // Last added first, re-reading the size so a listener may remove itself.
    for (int i = listeners.size(); --i >= 0;)
    {
        callback (*listeners.getUnchecked (i));
        // If the callback at index 2 empties the list, i becomes 0 and the loop ends instead of
        // reading a removed entry.
        i = juce::jmin (i, listeners.size());
    }
}

void Clock::handleAsyncUpdate()
{
    if (runningChanged.exchange (0) == 1)
        callListeners ([this] (Listener& l) { l.clockRunningChanged (this); });

    if (gateChanged.exchange (0) == 1)
        callListeners ([this] (Listener& l) { l.clockGateChanged (this); });
}
