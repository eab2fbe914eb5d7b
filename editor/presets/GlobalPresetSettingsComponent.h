/*
 * Declares a small settings window that listens both to its radio buttons and to the parameter
 * they represent, so that either side can change the other.
 */
#pragma once

#include "framework/parameters/Parameter.h"
#include "gui/RadioButtons_V2.h"
#include "editor/presets/PresetSettingsWindow.h"

namespace MORVANTA
{
    class Morvanta;

    /** The global preset's setting that has no control on the skin: how the arpeggiators keep in step. */
    class GlobalPresetSettingsComponent : public PresetSettingsWindow,
                                          public Parameter::Listener,
                                          public RadioButtons_V2::Listener
    {
    public:
        /* Registration, reading, writing and the check on incoming changes share this index and
           must agree on it. */
        static constexpr int syncModeIndex = 1;

        explicit GlobalPresetSettingsComponent (Morvanta& processor);
        ~GlobalPresetSettingsComponent() override;

        RadioButtons_V2& getSyncModeButtons() noexcept { return syncModeButtons; }

        void radioButtonChanged (RadioButtons_V2*) override;
        void parameterValueChanged (Parameter*) override;

    protected:
        void layoutContent (juce::Rectangle<int> contentArea) override;

    private:
        /* Not owned, and still used in the destructor, so it must outlive this component. */
        Morvanta& processor;
        RadioButtons_V2 syncModeButtons;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalPresetSettingsComponent)
    };
}
