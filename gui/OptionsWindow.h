#pragma once

#include "gui/TabbedComponentEx.h"
#include "gui/WindowComponent.h"

/** A window of tabbed settings pages over a veiled editor. Pages are not owned. */
class OptionsWindow : public WindowComponent
{
public:
    static constexpr juce::uint32 pageColour = 0xFFC5C5C5;

    explicit OptionsWindow (const juce::String& componentName = {});

    void addPage (const juce::String& name, juce::Component* page, int index = -1);

    TabbedComponentEx& getTabs() noexcept { return tabs; }

    bool dimsBackground() const override { return true; }
    void resized() override;

private:
    TabbedComponentEx tabs { juce::TabbedButtonBar::TabsAtTop };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionsWindow)
};
