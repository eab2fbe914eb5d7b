/*
 * Keeps an on/off button in step with a boolean parameter and lets one drag set several of them. A
 * user's click changes JUCE's toggle state first and then reaches the parameter through clicked;
 * parameter updates go the other way without a notification. For a drag, the pressed button
 * reports to its group, which sets the other members through the same click path. Button and group
 * point at each other, and setRadioGroup keeps both sides matched.
 */
#include "gui/skin/GFXToggleButton.h"

#include "gui/skin/SkinXml.h"

#include <limits>

GFXToggleButton::GFXToggleButton (const juce::String& componentName) : juce::Button (componentName)
{
    // JUCE flips the state before it calls clicked, which relies on reading the new value there.
    setClickingTogglesState (true);
    setWantsKeyboardFocus (false);
}

GFXToggleButton::~GFXToggleButton()
{
    // A drag in the group must never reach a deleted toggle.
    setRadioGroup (nullptr);
}

void GFXToggleButton::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    GUIController::loadFromXml (element, skin);

    if (element.getTagName().equalsIgnoreCase ("ToggleButton"))
    {
        const auto styleText = SkinXml::getString (element, "style");

        if (styleText == "2D")
            style = flat;
        else if (styleText == "3D")
            style = pressedIn;

        readClickAttributes (*this, element);
    }

    // This comes after the style is known, because it decides whether the strip is cut into 4
    // frames or 2.
    readPlacementThenStrip (element, skin, style == pressedIn ? 4 : 2);
}

// Works on a plain juce::Button so that unrelated button classes can share it. A missing or
// unknown "clickEvent" leaves the trigger as it was.
void GFXToggleButton::readClickAttributes (juce::Button& button, const juce::XmlElement& element)
{
    const auto clickEvent = SkinXml::getString (element, "clickEvent");

    if (clickEvent == "onPress")
        button.setTriggeredOnMouseDown (true);
    else if (clickEvent == "onRelease")
        button.setTriggeredOnMouseDown (false);

    // This is JUCE's own radio group, where turning one button on turns the others off; 0 means no
    // group. It is separate from the drag group.
    if (SkinXml::hasAttribute (element, "radioGroupId"))
        button.setRadioGroupId (SkinXml::getInt (element, "radioGroupId", 0, 0, std::numeric_limits<int>::max()));
}

void GFXToggleButton::updateFromParameter (Parameter* changed)
{
    // With a notification this would run clicked and write the value back as if the user had
    // changed it.
    if (changed != nullptr)
        setToggleState (changed->getBoolValue(), juce::dontSendNotification);
}

void GFXToggleButton::applySize()     { setSize (frameWidth, frameHeight); }
void GFXToggleButton::applyPosition() { setTopLeftPosition (left, top); }

void GFXToggleButton::setInverted (bool shouldBeInverted)
{
    if (inverted != shouldBeInverted)
    {
        inverted = shouldBeInverted;
        repaint();
    }
}

// Joining, leaving and destruction of a button all come through here, so a button is listed by at
// most one group at a time.
void GFXToggleButton::setRadioGroup (GFXToggleButtonGroup* newGroup)
{
    if (dragGroup == newGroup)
        return;

    if (dragGroup != nullptr)
        dragGroup->buttons.removeFirstMatchingValue (this);

    dragGroup = newGroup;

    if (dragGroup != nullptr)
        dragGroup->buttons.addIfNotAlreadyThere (this);
}

void GFXToggleButton::clicked (const juce::ModifierKeys&)
{
    // Only the user's clicks and drags come here: a parameter update sets the state silently.
    setBoolValueFromUser (getToggleState());
}

void GFXToggleButton::mouseDown (const juce::MouseEvent& e)
{
    juce::Button::mouseDown (e);

    // The base call has to come first: with "onPress" it has already flipped the toggle, so the
    // group gets the new state.
    if (dragGroup != nullptr)
        dragGroup->pressed (e.getScreenPosition(), getToggleState());
}

void GFXToggleButton::mouseDrag (const juce::MouseEvent& e)
{
    juce::Button::mouseDrag (e);

    if (dragGroup != nullptr)
        dragGroup->dragged (e.getScreenPosition());
}

void GFXToggleButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    // Inversion affects the drawing only; the toggle state and the parameter keep their real
    // value.
    const bool shownOn = getToggleState() != inverted;

    if (hasFrameImage())
    {
        int frame = 0;

        // Disabled buttons and the dark blink phase use frame 0. Otherwise a 3D button that is on
        // and held down gets 2 + 1 = 3.
        if (isEnabled() && ! (isBlinking() && isBlinkPhaseDark()))
            frame = style == flat ? (shownOn ? 1 : 0)
                                  : (shownOn ? 2 : 0) + (isMouseOver && isButtonDown ? 1 : 0);

        drawFrame (g, frame);
        return;
    }

    const auto bounds = getLocalBounds();
    g.setColour (juce::Colour::greyLevel (0.7f));
    g.drawRect (bounds, 1);

    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (13.0f));
    g.drawFittedText (shownOn ? "On" : "Off", bounds, juce::Justification::centredTop, 2, 0.7f);

    if (auto* bound = getParameter())
        g.drawFittedText (bound->getName(), bounds, juce::Justification::centredBottom, 2, 0.7f);

    // The 32 pixels are kept free for the texts: a button 60 wide and 72 high gets 0.75 * 40 = 30.
    // At a height of 32 or less there is no circle.
    const float diameter = 0.75f * (float) juce::jmin (getHeight() - 32, getWidth());

    if (diameter > 0.0f)
    {
        const auto circle = juce::Rectangle<float> (diameter, diameter).withCentre (bounds.toFloat().getCentre());

        if (shownOn)
            g.fillEllipse (circle);
        else
            g.drawEllipse (circle, 1.0f);
    }
}

//==============================================================================
GFXToggleButtonGroup::~GFXToggleButtonGroup()
{
    // The pointer is cleared directly because setRadioGroup would remove entries from the array
    // during this loop.
    for (auto* button : buttons)
        button->dragGroup = nullptr;
}

void GFXToggleButtonGroup::addButton (GFXToggleButton* button)
{
    if (button != nullptr)
        button->setRadioGroup (this);
}

void GFXToggleButtonGroup::removeButton (GFXToggleButton* button)
{
    // The check keeps a button that belongs to another group from being taken out of it.
    if (button != nullptr && button->getRadioGroup() == this)
        button->setRadioGroup (nullptr);
}

void GFXToggleButtonGroup::pressed (juce::Point<int> screenPosition, bool newState)
{
    // Screen coordinates are used because the press and the members belong to different
    // components.
    pressX = screenPosition.x;
    pressY = screenPosition.y;
    stateAfterPress = newState;
}

void GFXToggleButtonGroup::dragged (juce::Point<int> screenPosition)
{
    const int lo = juce::jmin (pressX, screenPosition.x), hi = juce::jmax (pressX, screenPosition.x);

    // A member's click may change the group (or delete members): walk a copy, checking each is still here.
    const auto members = buttons;

    for (auto* button : members)
    {
        // This compares addresses only, so a toggle deleted by an earlier click is skipped without
        // being touched.
        if (! buttons.contains (button))
            continue;

        // For a button at 100 with width 20 the edges are 100 and 119. A drag from 110 to 125
        // covers 119 and sets it; one from 105 to 115 covers neither edge and leaves it alone.
        const int leftEdge = button->getScreenX(), rightEdge = leftEdge + button->getWidth() - 1;

        // JUCE does nothing when the state is unchanged, so repeated drag events click a member
        // only when it really flips.
        if ((leftEdge >= lo && leftEdge <= hi) || (rightEdge >= lo && rightEdge <= hi))
            button->setToggleState (stateAfterPress, juce::sendNotificationSync);
    }
}
