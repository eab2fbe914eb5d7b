/*
 * Shows a numbered state and turns each click into at most one event id for the listeners. Loading
 * settles the style and state count before the strip is read, since the number of frames follows
 * from both. Parameter updates and direct calls meet in setState, which keeps the number in range
 * for paintButton.
 */
#include "gui/skin/GFXMultiStateButton.h"

#include "gui/skin/GFXToggleButton.h"
#include "gui/skin/SkinXml.h"

#include <cmath>

GFXMultiStateButton::GFXMultiStateButton (const juce::String& componentName) : juce::Button (componentName)
{
    // The state is this class's own number, so JUCE's on/off toggling is kept out of it.
    setClickingTogglesState (false);
    setWantsKeyboardFocus (false);
}

void GFXMultiStateButton::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    GUIController::loadFromXml (element, skin);

    if (element.getTagName().equalsIgnoreCase ("MultiStateButton"))
    {
        const auto styleText = SkinXml::getString (element, "style");

        if (styleText == "2D")
            style = flat;
        else if (styleText == "3D")
            style = pressedIn;

        if (SkinXml::hasAttribute (element, "states"))
            numStates = SkinXml::getInt (element, "states", 2, 2, maxStates);

        // A reload can lower the count: with "states" now 3, a state of 5 becomes 2.
        state = juce::jmin (state, numStates - 1);
        GFXToggleButton::readClickAttributes (*this, element);
    }

    readPlacementThenStrip (element, skin, style == pressedIn ? 2 * numStates : numStates);
}

void GFXMultiStateButton::addAction (const juce::String& type, int eventId, const juce::String&)
{
    // Names must match exactly, letter case included; other types are ignored, and an action that
    // is never bound stays at -1.
    int* action = type == "onClick"          ? &onClick
                : type == "onClickWithCtrl"  ? &onClickWithCtrl
                : type == "onClickWithShift" ? &onClickWithShift
                : type == "onRightClick"     ? &onRightClick
                                             : nullptr;

    if (action != nullptr)
        *action = eventId;
}

void GFXMultiStateButton::updateFromParameter (Parameter* changed)
{
    if (changed == nullptr)
        return;

    const float v = juce::jlimit (0.0f, 1.0f, changed->getNormalisedValue());
    // Rounds to the nearest state: with 5 states, 0.6 gives floor (4 * 0.6 + 0.5) = 2.
    setState ((int) std::floor ((float) (numStates - 1) * v + 0.5f));
}

void GFXMultiStateButton::applySize()     { setSize (frameWidth, frameHeight); }
void GFXMultiStateButton::applyPosition() { setTopLeftPosition (left, top); }

void GFXMultiStateButton::setState (int newState)
{
    newState = juce::jlimit (0, numStates - 1, newState);

    if (state != newState)
    {
        state = newState;
        repaint();
    }
}

void GFXMultiStateButton::clicked (const juce::ModifierKeys& modifiers)
{
    // The order sets the priority when several apply. A modifier with no event bound falls
    // through, so a Ctrl click without "onClickWithCtrl" can still end as a plain "onClick".
    if (modifiers.isCommandDown() && onClickWithCtrl != -1)
        fireEvent (onClickWithCtrl);
    else if (modifiers.isShiftDown() && onClickWithShift != -1)
        fireEvent (onClickWithShift);
    else if (modifiers.isRightButtonDown() && onRightClick != -1)
        fireEvent (onRightClick);
    else
        fireEvent (onClick);
}

void GFXMultiStateButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const int pressed = isMouseOver && isButtonDown ? 1 : 0;

    if (hasFrameImage())
    {
        // The dark blink phase shows state 0 whatever the real state. In the 3D strip frames come
        // in pairs, so state 3 held down is frame 2 * 3 + 1 = 7.
        if (isBlinking() && isBlinkPhaseDark())
            drawFrame (g, style == pressedIn ? pressed : 0);
        else
            drawFrame (g, style == pressedIn ? 2 * state + pressed : state);

        return;
    }

    const auto square = juce::Rectangle<float> (16.0f, 16.0f).withCentre ({ frameWidth * 0.5f, frameHeight * 0.5f });
    g.setColour (juce::Colour::greyLevel (pressed != 0 ? 0.4f : 0.9f));
    g.fillRect (square);
    g.setColour (juce::Colours::black);
    g.drawRect (square, 1.0f);

    // The dot grows from 2 pixels at state 0 to 12 at the last state. The division needs at least
    // two states.
    const float dot = (float) state / (float) (numStates - 1) * 10.0f + 2.0f;
    g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (square.getCentre()));
}
