#pragma once

#include "gui/skin/BaseGFXController.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A button that shows one of N states (from its parameter or set by the
    editor) and fires one of four events by modifier: "onClickWithCtrl",
    "onClickWithShift", "onRightClick", else "onClick". Clicking changes
    neither the state nor the parameter. Style "2D" has a strip of N frames,
    "3D" of 2N (each state also pressed).
*/
class GFXMultiStateButton : public BaseGFXController,
                            public juce::Button
{
public:
    enum Style { flat = 0, pressedIn = 1 };
    static constexpr int maxStates = 1024;

    explicit GFXMultiStateButton (const juce::String& componentName = {});

    using GUIController::addListener;
    using juce::Button::addListener;
    using juce::Button::setState;

    /** The bindings; on its own tag style, states, clickEvent and radioGroupId; "pos" and "size"; then the strip. */
    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;
    void addAction (const juce::String& type, int eventId, const juce::String& displayName) override;
    void updateFromParameter (Parameter* changed) override;
    void applySize() override;
    void applyPosition() override;
    void blinkStateChanged() override { repaint(); }
    /** Hidden, it holds its blink (the arpeggiator's length rows are hidden most of the time). */
    void visibilityChanged() override
    {
        juce::Button::visibilityChanged();
        holdBlinking (! isVisible());
    }

    /** Clamped to the state count; repaints on a change. */
    void setState (int newState);
    int getState() const noexcept      { return state; }
    int getNumStates() const noexcept  { return numStates; }
    Style getStyle() const noexcept    { return style; }

protected:
    void clicked (const juce::ModifierKeys& modifiers) override;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    Style style = flat;
    int numStates = 2;
    int state = 0;
    int onClick = -1, onClickWithCtrl = -1, onClickWithShift = -1, onRightClick = -1;
};
