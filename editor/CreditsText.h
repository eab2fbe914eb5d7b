#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The credits of the about box: the whole text in one label that scrolls
    upwards by one pixel every 50 ms while scrolling is on, and starts again
    from below once it has passed the top.
*/
class CreditsText : public juce::Component,
                    private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void creditsClicked (CreditsText*) = 0;
    };

    static constexpr int scrollIntervalMs = 50;
    static constexpr int restartGap = 5;

    explicit CreditsText (const juce::String& text);
    ~CreditsText() override;

    void addListener (Listener* listener)    { listeners.addIfNotAlreadyThere (listener); }
    void removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

    /** Puts the text just below the visible area and scrolls from there. */
    void startScrolling();
    void stopScrolling();
    bool isScrolling() const noexcept { return isTimerRunning(); }

    /** One step of the scroll (what each timer tick does). */
    void scrollOneStep();

    const juce::Label& getLabel() const noexcept { return label; }
    int getNumLines() const noexcept { return numLines; }

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void timerCallback() override { scrollOneStep(); }
    void putLabelBelow();

    juce::Label label;
    int numLines = 0;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreditsText)
};
