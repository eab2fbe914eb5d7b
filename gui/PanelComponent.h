#pragma once

#include "gui/LookAndFeelFollower.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A titled frame (group box) around one content component, which it does not
    own. With fit-to-content it follows the content's size.
*/
class PanelComponent : public juce::Component
{
public:
    enum ColourIds { frameColourId = 0x0F005000 };

    class LookAndFeelMethods
    {
    public:
        virtual ~LookAndFeelMethods() = default;
        virtual juce::Font getPanelTitleFont() = 0;
    };

    PanelComponent();
    explicit PanelComponent (const juce::String& title);

    void setTitle (const juce::String& newTitle, bool resize);
    const juce::String& getTitle() const noexcept { return title; }

    void setContentComponent (juce::Component* content, bool fitToContent);
    juce::Component* getContentComponent() const noexcept { return content; }

    /** Negative sizes are computed from the title and the content. */
    void setSizeToFit (int width, int height);

    /** Where the content goes: inside the frame, below the title. */
    juce::Rectangle<int> getContentBounds() const;

    /** The frame's outline (exposed for tests of its gap). */
    juce::Path createFramePath() const;

    const juce::Font& getTitleFont() const noexcept { return titleFont; }

    void paint (juce::Graphics&) override;
    void resized() override { layout(); }
    void childBoundsChanged (juce::Component* child) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

private:
    void layout();
    int getTitleWidth() const;

    juce::Component* content = nullptr;
    bool fitToContent = false;
    juce::String title;
    juce::Font titleFont;
    LookAndFeelFollower lookAndFeelFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelComponent)
};
