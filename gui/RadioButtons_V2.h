#pragma once

#include "framework/parameters/ParameterController.h"
#include "gui/ComponentRow.h"
#include "gui/ListenerArray.h"
#include "gui/PanelComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One round choice of a RadioButtons_V2 group. */
class RadioButton : public juce::TextButton
{
public:
    explicit RadioButton (const juce::String& text);

    /** Width = text width + 1.2 x height; height -1 keeps the current height. */
    void fitToText (int height);

    void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadioButton)
};

/**
    A titled group of mutually exclusive choices: a panel around a column of
    round buttons. Reports the selected index (-1 for none) to its listeners
    and, when bound, writes it into an integer parameter.
*/
class RadioButtons_V2 : public juce::Component,
                        public juce::Button::Listener,
                        public ParameterController
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void radioButtonChanged (RadioButtons_V2*) = 0;
    };

    RadioButtons_V2 (const juce::String& title, const juce::StringArray& choices);
    ~RadioButtons_V2() override;

    int getSelectedIndex() const noexcept { return selectedIndex; }
    /** An index outside the choices selects none. With notify the listeners are
        told and a bound parameter gets the index. */
    void setSelectedIndex (int index, bool notify);

    /** Negative width: the buttons first fit their text. */
    void setSizeToFit (int width, int height);

    /** Null and duplicates are ignored. Called last added first. */
    void addListener (Listener* listener)    { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    int getNumButtons() const noexcept { return buttons.size(); }
    RadioButton* getButton (int index) const noexcept { return buttons[index]; }
    PanelComponent& getPanel() noexcept { return panel; }

    virtual void selectionChanged() {}
    void buttonClicked (juce::Button*) override;
    void updateFromParameter (Parameter*) override;
    void resized() override;

protected:
    ComponentRow& getColumn() noexcept { return column; }

private:
    PanelComponent panel;
    ComponentRow column { ComponentRow::vertical, ComponentRow::alignStart };
    juce::OwnedArray<RadioButton> buttons;
    int selectedIndex = -1;
    ListenerArray<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadioButtons_V2)
};
