#pragma once

#include "editor/presets/PresetBrowserWindow.h"
#include "gui/HardLabel.h"

namespace MORVANTA
{
    class Morvanta;

    /**
        The arpeggio preset browser: the base window plus a row of layer buttons
        "1".."8" that choose the layer (parameter 256) a chosen preset goes to.
        A button shows the processor's current layer, not the click: the editor
        calls updateLockButton whenever the selected layer changes.
    */
    class ArpePresetBrowserComponent : public PresetBrowserWindow
    {
    public:
        static constexpr int selectedLayerParameter = 256;
        static constexpr int numLayers = 8;

        ArpePresetBrowserComponent (Morvanta* processor, PresetCollection* collection);
        ~ArpePresetBrowserComponent() override;

        /** Toggles exactly the button of the processor's current layer. */
        virtual void updateLockButton();

        juce::TextButton& getLayerButton (int index) noexcept { return *layerButtons.getUnchecked (index); }
        juce::Component& getLayerRow() noexcept              { return layerRow; }

        void buttonClicked (juce::Button*) override;
        void resized() override;
        void lookAndFeelChanged() override;

    protected:
        Morvanta* const processor;

    private:
        ComponentRow layerRow { ComponentRow::horizontal, ComponentRow::alignCentre };
        HardLabel layerLabel { {}, "Selected layer: " };
        juce::OwnedArray<juce::TextButton> layerButtons;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArpePresetBrowserComponent)
    };
}
