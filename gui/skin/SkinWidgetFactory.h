#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Skin;

/**
    Makes the widget a skin element's tag asks for (tags without regard to
    case). Every widget is a juce::Component and a GUIController; the panel
    that asks lets it read its element. A tag no widget answers to makes
    nothing, and neither does a skin that has made Skin::maxWidgets already.
*/
struct SkinWidgetFactory
{
    static std::unique_ptr<juce::Component> create (const juce::String& tagName, const juce::String& widgetName, Skin& skin);
};
