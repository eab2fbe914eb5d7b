#pragma once

#include "gui/ModalTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    A line of text that can be edited where it stands: drawn on one line, cut
    at its edge, until startEditing opens a text editor over it. A changed
    text is handed to onTextCommitted after the editor has closed (on the
    next message), so the handler may rebuild or delete whatever shows this
    field.

    The column browser's rows keep their text in one of these; it is the
    single place to change when the rows get another kind of text field.
*/
class InlineTextField : public juce::Component,
                        private ModalTextEditor::ModalListener
{
public:
    InlineTextField();
    ~InlineTextField() override;

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    void setFont (const juce::Font& newFont);
    void setTextColour (juce::Colour newColour);

    /** Colours of the editor while it is open: text, highlighted text, highlight, caret. */
    void setEditingColours (juce::Colour textColour, juce::Colour highlightedText, juce::Colour highlight, juce::Colour caret);

    void startEditing();
    bool isEditing() const noexcept { return editor != nullptr && editor->isVisible(); }

    /** The editor while it is open, else null. */
    ModalTextEditor* getEditor() const noexcept { return isEditing() ? editor.get() : nullptr; }

    /** Told the new text of a committed edit; Escape and an unchanged text tell nothing. */
    std::function<void (const juce::String&)> onTextCommitted;
    /** Told when an edit ends, committed or not. */
    std::function<void()> onEditingEnded;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void modalTextCommitted (ModalTextEditor*) override;
    void modalEditEnded (ModalTextEditor*) override;

    juce::String text;
    juce::Font font;
    juce::Colour textColour { juce::Colours::black };
    juce::Colour editTextColour { juce::Colours::black }, editHighlightedTextColour { juce::Colours::black },
                 editHighlightColour { juce::Colours::white }, editCaretColour { juce::Colours::black };
    std::unique_ptr<ModalTextEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineTextField)
};
