#pragma once

#include "gui/LookAndFeelFollower.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor's one-line message strip. Each message has a priority: a less
    important message never overwrites a more important one. Temporary
    messages clear themselves after three seconds.
*/
class StatusBar : public juce::Component,
                  public juce::SettableTooltipClient,
                  private juce::Timer
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x0F004001,
        textColourId       = 0x0F004002
    };

    static constexpr int temporaryMessageMs = 3000;

    StatusBar();

    /** Shown until replaced or cleared. */
    void showMessage (const juce::String& text, int priority, bool clearFirst = false);

    /** Shown for three seconds. */
    void showTemporaryMessage (const juce::String& text, int priority, bool clearFirst = false);

    /** Clears unless a message of higher priority is shown; -1 always clears. */
    void clearMessage (int priority = -1);

    /** Shows text unless it is already shown or a higher priority is shown;
        a duration of 1 ms or more clears it after that time. */
    void setMessage (const juce::String& text, int priority, int durationMs);

    const juce::String& getText() const noexcept { return text; }
    int getPriority() const noexcept { return priority; }
    bool isClearPending() const noexcept { return isTimerRunning(); }
    int getClearDelayMs() const noexcept { return getTimerInterval(); }
    const juce::Font& getFont() const noexcept { return font; }
    /** True when the text is wider than the line: it is drawn up to an ellipsis, and whole as the tooltip. */
    bool isTextCut() const;

    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;
    void updateTooltip();

    juce::Font font;
    juce::String text;
    int priority = 0;
    LookAndFeelFollower lookAndFeelFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
