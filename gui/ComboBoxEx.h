#pragma once

#include "gui/ComboBoxBase.h"
#include "gui/ListenerArray.h"

/**
    A combo box that draws itself: a light rounded box with the selected
    item's name, a separator and a down arrow; the outline turns orange-red
    while its menu is open. The name is italic when no item carries the
    selected id or that item is disabled.
*/
class ComboBoxEx : public ComboBoxBase
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void comboBoxChanged (ComboBoxEx*) = 0;
    };

    ComboBoxEx();
    ~ComboBoxEx() override;

    /** Null and duplicates are ignored. Called last added first. */
    void addListener (Listener* listener)    { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    bool isOpen() const noexcept        { return open; }
    bool isTextItalic() const noexcept  { return italic; }
    const juce::Path& getArrow() const noexcept { return arrow; }

    void mouseDown (const juce::MouseEvent&) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void showSelection (const PopupMenuEx::Item* item) override;
    void callListeners() override;
    void endOpenLook() override;

    bool open = false;
    bool italic = true;
    juce::Font font;
    juce::Path arrow;
    ListenerArray<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxEx)
};
