/*
 * Couples a tick box to a path field and reports changes from either through one listener
 * callback. Both setFile and a click enable the field to match the tick.
 */
#include "gui/DefaultResourceCheckBox.h"

DefaultResourceCheckBox::DefaultResourceCheckBox()
{
    path.addListener (this);
    path.setEnabled (false);
    addAndMakeVisible (path);

    checkBox.addListener (this);
    checkBox.setTopLeftPosition (0, 0);
    addAndMakeVisible (checkBox);
}

DefaultResourceCheckBox::~DefaultResourceCheckBox()
{
    path.removeListener (this);
    checkBox.removeListener (this);
}

void DefaultResourceCheckBox::setFile (const juce::File& file, bool notify)
{
    const bool ticked = file != juce::File();
    checkBox.setChecked (ticked, juce::dontSendNotification);
    path.setFile (file, false);
    path.setEnabled (ticked);

    if (notify)
        callListeners();
}

void DefaultResourceCheckBox::callListeners()
{
    // The safe pointer turns null if a listener deletes this component during the calls.
    listeners.callBackwards (juce::Component::SafePointer<juce::Component> (this),
                                  [this] (Listener& l) { l.defaultMapStateChanged (this); });
}

void DefaultResourceCheckBox::buttonClicked (juce::Button* button)
{
    if (button != &checkBox)
        return;

    // Unticking only disables the field and keeps its file, so getFile() means something only
    // together with isChecked().
    path.setEnabled (checkBox.isChecked());
    callListeners();
}

void DefaultResourceCheckBox::pathChanged (PathComponent*)
{
    callListeners();
}

void DefaultResourceCheckBox::resized()
{
    // Fit the box first, as the field takes the remaining width: 200 wide with an 80 box leaves
    // 114, starting at x = 86.
    checkBox.setHeightAndFitWidth (getHeight());
    path.setSize (juce::jmax (0, getWidth() - 6 - checkBox.getWidth()), getHeight());
    path.setTopRightPosition (getWidth(), 0);
}
