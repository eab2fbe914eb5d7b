/*
 * Shows a line of text and lays a text editor over it while it is being edited. startEditing
 * copies the current text, font and colours into the editor; the editor's callbacks then report
 * back, and both handlers are called later from the message loop. A committed text is only
 * reported, never stored: the field shows its old text until someone calls setText.
 */
#include "gui/InlineTextField.h"

InlineTextField::InlineTextField()
{
    // Clicks on the text fall through to whatever lies behind, while the open editor, a child,
    // still gets its own.
    setInterceptsMouseClicks (false, true);
}

InlineTextField::~InlineTextField()
{
    if (editor != nullptr)
        editor->removeListener (this);
}

void InlineTextField::setText (const juce::String& newText)
{
    if (newText != text)
    {
        text = newText;
        repaint();
    }
}

void InlineTextField::setFont (const juce::Font& newFont)
{
    font = newFont;

    if (editor != nullptr)
        editor->setFont (font);

    repaint();
}

void InlineTextField::setTextColour (juce::Colour newColour)
{
    if (newColour != textColour)
    {
        textColour = newColour;
        repaint();
    }
}

// Only stored here; an editor that is already open keeps its colours until the next startEditing.
void InlineTextField::setEditingColours (juce::Colour textCol, juce::Colour highlightedText, juce::Colour highlight, juce::Colour caret)
{
    editTextColour = textCol;
    editHighlightedTextColour = highlightedText;
    editHighlightColour = highlight;
    editCaretColour = caret;
}

void InlineTextField::startEditing()
{
    if (editor == nullptr)
    {
        // Made once and kept, hidden between edits: an editor is never deleted
        // from inside its own callbacks.
        editor = std::make_unique<ModalTextEditor> ("InlineEditor");
        editor->addListener (this);
        addChildComponent (*editor);
    }

    editor->setColour (juce::TextEditor::textColourId, editTextColour);
    editor->setColour (juce::TextEditor::highlightedTextColourId, editHighlightedTextColour);
    editor->setColour (juce::TextEditor::highlightColourId, editHighlightColour);
    editor->setColour (juce::CaretComponent::caretColourId, editCaretColour);
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->setBorder ({});
    // Centres the line vertically: height 20 with a font of 14 gives an indent of 3. A font taller
    // than the field gives 0, not a negative indent.
    editor->setIndents (0, juce::jmax (0, (getHeight() - juce::roundToInt (font.getHeight())) / 2));
    editor->setBounds (getLocalBounds());
    // Set before the text, because a TextEditor's font applies to text inserted afterwards.
    editor->setFont (font);
    editor->setText (text, false);
    editor->applyColourToAllText (editTextColour);
    editor->setVisible (true);
    editor->grabKeyboardFocus();
    editor->selectAll();
    repaint();
}

void InlineTextField::modalTextCommitted (ModalTextEditor* e)
{
    // Delivered on the next message: the handler may delete this field, and
    // the editor is still inside its own focus handling here.
    juce::Component::SafePointer<InlineTextField> safeThis (this);
    const auto newText = e->getText();

    // An unchanged text skips onTextCommitted only; onEditingEnded comes from modalEditEnded.
    if (newText == text)
        return;

    juce::MessageManager::callAsync ([safeThis, newText]
    {
        if (safeThis != nullptr && safeThis->onTextCommitted != nullptr)
            safeThis->onTextCommitted (newText);
    });
}

void InlineTextField::modalEditEnded (ModalTextEditor* e)
{
    // Hiding the editor is what makes isEditing false, so paint draws the text again.
    e->setVisible (false);
    repaint();

    juce::Component::SafePointer<InlineTextField> safeThis (this);

    juce::MessageManager::callAsync ([safeThis]
    {
        if (safeThis != nullptr && safeThis->onEditingEnded != nullptr)
            safeThis->onEditingEnded();
    });
}

void InlineTextField::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

void InlineTextField::paint (juce::Graphics& g)
{
    if (isEditing())
        return;

    g.setFont (font);
    g.setColour (textColour);
    g.drawText (text, getLocalBounds(), juce::Justification::centredLeft, false);
}
