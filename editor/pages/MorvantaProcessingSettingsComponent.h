/*
 * Declares a settings page whose retrigger and multi-core controls come in pairs, one for the
 * stored default and one for the value in force, bound to fixed parameter indices. The page
 * listens both to its controls and to the parameters, so edits go out through radioButtonChanged
 * and buttonClicked, and outside changes come in through parameterValueChanged. The controls are
 * members, and the accessors hand out references that last only as long as the page.
 */
#pragma once

#include "editor/pages/ProcessingSettingsComponent.h"
#include "framework/parameters/Parameter.h"
#include "gui/CheckBox_V2.h"
#include "gui/RadioButtons_V2.h"

#include <memory>

namespace MORVANTA
{
    class Morvanta;

    /**
        The synthesizer's "Processing" page: the quality choices, the envelope
        retrigger mode and multi-core rendering, each as stored default and as
        the value in force, with a status line telling how many worker threads
        render. Without worker threads the multi-core panels are disabled.
    */
    class MorvantaProcessingSettingsComponent : public ProcessingSettingsComponent,
                                                public RadioButtons_V2::Listener,
                                                public Parameter::Listener,
                                                public juce::Button::Listener
    {
    public:
        /* These numbers address the processor's parameters and must match its numbering. A default
           lies 10 above its current value, as with 252 and 262. */
        enum ParameterIndex
        {
            currentMultiCore = 252, currentRealtimeQuality = 253, currentOfflineQuality = 254, currentRetrigger = 255,
            defaultMultiCore = 262, defaultRealtimeQuality = 263, defaultOfflineQuality = 264, defaultRetrigger = 265
        };

        explicit MorvantaProcessingSettingsComponent (Morvanta& processor);
        ~MorvantaProcessingSettingsComponent() override;

        void radioButtonChanged (RadioButtons_V2*) override;
        void buttonClicked (juce::Button*) override;
        void parameterValueChanged (Parameter*) override;

        void lookAndFeelChanged() override;
        void resized() override;

        /* In these accessors true picks the control of the value in force, false that of the
           stored default. */
        RadioButtons_V2& getRetriggerChoice (bool current) noexcept { return current ? currentRetriggerChoice : defaultRetriggerChoice; }
        CheckBox_V2& getMultiCoreBox (bool current) noexcept        { return current ? currentMultiCoreBox : defaultMultiCoreBox; }
        PanelComponent& getMultiCorePanel (bool current) noexcept   { return current ? currentPanel : defaultPanel; }
        juce::Label& getStatusLabel() noexcept                      { return statusLabel; }

        /* Call this after the current multi-core parameter has changed; it does nothing without
           worker threads. */
        void updateStatus();

    private:
        /* Also false while the processor has no core. */
        bool hasWorkerThreads() const;

        Morvanta& processor;
        /* Both choices need the same order of names, because the selected index is what gets
           stored. */
        RadioButtons_V2 defaultRetriggerChoice { "Default envelope retrigger mode", { "Normal", "KV-562" } };
        RadioButtons_V2 currentRetriggerChoice { "Current envelope retrigger mode", { "Normal", "KV-562" } };
        PanelComponent defaultPanel { "Default processing settings" }, currentPanel { "Current processing settings" };
        CheckBox_V2 defaultMultiCoreBox { "Multi-core support" }, currentMultiCoreBox { "Multi-core support" };
        ComponentRow currentRow { ComponentRow::horizontal, ComponentRow::alignEnd };
        /* Stays empty until updateStatus runs with worker threads present. */
        juce::Label statusLabel;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvantaProcessingSettingsComponent)
    };

    /** What the product editor calls to make its "Processing" page. */
    std::unique_ptr<juce::Component> createProcessingSettingsPage (Morvanta& processor);
}
