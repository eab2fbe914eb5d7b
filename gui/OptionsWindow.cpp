#include "gui/OptionsWindow.h"

OptionsWindow::OptionsWindow (const juce::String& componentName)
    : WindowComponent (componentName)
{
    setTitleBarVisible (true);
    setFrameVisible (true);
    addAndMakeVisible (tabs);
}

void OptionsWindow::addPage (const juce::String& name, juce::Component* page, int index)
{
    tabs.addTab (name, juce::Colour (pageColour), page, false, index);

    if (index == 0)
    {
        // Shows the first page afresh even when it was already the current one.
        tabs.setCurrentTabIndex (-1);
        tabs.setCurrentTabIndex (0);
    }
}

void OptionsWindow::resized()
{
    WindowComponent::resized();
    tabs.setBounds (getContentArea());
}
