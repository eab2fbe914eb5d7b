#include "editor/presets/GlobalPresetSettingsComponent.h"

#include "processor/Morvanta.h"

namespace MORVANTA
{
    GlobalPresetSettingsComponent::GlobalPresetSettingsComponent (Morvanta& p)
        : WindowComponent ("GlobalPresetSettings"),
          processor (p),
          syncModeButtons ("Arpeggio Sync Mode", { "Common midi channel", "All together", "Each independent" })
    {
        setTitle ("Global Preset Settings");

        syncModeButtons.addListener (this);
        addAndMakeVisible (syncModeButtons);

        okButton.setWantsKeyboardFocus (false);
        okButton.addListener (this);
        addAndMakeVisible (okButton);

        processor.getParameterManager().addController (syncModeIndex, this);
        syncModeButtons.setSelectedIndex (processor.getParameterManager().getIntValue (syncModeIndex), false);

        setContentSize (550, 250);
        lookAndFeelChanged();
    }

    GlobalPresetSettingsComponent::~GlobalPresetSettingsComponent()
    {
        processor.getParameterManager().removeController (syncModeIndex, this);
        okButton.removeListener (this);
    }

    void GlobalPresetSettingsComponent::parameterValueChanged (Parameter* parameter)
    {
        if (parameter != nullptr && parameter->getIndex() == syncModeIndex)
            syncModeButtons.setSelectedIndex (parameter->getIntValue(), false);
    }

    void GlobalPresetSettingsComponent::radioButtonChanged (RadioButtons_V2* group)
    {
        processor.getParameterManager().setIntValue (syncModeIndex, group->getSelectedIndex());
    }

    void GlobalPresetSettingsComponent::buttonClicked (juce::Button* button)
    {
        if (button == &okButton)
            hide();
        else
            WindowComponent::buttonClicked (button);
    }

    void GlobalPresetSettingsComponent::lookAndFeelChanged()
    {
        WindowComponent::lookAndFeelChanged();
        okButton.changeWidthToFitText (20);
        resized();
    }

    void GlobalPresetSettingsComponent::resized()
    {
        WindowComponent::resized();
        const auto content = getContentArea();
        okButton.setTopRightPosition (content.getRight(), content.getBottom() - okButton.getHeight());
        syncModeButtons.setSizeToFit (content.getWidth(), -1);
        syncModeButtons.setTopLeftPosition (content.getPosition());
    }
}
