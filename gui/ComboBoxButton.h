#pragma once

#include "framework/parameters/EnumParameter.h"
#include "gui/ComboBoxBase.h"
#include "gui/ListenerArray.h"
#include "gui/TextButtonWithIcon.h"

/**
    A push button with a down-triangle that opens a menu below itself and
    shows the selected item's name. Can be bound to an enumerated parameter
    and can show a menu shared with other combo buttons (which then need
    distinct component names).
*/
class ComboBoxButton : public ComboBoxBase,
                       public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void comboBoxChanged (ComboBoxButton*) = 0;
    };

    ComboBoxButton();
    ~ComboBoxButton() override;

    /** Null and duplicates are ignored. Called last added first. */
    void addListener (Listener* listener)    { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** A menu shown instead of the own one (not owned; may go first); null for none. */
    void setPopupMenuSource (PopupMenuEx* source);

    /** One item per value of the parameter (ids 0 to n - 1), then binds to it. */
    void attachToEnumParameter (EnumParameter* parameter);

    TextButtonWithIcon& getButton() noexcept { return button; }

    void buttonClicked (juce::Button*) override;
    void resized() override;

private:
    void showSelection (const PopupMenuEx::Item* item) override;
    void callListeners() override;
    void endOpenLook() override;

    ListenerArray<Listener> listeners;
    TextButtonWithIcon button;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxButton)
};
