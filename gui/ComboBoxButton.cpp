/*
 * Joins a text button with a triangle icon to the menu handling of ComboBoxBase. A press on the
 * button turns it on and opens the menu. The three private overrides are where the selection comes
 * back: as the button's caption, as a call to the listeners, and as the button being turned off
 * again.
 */
#include "gui/ComboBoxButton.h"

#include "gui/DefaultLookAndFeel.h"

namespace
{
    const char downTriangleSvg[] =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\">"
        "<rect x=\"0\" y=\"0\" width=\"32\" height=\"32\" fill=\"#000000\" fill-opacity=\"0\"/>"
        "<path d=\"M6.3 9.6 L25.6 9.6 L16 26.4 Z\" fill=\"#000000\"/></svg>";
}

ComboBoxButton::ComboBoxButton()
    : button ("ComboButton")
{
    // The size leaves out the array's closing zero, so the parser sees just the SVG text.
    if (auto icon = DefaultLookAndFeel::createDrawableFromSVG (downTriangleSvg, sizeof (downTriangleSvg) - 1))
        button.setIcons (*icon, nullptr);

    button.setIconBorder ({ 3, 1, 5, 1 });
    button.setIconOnRight (true);
    button.setTooltip ({});
    button.setTriggeredOnMouseDown (true);
    button.addListener (this);
    addAndMakeVisible (button);
    refreshText();
}

ComboBoxButton::~ComboBoxButton()
{
    button.removeListener (this);
}

void ComboBoxButton::callListeners()
{
    // A listener may delete this box; the SafePointer then turns null, which lets the deletion be
    // noticed.
    listeners.callBackwards (juce::Component::SafePointer<juce::Component> (this),
                                  [this] (Listener& l) { l.comboBoxChanged (this); });
}

void ComboBoxButton::setPopupMenuSource (PopupMenuEx* source)
{
    setMenuSource (source);
}

void ComboBoxButton::attachToEnumParameter (EnumParameter* parameter)
{
    if (parameter == nullptr)
        return;

    PopupMenuEx menu;
    const auto& names = parameter->getNames();

    for (int i = 0; i < names.size(); ++i)
        menu.addItem (i, names[i]);

    // The menu is filled first, so the parameter's value already has an item when the binding is
    // made.
    setPopupMenu (menu, false);
    attachToParameter (parameter);
}

void ComboBoxButton::showSelection (const PopupMenuEx::Item*)
{
    button.setText (getText(), false);
}

void ComboBoxButton::endOpenLook()
{
    button.setToggleState (false, juce::dontSendNotification);
}

void ComboBoxButton::buttonClicked (juce::Button*)
{
    button.setToggleState (true, juce::dontSendNotification);
    openMenu();
}

void ComboBoxButton::resized()
{
    button.setBounds (getLocalBounds());
}
