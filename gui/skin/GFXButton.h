#pragma once

#include "gui/skin/BaseGFXController.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A push button that fires editor events ("onClick", "onClickWithCtrl",
    "onRightClick"; Ctrl is the command modifier) and, bound to a parameter,
    holds it true while pressed. Skin attributes: clickEvent ("onRelease" or
    "onPress"; a bound button always fires on press) and autorepeat ("yes":
    fires again after 1000 ms, then every 100 ms while held).
*/
class GFXButton : public BaseGFXController,
                  public juce::Button,
                  private juce::Timer
{
public:
    static constexpr int repeatDelayMs = 1000, repeatIntervalMs = 100;

    explicit GFXButton (const juce::String& componentName = {});
    ~GFXButton() override;

    using GUIController::addListener;
    using juce::Button::addListener;

    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;
    void addAction (const juce::String& type, int eventId, const juce::String& displayName) override;

    int getEventId (const juce::String& actionType) const;
    bool repeatsWhileHeld() const noexcept { return autoRepeat; }

protected:
    void clicked (const juce::ModifierKeys& modifiers) override;
    void buttonStateChanged() override;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;

private:
    void timerCallback() override;
    void updateTooltip (const juce::ModifierKeys& modifiers);

    struct Action
    {
        int id = -1;
        juce::String displayName;
    };

    Action onClick, onClickWithCtrl, onRightClick;
    bool lastPressed = false;
    bool autoRepeat = false;
};
