#pragma once

#include "gui/ComponentRow.h"
#include "gui/WindowComponent.h"

namespace Qir
{
/**
    The system's message and question box: a window inside the editor with a
    title, a one-line message and a row of buttons. It never blocks: the answer
    reaches its Caller later, with the values the asker attached beforehand.
    The asker owns the alert; hiding does not delete it.
*/
class AlertWindow : public WindowComponent
{
public:
    enum Result
    {
        cancel    = 0,
        no        = 1,
        yes       = 2,
        ok        = 3,
        overwrite = 4,
        saveAs    = 5,
        discard   = 6,
        replace   = 7
    };

    class Caller
    {
    public:
        virtual ~Caller() = default;
        virtual void alertWindowResult (AlertWindow* alert, int result) = 0;
    };

    /** The text of a result code's button ("Cancel", "No", ...); empty for unknown codes. */
    static juce::String getButtonText (int result);

    static std::unique_ptr<AlertWindow> createOk (const juce::String& title, const juce::String& message, Caller* caller);
    static std::unique_ptr<AlertWindow> createYesNo (const juce::String& title, const juce::String& message, Caller* caller);
    static std::unique_ptr<AlertWindow> createYesCancel (const juce::String& title, const juce::String& message, Caller* caller);
    static std::unique_ptr<AlertWindow> createSaveOverwriteDiscard (const juce::String& title, const juce::String& message, Caller* caller);
    static std::unique_ptr<AlertWindow> createReplaceCancel (const juce::String& title, const juce::String& message, Caller* caller);

    AlertWindow();
    ~AlertWindow() override;

    juce::TextButton* addButton (const juce::String& text, int result);

    void setCaller (Caller* newCaller) noexcept { caller = newCaller; }
    void setMessage (const juce::String& text);
    const juce::Label& getMessageLabel() const noexcept { return message; }

    void addUserValue (const juce::var& value);
    juce::var getUserValue (int index) const;

    int getNumButtons() const noexcept { return buttons.size(); }
    juce::TextButton* getButton (int index) const noexcept { return buttons[index]; }
    juce::TextButton* getDefaultButton() const noexcept { return defaultButton; }
    juce::TextButton* getCancelButton() const noexcept { return cancelButton; }
    const ComponentRow& getButtonRow() const noexcept { return buttonRow; }

    void show();

    bool dimsBackground() const override { return true; }
    void buttonClicked (juce::Button*) override;
    bool keyPressed (const juce::KeyPress&) override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void childBoundsChanged (juce::Component*) override;
    void resized() override;

private:
    static std::unique_ptr<AlertWindow> create (const juce::String& title, const juce::String& message, Caller* caller,
                                                std::initializer_list<int> results, int defaultIndex, int cancelIndex);
    void updateSize();

    ComponentRow buttonRow { ComponentRow::horizontal, ComponentRow::alignEnd };
    juce::OwnedArray<juce::TextButton> buttons;
    juce::Array<int> results;
    juce::Label message;
    juce::Array<juce::var> userValues;
    Caller* caller = nullptr;
    juce::TextButton* defaultButton = nullptr;
    juce::TextButton* cancelButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertWindow)
};
}
