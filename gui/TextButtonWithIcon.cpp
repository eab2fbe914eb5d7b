/*
 * Lays out and paints a button made of an icon square, a separator line and a text. Two drawings
 * are held as child components, and the toggle state decides which one is visible. Their place
 * follows the button's height and the icon border, so each setter that changes the layout calls
 * resized() itself. State changes also go to the bound parameter.
 */
#include "gui/TextButtonWithIcon.h"

#include "gui/ButtonDrawing.h"

TextButtonWithIcon::TextButtonWithIcon (const juce::String& name)
    : juce::TextButton (name), BoolParameterBinding (static_cast<juce::Button&> (*this))
{
    setTooltip (name);
    setWantsKeyboardFocus (false);
}

void TextButtonWithIcon::setIcons (const juce::Drawable& normal, const juce::Drawable* toggled)
{
    // The old copies leave the child list before the assignments below delete them.
    if (normalIcon != nullptr)
        removeChildComponent (normalIcon.get());

    if (toggledIcon != nullptr)
        removeChildComponent (toggledIcon.get());

    normalIcon = normal.createCopy();
    // Without a toggled drawing a second copy of the normal one is made, so both pointers are set
    // together; showIconOfState() tests only normalIcon and relies on this.
    toggledIcon = (toggled != nullptr ? *toggled : normal).createCopy();

    for (auto* icon : { normalIcon.get(), toggledIcon.get() })
    {
        // Clicks on the icon must reach the button beneath it.
        icon->setInterceptsMouseClicks (false, false);
        icon->setWantsKeyboardFocus (false);
        addChildComponent (icon);
    }

    // The new copies are hidden and have neither place nor dimming yet; these three calls fit them
    // to the square, set their alpha and show the one for the current state.
    resized();
    enablementChanged();
    buttonStateChanged();
}

void TextButtonWithIcon::setIconBorder (juce::BorderSize<int> border)
{
    iconBorder = border;
    resized();
}

void TextButtonWithIcon::setIconOnRight (bool onRight)
{
    iconOnRight = onRight;
    resized();
}

void TextButtonWithIcon::setText (const juce::String& text, bool fit)
{
    setButtonText (text);

    if (fit)
        fitToText (-1);
}

void TextButtonWithIcon::fitToText (int height)
{
    const int h = height < 0 ? getHeight() : height;
    const int side = h - iconBorder.getTopAndBottom();
    const int textWidth = getLookAndFeel().getTextButtonFont (*this, h).getStringWidth (getButtonText());

    // With height 24, a border of 1 and a 50-pixel text, the icon side is 22, the extra room (int)
    // 19.99 = 19 and the borders 2, which makes a width of 93.
    setSize (side + (int) ((float) h * 0.833f) + iconBorder.getLeftAndRight() + textWidth, h);
}

int TextButtonWithIcon::getIconSide() const noexcept
{
    return getHeight() - iconBorder.getTopAndBottom();
}

juce::Rectangle<int> TextButtonWithIcon::getIconArea() const
{
    const int side = getIconSide();
    const int x = iconOnRight ? getWidth() - side - iconBorder.getRight() : iconBorder.getLeft();
    return { x, iconBorder.getTop(), juce::jmax (0, side), juce::jmax (0, side) };
}

void TextButtonWithIcon::resized()
{
    const auto area = getIconArea().toFloat();

    // Before the button has a size the square is empty and there is nothing to fit an icon to; the
    // next resize places it.
    for (auto* icon : { normalIcon.get(), toggledIcon.get() })
        if (icon != nullptr && ! area.isEmpty())
            icon->setTransformToFit (area, juce::RectanglePlacement::centred);
}

void TextButtonWithIcon::showIconOfState()
{
    if (normalIcon == nullptr)
        return;

    const bool on = getToggleState();
    normalIcon->setVisible (! on);
    toggledIcon->setVisible (on);
}

void TextButtonWithIcon::buttonStateChanged()
{
    // JUCE calls this for hover and press changes as well as for toggling, so the parameter write
    // runs then too.
    showIconOfState();
    writeToggleStateToParameter();
}

void TextButtonWithIcon::enablementChanged()
{
    const float alpha = isEnabled() ? 1.0f : 0.5f;

    for (auto* icon : { normalIcon.get(), toggledIcon.get() })
        if (icon != nullptr)
            icon->setAlpha (alpha);

    juce::TextButton::enablementChanged();
}

void TextButtonWithIcon::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    auto& lf = getLookAndFeel();
    const auto background = findColour (getToggleState() ? buttonOnColourId : buttonColourId);
    lf.drawButtonBackground (g, *this, background, isMouseOver, isButtonDown);

    const int side = getIconSide();
    // At height 24 with a border of 1, a left icon puts the line at 22 + 2 = 24; with the icon on
    // the right of a 100-pixel button it stands at 100 - 22 - 2 = 76.
    const int separatorX = iconOnRight ? getWidth() - side - 2 * iconBorder.getRight() : side + 2 * iconBorder.getLeft();
    const auto treated = ButtonDrawing::treatColour (*this, background, isMouseOver, isButtonDown);
    g.setColour (juce::Colours::black.withAlpha (0.4f * treated.getFloatAlpha()));
    g.drawVerticalLine (separatorX, 2.0f, (float) (getHeight() - 3));

    auto textArea = getLocalBounds();
    const int iconWidth = juce::jmin (side, textArea.getWidth());

    if (iconOnRight)
        textArea.removeFromRight (juce::jmax (0, iconWidth));
    else
        textArea.removeFromLeft (juce::jmax (0, iconWidth));

    const auto textColour = findColour (getToggleState() ? textColourOnId : textColourOffId)
                                .withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f);
    ButtonDrawing::drawButtonText (g, *this, textColour, textArea, juce::Justification::centred);
}
