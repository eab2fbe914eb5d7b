#pragma once

#include "gui/BoolParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    A text button with an icon square on its left or right, separated from
    the text by a thin line. A second icon can stand for the toggled-on state.
    Can be bound to a boolean parameter.
*/
class TextButtonWithIcon : public juce::TextButton,
                           public BoolParameterBinding
{
public:
    explicit TextButtonWithIcon (const juce::String& name);

    /** Copies both drawings; without a toggled icon the normal one shows in both states. */
    void setIcons (const juce::Drawable& normal, const juce::Drawable* toggled);

    void setIconBorder (juce::BorderSize<int>);
    void setIconOnRight (bool);
    juce::BorderSize<int> getIconBorder() const noexcept { return iconBorder; }
    bool isIconOnRight() const noexcept { return iconOnRight; }

    void setText (const juce::String& text, bool fit);
    /** Height -1 keeps the current height. */
    void fitToText (int height);

    /** The icon square in local coordinates. */
    juce::Rectangle<int> getIconArea() const;

    juce::Drawable* getNormalIcon() const noexcept  { return normalIcon.get(); }
    juce::Drawable* getToggledIcon() const noexcept { return toggledIcon.get(); }

    void resized() override;
    void buttonStateChanged() override;
    void enablementChanged() override;
    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

private:
    int getIconSide() const noexcept;
    void showIconOfState();

    bool iconOnRight = false;
    juce::BorderSize<int> iconBorder { 1 };
    std::unique_ptr<juce::Drawable> normalIcon, toggledIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButtonWithIcon)
};
