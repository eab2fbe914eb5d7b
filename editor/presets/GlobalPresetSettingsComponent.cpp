/*
 * Binds a group of radio buttons to one parameter in both directions. A choice in the group writes
 * the selected index to the parameter, and a change of the parameter selects the matching button.
 * The constructor registers for changes and shows the current value.
 */
#include "editor/presets/GlobalPresetSettingsComponent.h"

#include "processor/Morvanta.h"

namespace MORVANTA
{
    // The order of the three captions matters: the selected index itself is the parameter's value,
    // so reordering them would change what an existing value selects.
    GlobalPresetSettingsComponent::GlobalPresetSettingsComponent (Morvanta& p)
        : PresetSettingsWindow ("GlobalPresetSettings", "Global Preset Settings"),
          processor (p),
          syncModeButtons ("Arpeggio Sync Mode", { "Common midi channel", "All together", "Each independent" })
    {
        syncModeButtons.addListener (this);
        addAndMakeVisible (syncModeButtons);

        processor.getParameterManager().addController (syncModeIndex, this);
        syncModeButtons.setSelectedIndex (processor.getParameterManager().getIntValue (syncModeIndex), false);

        setContentSize (550, 250);
        lookAndFeelChanged();
    }

    GlobalPresetSettingsComponent::~GlobalPresetSettingsComponent()
    {
        // Pairs with addController in the constructor, so the manager keeps no pointer to a
        // destroyed component.
        processor.getParameterManager().removeController (syncModeIndex, this);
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

    void GlobalPresetSettingsComponent::layoutContent (juce::Rectangle<int> content)
    {
        syncModeButtons.setSizeToFit (content.getWidth(), -1);
        syncModeButtons.setTopLeftPosition (content.getPosition());
    }
}
