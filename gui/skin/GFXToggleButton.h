#pragma once

#include "gui/skin/BaseGFXController.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GFXToggleButtonGroup;

/**
    An on/off button over a boolean parameter. Style "2D" has a strip of two
    frames (off, on), "3D" of four (off, off pressed, on, on pressed);
    "inverted" shows the opposite state (the editor marks the arpeggiator's
    current step with it). Toggles of one drag group can be set together by
    pressing one and dragging across the others.
*/
class GFXToggleButton : public BaseGFXController,
                        public juce::Button
{
public:
    enum Style { flat = 0, pressedIn = 1 };

    explicit GFXToggleButton (const juce::String& componentName = {});
    ~GFXToggleButton() override;

    using GUIController::addListener;
    using juce::Button::addListener;

    /** The bindings; on its own tag style, clickEvent and radioGroupId; "pos" and "size"; then the strip. */
    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;
    void updateFromParameter (Parameter* changed) override;
    void applySize() override;
    void applyPosition() override;
    void blinkStateChanged() override { repaint(); }

    void setInverted (bool shouldBeInverted);
    bool isInverted() const noexcept { return inverted; }

    /** Leaves the old drag group and joins the new one (null: none). */
    void setRadioGroup (GFXToggleButtonGroup* newGroup);
    GFXToggleButtonGroup* getRadioGroup() const noexcept { return dragGroup; }

    Style getStyle() const noexcept { return style; }

    /** clickEvent ("onRelease", "onPress") and radioGroupId, read the same way by the multi-state button. */
    static void readClickAttributes (juce::Button& button, const juce::XmlElement& element);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

protected:
    void clicked (const juce::ModifierKeys& modifiers) override;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    friend class GFXToggleButtonGroup;

    Style style = flat;
    bool inverted = false;
    GFXToggleButtonGroup* dragGroup = nullptr;
};

/**
    Toggles that one drag sets together: the press records where it began and
    the toggle's new state; dragging sets every member whose left or right
    edge lies between the press and the mouse (horizontally, on screen) to
    that state. Members are not owned; each leaves the group when destroyed.
*/
class GFXToggleButtonGroup
{
public:
    GFXToggleButtonGroup() = default;
    ~GFXToggleButtonGroup();

    void addButton (GFXToggleButton* button);
    void removeButton (GFXToggleButton* button);
    int getNumButtons() const noexcept { return buttons.size(); }

    void pressed (juce::Point<int> screenPosition, bool newState);
    void dragged (juce::Point<int> screenPosition);

private:
    friend class GFXToggleButton;

    juce::Array<GFXToggleButton*> buttons;
    int pressX = 0, pressY = 0;
    bool stateAfterPress = false;

    JUCE_DECLARE_NON_COPYABLE (GFXToggleButtonGroup)
};
