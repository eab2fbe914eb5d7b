#pragma once

#include "framework/parameters/Parameter.h"
#include "gui/ComboBoxButton.h"
#include "gui/ComponentRow.h"
#include "gui/LookAndFeelFollower.h"
#include "gui/PanelComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace MORVANTA
{
    class Morvanta;

    /**
        The "In/Out" options page: the default MIDI channel of each layer and
        the default output pair of each layer and global effect, which the
        settings file keeps. "Use current" copies the values in use now.
    */
    class MorvantaInputOutputSettingsComponent : public juce::Component,
                                                 public Parameter::Listener,
                                                 public ComboBoxButton::Listener,
                                                 public juce::Button::Listener
    {
    public:
        static constexpr int firstMidiChannel = 266;   // 266..273, one per layer
        static constexpr int firstOutput = 274;        // 274..281 layers, 282..284 effects
        static constexpr int lastParameter = 284;

        explicit MorvantaInputOutputSettingsComponent (Morvanta& processor);
        ~MorvantaInputOutputSettingsComponent() override;

        void parameterValueChanged (Parameter*) override;
        void comboBoxChanged (ComboBoxButton*) override;
        void buttonClicked (juce::Button*) override;
        void lookAndFeelChanged() override;
        void parentHierarchyChanged() override { lookAndFeelFollower.parentChanged (*this); }
        void resized() override;

        /** The box of a default parameter (266..284), null for another index. */
        ComboBoxButton* getBoxFor (int parameterIndex) const;
        juce::TextButton& getUseCurrentButton (bool audio) noexcept { return audio ? audioGroup.useCurrent : midiGroup.useCurrent; }
        PanelComponent& getPanel (bool audio) noexcept { return audio ? audioGroup.panel : midiGroup.panel; }

    private:
        struct Group
        {
            Group (const juce::String& title, const PopupMenuEx& menu, const juce::StringArray& labels, int firstIndex);

            PanelComponent panel;
            PopupMenuEx menu;
            juce::OwnedArray<ComboBoxButton> boxes;
            juce::OwnedArray<juce::Label> labels;
            juce::OwnedArray<ComponentRow> columns;
            ComponentRow columnRow { ComponentRow::horizontal, ComponentRow::alignStart };
            ComponentRow groupRow { ComponentRow::vertical, ComponentRow::alignStart };
            juce::TextButton useCurrent { "Use current" };
            int firstIndex;
        };

        static PopupMenuEx makeMenu (bool midi);
        static juce::StringArray makeLabels (bool midi);

        Morvanta& processor;
        Group midiGroup, audioGroup;
        LookAndFeelFollower lookAndFeelFollower;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvantaInputOutputSettingsComponent)
    };

    /** What the product editor calls to make its "In/Out" page. */
    std::unique_ptr<juce::Component> createInputOutputSettingsPage (Morvanta& processor);
}
