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

    timer->startTimer (interval);
    blinkStateChanged();
}

void BlinkingComponent::stopBlinking()
{
    if (! timer->isTimerRunning())
        return;

    timer->stopTimer();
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
    return timer->isTimerRunning();
}

void BlinkingComponent::BlinkingComponentTimer::timerCallback()
{
    owner.phase = ! owner.phase;
    owner.blinkStateChanged();
}
