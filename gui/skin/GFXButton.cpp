/*
 * Turns presses into editor events and, when a parameter is bound, into its true or false value. A
 * click picks one of three stored actions by its modifiers, and the id -1 marks an action that was
 * not set. State changes drive both the parameter and the repeat timer, whose callback goes
 * through the same clicked method as a real press.
 */
#include "gui/skin/GFXButton.h"

#include "gui/skin/SkinXml.h"

GFXButton::GFXButton (const juce::String& componentName) : juce::Button (componentName)
{
    setWantsKeyboardFocus (false);

    const juce::Font font (12.0f);
    setSize (componentName.isEmpty() ? 18 : font.getStringWidth (componentName) + 8, 18);
}

GFXButton::~GFXButton()
{
    stopTimer();
}

void GFXButton::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    BaseGFXController::loadFromXml (element, skin);

    if (element.getTagName().equalsIgnoreCase ("Button"))
    {
        const auto clickEvent = SkinXml::getString (element, "clickEvent");

        if (clickEvent == "onPress")
            setTriggeredOnMouseDown (true);
        else if (clickEvent == "onRelease")
            setTriggeredOnMouseDown (false);

        const auto repeat = SkinXml::getString (element, "autorepeat");

        if (repeat == "yes")
            autoRepeat = true;
        else if (repeat == "no")
            autoRepeat = false;
    }

    // The parameter is true exactly while the button is held.
    if (getParameter() != nullptr)
        setTriggeredOnMouseDown (true);

    // The apply hooks are not overridden here, so the bounds are set once the frame size and
    // position are both known; they replace the constructor's size.
    setBounds (left, top, frameWidth, frameHeight);
}

void GFXButton::addAction (const juce::String& type, int eventId, const juce::String& displayName)
{
    Action* action = type == "onClick"         ? &onClick
                   : type == "onClickWithCtrl" ? &onClickWithCtrl
                   : type == "onRightClick"    ? &onRightClick
                                               : nullptr;

    if (action != nullptr)
        *action = { eventId, displayName };
}

int GFXButton::getEventId (const juce::String& actionType) const
{
    return actionType == "onClick"         ? onClick.id
         : actionType == "onClickWithCtrl" ? onClickWithCtrl.id
         : actionType == "onRightClick"    ? onRightClick.id
                                           : -1;
}

void GFXButton::clicked (const juce::ModifierKeys& modifiers)
{
    // Command wins over the right button, so both together fire onClickWithCtrl. Only a right
    // click falls back to onClick when it has no action.
    if (modifiers.isCommandDown())
        fireEvent (onClickWithCtrl.id);
    else if (modifiers.isRightButtonDown())
        fireEvent (onRightClick.id != -1 ? onRightClick.id : onClick.id);
    else
        fireEvent (onClick.id);
}

void GFXButton::buttonStateChanged()
{
    const bool pressed = isDown();

    if (autoRepeat)
    {
        // The running check keeps another state change during the same press from restarting the
        // delay.
        if (! pressed)
            stopTimer();
        else if (! isTimerRunning())
            startTimer (repeatDelayMs);
    }

    // JUCE also calls this for hover changes; lastPressed lets only a press or release reach the
    // parameter.
    if (getParameter() != nullptr && pressed != lastPressed)
        setBoolValueFromUser (pressed);

    lastPressed = pressed;
}

void GFXButton::timerCallback()
{
    if (! isDown())
    {
        stopTimer();
        return;
    }

    // Set before the click, so a stop reached from the click is not undone. Held for 1250 ms, the
    // timer fires at about 1000, 1100 and 1200 ms.
    startTimer (repeatIntervalMs);
    clicked (juce::ModifierKeys::currentModifiers);
}

void GFXButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    updateTooltip (e.mods);
}

void GFXButton::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    juce::Button::modifierKeysChanged (modifiers);
    updateTooltip (modifiers);
}

void GFXButton::updateTooltip (const juce::ModifierKeys& modifiers)
{
    setTooltip (modifiers.isCommandDown() && onClickWithCtrl.id != -1 ? onClickWithCtrl.displayName
                                                                      : onClick.displayName);
}

void GFXButton::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const bool pressed = isMouseOver && isButtonDown;

    if (hasFrameImage())
    {
        // With a one-frame strip drawFrame clamps 1 to 0, so the pressed look equals the normal
        // one.
        drawFrame (g, pressed ? 1 : 0);
        return;
    }

    g.fillAll (juce::Colour::greyLevel (pressed ? 0.4f : 0.9f));
    g.setColour (juce::Colours::black);
    g.drawRect (getLocalBounds(), 1);
    g.setColour (isEnabled() ? juce::Colours::black : juce::Colours::grey);
    g.setFont (juce::Font (12.0f));
    g.drawText (getName(), getLocalBounds(), juce::Justification::centred, false);
}
