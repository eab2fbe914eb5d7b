#pragma once

#include "gui/LookAndFeelFollower.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A tabbed component with a rounded page area, drawn in the look-and-feel's
    tab colours, that tells listeners when the current tab changes.
*/
class TabbedComponentEx : public juce::TabbedComponent
{
public:
    enum ColourIds
    {
        pageBackgroundColourId = 0x0F003000,
        frontTabTextColourId   = 0x0F003001,
        outlineColourId        = 0x0F003002   // tab outline, back tab text, strip and page outline
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void tabChanged (TabbedComponentEx*) = 0;
    };

    explicit TabbedComponentEx (juce::TabbedButtonBar::Orientation orientation = juce::TabbedButtonBar::TabsAtTop);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    int getContentIndent() const noexcept { return contentIndent; }
    const juce::Path& getPageArea() const noexcept { return pageArea; }

    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

private:
    juce::Array<Listener*> listeners;
    juce::Path pageArea;
    int contentIndent = 0;
    LookAndFeelFollower lookAndFeelFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedComponentEx)
};
