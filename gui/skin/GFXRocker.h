#pragma once

#include "gui/skin/BaseGFXController.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A two-sided rocker that fires events on the press: a vertical one is
    "more" in its upper half, a horizontal one "less" in its left half
    ("onLessClick", "onMoreClick", and the "...WithCtrl" forms with the command
    modifier). Its strip has three frames: less pressed, at rest, more pressed.
*/
class GFXRocker : public BaseGFXController,
                  public juce::Component
{
public:
    enum Type { vertical = 0, horizontal = 1 };
    enum State { lessPressed = 0, atRest = 1, morePressed = 2 };

    explicit GFXRocker (const juce::String& componentName = {});

    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;
    void addAction (const juce::String& type, int eventId, const juce::String& displayName) override;

    Type getType() const noexcept   { return type; }
    State getState() const noexcept { return state; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    Type type = vertical;
    State state = atRest;
    bool dragging = false;
    int onLessClick = -1, onMoreClick = -1, onLessClickWithCtrl = -1, onMoreClickWithCtrl = -1;
};
