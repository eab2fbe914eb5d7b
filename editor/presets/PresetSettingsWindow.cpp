#include "editor/presets/PresetSettingsWindow.h"

PresetSettingsWindow::PresetSettingsWindow (const juce::String& componentName, const juce::String& title)
    : WindowComponent (componentName)
{
    setTitle (title);
    okButton.setWantsKeyboardFocus (false);
    okButton.addListener (this);
    addAndMakeVisible (okButton);
}

PresetSettingsWindow::~PresetSettingsWindow()
{
    okButton.removeListener (this);
}

void PresetSettingsWindow::buttonClicked (juce::Button* button)
{
    if (button == &okButton)
        hide();
    else
        WindowComponent::buttonClicked (button);
}

void PresetSettingsWindow::lookAndFeelChanged()
{
    WindowComponent::lookAndFeelChanged();
    okButton.changeWidthToFitText (20);
    resized();
}

void PresetSettingsWindow::resized()
{
    WindowComponent::resized();
    const auto content = getContentArea();
    okButton.setTopRightPosition (content.getRight(), content.getBottom() - okButton.getHeight());
    layoutContent (content);
}
