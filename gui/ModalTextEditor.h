#pragma once

#include "gui/LookAndFeelFollower.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The in-place text editor that text fields open over themselves. It selects
    its text when focused; Return or a focus loss commits a changed text,
    Escape restores the text it had when focused. Listeners are told last
    added first.
*/
class ModalTextEditor : public juce::TextEditor,
                        private juce::TextEditor::Listener
{
public:
    class ModalListener
    {
    public:
        virtual ~ModalListener() = default;
        virtual void modalTextChanged (ModalTextEditor*) {}
        virtual void modalTextCommitted (ModalTextEditor*) {}
        virtual void modalEditCancelled (ModalTextEditor*) {}
        virtual void modalEditEnded (ModalTextEditor*) {}
    };

    explicit ModalTextEditor (const juce::String& componentName = {});
    ~ModalTextEditor() override;

    void addListener (ModalListener* listener);
    void removeListener (ModalListener* listener);

    const juce::String& getTextAtFocus() const noexcept { return textAtFocus; }

    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;

    void endEditing();
    template <typename Callback> void callListeners (Callback&&);

    juce::Array<ModalListener*> listeners;
    juce::String textAtFocus;
    LookAndFeelFollower lookAndFeelFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalTextEditor)
};
