#pragma once

#include "gui/WindowComponent.h"

/**
    The frame both preset settings dialogs share: a window with an "OK"
    button in the bottom-right corner of its content area that closes it.
    Subclasses lay out the rest of the content area.
*/
class PresetSettingsWindow : public WindowComponent
{
public:
    PresetSettingsWindow (const juce::String& componentName, const juce::String& title);
    ~PresetSettingsWindow() override;

    juce::TextButton& getOkButton() noexcept { return okButton; }

    void buttonClicked (juce::Button*) override;
    void resized() override;
    void lookAndFeelChanged() override;

protected:
    /** Places the controls in the content area; the OK button is placed already. */
    virtual void layoutContent (juce::Rectangle<int>) {}

private:
    juce::TextButton okButton { "OK" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSettingsWindow)
};
