#pragma once

#include "gui/BoolParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    A check box: a raised square as high as the control, a tick drawing when
    checked, the text to its right. Clicking toggles it. Can be bound to a
    boolean parameter.
*/
class CheckBox_V2 : public juce::TextButton,
                    public BoolParameterBinding
{
public:
    explicit CheckBox_V2 (const juce::String& text = {});

    bool isChecked() const noexcept { return getToggleState(); }
    void setChecked (bool checked, juce::NotificationType notification);

    /** Text width + 1.2 x height; height -1 keeps the current height. */
    void setHeightAndFitWidth (int height);

    const juce::Drawable& getTick() const noexcept { return *tick; }

    void resized() override;
    void buttonStateChanged() override;
    void enablementChanged() override;
    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

private:
    void updateTick();

    std::unique_ptr<juce::Drawable> tick;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckBox_V2)
};
