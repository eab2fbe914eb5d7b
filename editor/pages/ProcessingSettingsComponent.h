#pragma once

#include "framework/parameters/EnumParameter.h"
#include "framework/parameters/ParameterManager.h"
#include "gui/ComboBoxButton.h"
#include "gui/ComponentRow.h"
#include "gui/HardLabel.h"
#include "gui/LookAndFeelFollower.h"
#include "gui/PanelComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The "Processing" options page: the sound quality while playing in real
    time and while rendering offline, as stored defaults ("Default quality")
    and as the values in force ("Current quality").
*/
class ProcessingSettingsComponent : public juce::Component
{
public:
    ProcessingSettingsComponent();

    /** Binds the four quality choices. */
    void attachQualityParameters (EnumParameter* currentRealtime, EnumParameter* currentOffline,
                                  EnumParameter* defaultRealtime, EnumParameter* defaultOffline);
    /** Binds the four quality choices to the parameters of those indices, only when all four
        are enumerations (false, nothing bound, otherwise: the choices then show "---"). */
    bool attachQualityParameters (ParameterManager& manager, int currentRealtime, int currentOffline,
                                  int defaultRealtime, int defaultOffline);

    /** The page's area below the "Default quality" panel. */
    juce::Rectangle<int> getFreeArea() const;

    ComboBoxButton& getQualityBox (bool current, bool offline) noexcept;

    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override { lookAndFeelFollower.parentChanged (*this); }
    void resized() override;

private:
    struct Section
    {
        explicit Section (const juce::String& title);

        PanelComponent panel;
        ComponentRow column { ComponentRow::vertical, ComponentRow::alignStart };
        ComponentRow realtimeRow { ComponentRow::horizontal, ComponentRow::alignCentre };
        ComponentRow offlineRow { ComponentRow::horizontal, ComponentRow::alignCentre };
        HardLabel realtimeLabel { {}, "Real-time" }, offlineLabel { {}, "Offline" };
        ComboBoxButton realtimeBox, offlineBox;
    };

    Section defaultSection { "Default quality" }, currentSection { "Current quality" };
    LookAndFeelFollower lookAndFeelFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessingSettingsComponent)
};
