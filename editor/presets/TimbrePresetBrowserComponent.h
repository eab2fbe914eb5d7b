#pragma once

#include "editor/presets/ArpePresetBrowserComponent.h"
#include "framework/parameters/ParameterPadlock.h"
#include "gui/TextButtonWithIcon.h"

namespace MORVANTA
{
    /**
        The timbre preset browser: the arpeggio browser's layer buttons plus the
        "Arpe lock" switch, which keeps the current layer's arpeggiator settings
        when a timbre is loaded.
    */
    class TimbrePresetBrowserComponent : public ArpePresetBrowserComponent,
                                         public ParameterPadlock::Listener
    {
    public:
        TimbrePresetBrowserComponent (Morvanta* processor, PresetCollection* collection);
        ~TimbrePresetBrowserComponent() override;

        void updateLockButton() override;
        void padlockChanged (ParameterPadlock*) override;

        TextButtonWithIcon& getArpeLockButton() noexcept { return arpeLockButton; }

        void buttonClicked (juce::Button*) override;
        void resized() override;
        void lookAndFeelChanged() override;

    private:
        TextButtonWithIcon arpeLockButton { "Arpe lock" };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimbrePresetBrowserComponent)
    };
}
