/*
 * Flips a phase flag on a timer and reports the flips through blinkStateChanged. Blinking and
 * being held are separate flags, and the timer runs only while the first is set and the second is
 * not.
 */
#include "gui/skin/BlinkingComponent.h"

BlinkingComponent::BlinkingComponent() : timer (std::make_unique<BlinkingComponentTimer> (*this)) {}

BlinkingComponent::~BlinkingComponent()
{
    timer->stopTimer();
}

void BlinkingComponent::startBlinking (int intervalMs)
{
    phase = false;

    if (intervalMs != 0)
        interval = intervalMs;

    blinking = true;

    // A start while held is only recorded; holdBlinking (false) starts the timer later.
    if (! held)
        timer->startTimer (interval);

    blinkStateChanged();
}

void BlinkingComponent::stopBlinking()
{
    if (! blinking)
        return;

    // The phase keeps its last value, so a widget must test isBlinking() along with it.
    blinking = false;
    timer->stopTimer();
    blinkStateChanged();
}

void BlinkingComponent::holdBlinking (bool shouldHold)
{
    if (shouldHold == held)
        return;

    held = shouldHold;

    if (! blinking)
        return;

    // Back in view, it starts again in the bright half.
    phase = false;

    if (held)
        timer->stopTimer();
    else
        timer->startTimer (interval);

    blinkStateChanged();
}

void BlinkingComponent::setBlinking (bool shouldBlink, int intervalMs)
{
    if (shouldBlink)
        startBlinking (intervalMs);
    else
        stopBlinking();
}

bool BlinkingComponent::isBlinking() const noexcept
{
    return blinking;
}

void BlinkingComponent::BlinkingComponentTimer::timerCallback()
{
    owner.phase = ! owner.phase;
    owner.blinkStateChanged();
}
