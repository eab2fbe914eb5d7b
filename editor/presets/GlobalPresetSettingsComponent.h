#pragma once

#include "framework/parameters/Parameter.h"
#include "gui/RadioButtons_V2.h"
#include "gui/WindowComponent.h"

namespace MORVANTA
{
    class Morvanta;

    /** The global preset's setting that has no control on the skin: how the arpeggiators keep in step. */
    class GlobalPresetSettingsComponent : public WindowComponent,
                                          public Parameter::Listener,
                                          public RadioButtons_V2::Listener
    {
    public:
        static constexpr int syncModeIndex = 1;

        explicit GlobalPresetSettingsComponent (Morvanta& processor);
        ~GlobalPresetSettingsComponent() override;

        RadioButtons_V2& getSyncModeButtons() noexcept { return syncModeButtons; }
        juce::TextButton& getOkButton() noexcept       { return okButton; }

        void buttonClicked (juce::Button*) override;
        void radioButtonChanged (RadioButtons_V2*) override;
        void parameterValueChanged (Parameter*) override;
        void resized() override;
        void lookAndFeelChanged() override;

    private:
        Morvanta& processor;
        RadioButtons_V2 syncModeButtons;
        juce::TextButton okButton { "OK" };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalPresetSettingsComponent)
    };
}
