#pragma once

#include "gui/FileBrowser.h"
#include "gui/ListenerArray.h"
#include "gui/LookAndFeelFollower.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    One file path in a flat box, with a "Browse" button that asks the user for
    a file. A path too long for the box is cut and ends in a faint "[...]".
*/
class PathComponent : public juce::Component,
                      public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pathChanged (PathComponent*) = 0;
    };

    static constexpr int gap = 6;

    PathComponent();
    ~PathComponent() override;

    /** Only a different file is stored; with notify the listeners are told. */
    void setFile (const juce::File& newFile, bool notify);
    const juce::File& getFile() const noexcept { return file; }

    void setFilePatterns (const juce::String& patterns) { filePatterns = patterns; }
    void setChooserTitle (const juce::String& title)    { chooserTitle = title; }
    void setChooserStart (const juce::File& start)      { chooserStart = start; }

    /** Null and duplicates are ignored. Called last added first. */
    void addListener (Listener* listener)    { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    juce::TextButton& getBrowseButton() noexcept { return browseButton; }
    juce::Rectangle<int> getBoxArea() const noexcept  { return boxArea; }
    juce::Rectangle<int> getTextArea() const noexcept { return textArea; }
    /** True when the path is cut and ends in the "[...]" marker. */
    bool isPathElided() const noexcept { return pathWidth > textArea.getWidth(); }
    int getMoreWidth() const noexcept { return moreWidth; }

    void buttonClicked (juce::Button*) override;
    void enablementChanged() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void measure();

    int pathWidth = 0, moreWidth = 0;
    juce::String chooserTitle;
    juce::File chooserStart;
    juce::String filePatterns;
    juce::File file;
    juce::TextButton browseButton { "Browse" };
    juce::Font font;
    juce::Rectangle<int> boxArea, textArea;
    const juce::String more { "[...]" };
    ListenerArray<Listener> listeners;
    std::unique_ptr<FileBrowser> browser;
    LookAndFeelFollower lookAndFeelFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PathComponent)
};
