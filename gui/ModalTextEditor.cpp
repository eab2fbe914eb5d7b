/*
 * Turns juce::TextEditor's focus and key events into ModalListener calls. Gaining the focus stores
 * the text in textAtFocus; losing it compares the two, reports a commit if they differ and then
 * the end of the edit. Return and Escape both pass through endEditing() to that same focusLost(),
 * so the commit rule stands in one place.
 */
#include "gui/ModalTextEditor.h"

#include "gui/DefaultLookAndFeel.h"

ModalTextEditor::ModalTextEditor (const juce::String& componentName)
    : juce::TextEditor (componentName)
{
    setPasswordCharacter (0);
    setWantsKeyboardFocus (true);
    setPopupMenuEnabled (false);
    setSelectAllWhenFocused (true);
    // The qualified call is needed: this class's own addListener() takes a ModalListener and hides
    // the base's.
    juce::TextEditor::addListener (this);
}

ModalTextEditor::~ModalTextEditor()
{
    juce::TextEditor::removeListener (this);
}

void ModalTextEditor::addListener (ModalListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void ModalTextEditor::removeListener (ModalListener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

template <typename Callback>
void ModalTextEditor::callListeners (Callback&& call)
{
    // Last added first; a listener may remove itself (or others) while called.
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            call (*listeners.getUnchecked (i));
}

void ModalTextEditor::parentHierarchyChanged()
{
    juce::TextEditor::parentHierarchyChanged();

    lookAndFeelFollower.parentChanged (*this);
}

void ModalTextEditor::lookAndFeelChanged()
{
    lookAndFeelFollower.noteApplied (*this);
    juce::TextEditor::lookAndFeelChanged();

    // Text keeps the font and colour it was typed with: bring it to the new look.
    if (auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
    {
        setFont (lf->getNormalFont());
        applyFontToAllText (lf->getNormalFont());
    }

    applyColourToAllText (findColour (textColourId));
}

void ModalTextEditor::focusGained (FocusChangeType cause)
{
    textAtFocus = getText();
    juce::TextEditor::focusGained (cause);
    repaint();
}

// After "Bass" is typed over "Lead", listeners get modalTextCommitted, then modalEditEnded; with
// the text unchanged, only the latter.
void ModalTextEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    setHighlightedRegion ({});

    if (getText() != textAtFocus)
    {
        callListeners ([this] (ModalListener& l) { l.modalTextCommitted (this); });
        // The committed text is the new reference, so a second loss without further typing commits
        // nothing.
        textAtFocus = getText();
    }

    callListeners ([this] (ModalListener& l) { l.modalEditEnded (this); });
    repaint();
}

void ModalTextEditor::endEditing()
{
    // Ends as a focus loss: through the real one when the editor has the focus.
    if (hasKeyboardFocus (false))
        giveAwayKeyboardFocus();
    else
        focusLost (focusChangedDirectly);
}

void ModalTextEditor::textEditorTextChanged (juce::TextEditor&)
{
    callListeners ([this] (ModalListener& l) { l.modalTextChanged (this); });
}

void ModalTextEditor::textEditorReturnKeyPressed (juce::TextEditor&)
{
    endEditing();
}

void ModalTextEditor::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // Restoring before the edit ends makes focusLost() see no change, so no commit goes out;
    // listeners hear modalEditEnded first and modalEditCancelled last.
    setText (textAtFocus, false);
    endEditing();
    callListeners ([this] (ModalListener& l) { l.modalEditCancelled (this); });
}
