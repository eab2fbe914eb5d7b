#pragma once

#include <juce_events/juce_events.h>

#include <memory>

/**
    Lets a widget blink: while blinking, a timer flips the phase and tells the
    widget, which draws its "off" look in the dark half. The interval given to
    a start is kept for later starts that give 0.
*/
class BlinkingComponent
{
public:
    static constexpr int defaultIntervalMs = 150;

    BlinkingComponent();
    virtual ~BlinkingComponent();

    /** Called on every phase change and on start and stop; repaint here. */
    virtual void blinkStateChanged() {}

    /** Starts in the bright half; 0 keeps the stored interval. */
    void startBlinking (int intervalMs = 0);
    void stopBlinking();
    void setBlinking (bool shouldBlink, int intervalMs = 0);

    /** True from a start to a stop, also while held. */
    bool isBlinking() const noexcept;

    /** A hidden widget holds its blink: its timer stops (and costs nothing) until released,
        when it goes on blinking if it was. */
    void holdBlinking (bool shouldHold);
    bool isBlinkTimerRunning() const noexcept { return timer->isTimerRunning(); }

    /** True in the dark half of a blink. */
    bool isBlinkPhaseDark() const noexcept { return phase; }

    /** The interval the next start with 0 (or the running blink) uses. */
    int getBlinkInterval() const noexcept { return interval; }

private:
    class BlinkingComponentTimer : public juce::Timer
    {
    public:
        explicit BlinkingComponentTimer (BlinkingComponent& o) : owner (o) {}
        void timerCallback() override;

    private:
        BlinkingComponent& owner;
    };

    bool phase = false, blinking = false, held = false;
    std::unique_ptr<BlinkingComponentTimer> timer;
    int interval = defaultIntervalMs;

    JUCE_DECLARE_NON_COPYABLE (BlinkingComponent)
};
