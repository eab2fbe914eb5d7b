#pragma once

#include "gui/CheckBox_V2.h"
#include "gui/ListenerArray.h"
#include "gui/PathComponent.h"

/**
    A check box in front of a path field: unticked, the built-in default is
    used and the field is disabled; ticked, the chosen file is used.
*/
class DefaultResourceCheckBox : public juce::Component,
                                public PathComponent::Listener,
                                public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void defaultMapStateChanged (DefaultResourceCheckBox*) = 0;
    };

    DefaultResourceCheckBox();
    ~DefaultResourceCheckBox() override;

    /** Ticked exactly for a real file (not File()); the field shows it, enabled when ticked. */
    void setFile (const juce::File& file, bool notify);

    bool isChecked() const noexcept { return checkBox.isChecked(); }
    const juce::File& getFile() const noexcept { return path.getFile(); }

    /** Null and duplicates are ignored. Called last added first. */
    void addListener (Listener* listener)    { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    PathComponent& getPathComponent() noexcept { return path; }
    CheckBox_V2& getCheckBox() noexcept { return checkBox; }

    void buttonClicked (juce::Button*) override;
    void pathChanged (PathComponent*) override;
    void resized() override;
    void lookAndFeelChanged() override { resized(); }

private:
    void callListeners();

    ListenerArray<Listener> listeners;
    PathComponent path;
    CheckBox_V2 checkBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultResourceCheckBox)
};
