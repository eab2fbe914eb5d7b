/*
 * Adds a row of layer buttons to the preset browser and turns a click into a change of the
 * selected-layer parameter. The lit button is taken from the processor in updateLockButton(), not
 * from the click, so parameter and display are joined only through the processor.
 */
#include "editor/presets/ArpePresetBrowserComponent.h"

#include "processor/Morvanta.h"

namespace MORVANTA
{
    ArpePresetBrowserComponent::ArpePresetBrowserComponent (Morvanta* p, PresetCollection* c)
        : PresetBrowserWindow (p, c), processor (p)
    {
        layerRow.setSpacing (2);
        layerRow.addAndMakeVisible (layerLabel);

        for (int i = 0; i < numLayers; ++i)
        {
            auto* button = layerButtons.add (new juce::TextButton (juce::String (i + 1)));
            button->setWantsKeyboardFocus (false);
            button->addListener (this);
            layerRow.addAndMakeVisible (button);
        }

        addAndMakeVisible (layerRow);
        lookAndFeelChanged();
        // Called during construction, this runs the version in this class even when a derived
        // class overrides it.
        updateLockButton();
    }

    ArpePresetBrowserComponent::~ArpePresetBrowserComponent() = default;

    void ArpePresetBrowserComponent::updateLockButton()
    {
        const int current = processor->getCurrentLayer();

        for (int i = 0; i < layerButtons.size(); ++i)
            layerButtons.getUnchecked (i)->setToggleState (i == current, juce::dontSendNotification);
    }

    void ArpePresetBrowserComponent::buttonClicked (juce::Button* button)
    {
        // The base window's buttons are not in the array and give -1, which sends them on to the
        // base handler.
        const int index = layerButtons.indexOf (dynamic_cast<juce::TextButton*> (button));

        // The parameter counts layers from 1 and the array from 0: the third button, index 2,
        // stores 3.
        if (index >= 0)
            processor->getParameterManager().setIntValue (selectedLayerParameter, index + 1);
        else
            PresetBrowserWindow::buttonClicked (button);
    }

    void ArpePresetBrowserComponent::lookAndFeelChanged()
    {
        PresetBrowserWindow::lookAndFeelChanged();
        layerLabel.fitToText (20);

        for (auto* button : layerButtons)
            button->changeWidthToFitText (20);

        resized();
    }

    void ArpePresetBrowserComponent::resized()
    {
        PresetBrowserWindow::resized();
        // Placed from the base window's button, so the base layout has to run first.
        layerRow.setTopLeftPosition (getRestoreDefaultButton().getRight() + 50, getBottomRowY());
    }
}
