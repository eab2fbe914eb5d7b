#pragma once

#include "editor/pages/PitchTrackingComponent.h"
#include "framework/parameters/Parameter.h"
#include "gui/CheckBox_V2.h"
#include "gui/ImageRadioButtons.h"
#include "gui/RadioButtons_V2.h"
#include "gui/TabbedComponentEx.h"
#include "editor/presets/PresetSettingsWindow.h"

#include <functional>

namespace MORVANTA
{
    class Morvanta;

    /**
        The settings of the selected layer's timbre that have no control on
        the skin: its pitch tracking table, velocity curve, sustain pedal mode,
        polyphony mode and oscillator hard restart. Follows the selected layer.
    */
    class TimbrePresetSettingsComponent : public PresetSettingsWindow,
                                          public Parameter::Listener,
                                          public RadioButtons_V2::Listener
    {
    public:
        static constexpr int selectedLayerIndex = 256;
        static constexpr int velocityCurveIndex = 127;
        static constexpr int sustainPedalIndex = 128;
        static constexpr int polyphonyModeIndex = 129;
        static constexpr int hardRestartIndex = 130;

        explicit TimbrePresetSettingsComponent (Morvanta& processor);
        ~TimbrePresetSettingsComponent() override;

        /** The layer (0..7) a selected-layer value stands for, or -1 outside 1..8. */
        static int layerForSelection (int selectedLayer) noexcept;

        /** The layer whose table the pitch tracking page edits. */
        int getEditedLayer() const noexcept { return editedLayer; }

        TabbedComponentEx& getTabs() noexcept                    { return tabs; }
        PitchTrackingComponent& getPitchTracking() noexcept      { return pitchTracking; }
        ImageRadioButtons& getVelocityCurveButtons() noexcept    { return velocityCurveButtons; }
        RadioButtons_V2& getSustainPedalButtons() noexcept       { return sustainPedalButtons; }
        RadioButtons_V2& getPolyphonyModeButtons() noexcept      { return polyphonyModeButtons; }
        CheckBox_V2& getHardRestartCheckBox() noexcept           { return hardRestartCheckBox; }

        void buttonClicked (juce::Button*) override;
        void radioButtonChanged (RadioButtons_V2*) override;
        void parameterValueChanged (Parameter*) override;

    protected:
        void layoutContent (juce::Rectangle<int> contentArea) override;

    private:
        /** A tab page that lays itself out through its owner. */
        struct Page : juce::Component
        {
            std::function<void()> onResize;
            void resized() override { if (onResize) onResize(); }
        };

        void refresh();
        void showParameter (int index);
        void layoutMiscellaneousPage();
        static juce::Image createVelocityCurvePicture (Morvanta& processor);

        Morvanta& processor;
        int editedLayer = -1;

        TabbedComponentEx tabs;
        PitchTrackingComponent pitchTracking;
        Page miscellaneousPage;
        ImageRadioButtons velocityCurveButtons;
        RadioButtons_V2 sustainPedalButtons;
        RadioButtons_V2 polyphonyModeButtons;
        CheckBox_V2 hardRestartCheckBox { "Oscillators hard restart" };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimbrePresetSettingsComponent)
    };
}
