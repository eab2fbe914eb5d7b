/*
 * Paints the box and the text itself, while the check mark is a child drawable that is shown,
 * faded and scaled as needed. State changes meet in buttonStateChanged, which first offers the
 * toggle state to the bound parameter and then brings the tick in line. The constructor makes the
 * tick first, because resizing and updating use it without a null check.
 */
#include "gui/CheckBox_V2.h"

#include "gui/ButtonDrawing.h"
#include "gui/DefaultLookAndFeel.h"

namespace
{
    // A bold check mark on the usual 32 x 32 icon square.
    const char tickSvg[] =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">"
        "<rect x=\"0\" y=\"0\" width=\"32\" height=\"32\" fill=\"#000000\" fill-opacity=\"0\"/>"
        "<path d=\"M6 17 L13 24 L26 8\" fill=\"none\" stroke=\"#000000\" stroke-width=\"4.5\""
        " stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>";
}

CheckBox_V2::CheckBox_V2 (const juce::String& text)
    : juce::TextButton (text), BoolParameterBinding (static_cast<juce::Button&> (*this))
{
    // The size leaves out the string's terminating zero.
    tick = DefaultLookAndFeel::createDrawableFromSVG (tickSvg, sizeof (tickSvg) - 1);
    jassert (tick != nullptr);
    // The tick lies over the box, so clicks have to pass through it to the button.
    tick->setInterceptsMouseClicks (false, false);
    tick->setWantsKeyboardFocus (false);
    addChildComponent (*tick);

    setWantsKeyboardFocus (false);
    setClickingTogglesState (true);
    updateTick();
}

void CheckBox_V2::setChecked (bool checked, juce::NotificationType notification)
{
    setToggleState (checked, notification);
}

void CheckBox_V2::setHeightAndFitWidth (int height)
{
    const int h = height < 0 ? getHeight() : height;
    const int textWidth = getLookAndFeel().getTextButtonFont (*this, h).getStringWidth (getButtonText());
    // At a height of 20 the control is 24 pixels wider than its text, which is the same offset at
    // which paintButton starts the text.
    setSize (textWidth + (int) (1.2f * (float) h), h);
}

void CheckBox_V2::resized()
{
    const int side = juce::jmax (0, getHeight() - 6);

    // At a height of 20 the tick gets 14 x 14 pixels, one pixel inside the 16 x 16 box that
    // paintButton draws at (2, 2).
    if (side > 0)
        tick->setTransformToFit (juce::Rectangle<int> (3, 3, side, side).toFloat(), juce::RectanglePlacement::centred);
}

void CheckBox_V2::updateTick()
{
    tick->setAlpha (isEnabled() ? 1.0f : 0.5f);
    tick->setVisible (getToggleState());
}

void CheckBox_V2::buttonStateChanged()
{
    writeToggleStateToParameter();
    updateTick();
}

void CheckBox_V2::enablementChanged()
{
    updateTick();
    juce::TextButton::enablementChanged();
}

void CheckBox_V2::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const int h = getHeight();
    const auto base = ButtonDrawing::treatColour (*this, findColour (buttonColourId), isMouseOver, isButtonDown);

    juce::Path box;
    const float side = (float) juce::jmax (0, h - 4);
    box.addRoundedRectangle (2.0f, 2.0f, side, side, 4.0f);
    ButtonDrawing::drawRaisedShape (g, box, base, (float) h, 0.4f * base.getFloatAlpha());

    const int textX = (int) (1.2f * (float) h);
    const auto textColour = findColour (juce::Label::textColourId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f);
    ButtonDrawing::drawButtonText (g, *this, textColour, { textX, 0, juce::jmax (0, getWidth() - textX), h },
                                   juce::Justification::centredLeft);
}
