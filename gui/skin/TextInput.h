#pragma once

#include "gui/ModalTextEditor.h"
#include "gui/skin/GUIController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    A text field in a rounded box that opens a ModalTextEditor over itself to
    edit (on a click, on a double-click, or never) and sets its parameter from
    the committed text. Pages use it as well as skins.
*/
class TextInput : public juce::Component,
                  public GUIController,
                  public ModalTextEditor::ModalListener
{
public:
    enum ColourIds
    {
        backgroundColourId      = 0x1000200,
        textColourId            = 0x1000201,
        highlightColourId       = 0x1000202,
        highlightedTextColourId = 0x1000203,
        caretColourId           = 0x1000204,
        outlineColourId         = 0x1000205,
        focusedOutlineColourId  = 0x1000206
    };

    explicit TextInput (const juce::String& componentName = {});
    ~TextInput() override;

    void loadFromXml (const juce::XmlElement& element, Skin& skin) override;
    void updateFromParameter (Parameter* changed) override;

    /** A different text is stored, passed to an open editor silently, and shown. */
    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    void setFont (const juce::Font& newFont);
    const juce::Font& getFont() const noexcept { return font; }
    /** Double-click editing counts only while click editing is off; with neither, clicks go to what lies behind. */
    void setEditMode (bool editOnClick, bool editOnDoubleClick);
    bool editsOnClick() const noexcept       { return editOnClick; }
    bool editsOnDoubleClick() const noexcept { return editOnDoubleClick; }
    void setIndent (int newIndent);
    void setExtraIndent (int newExtraIndent);
    void setJustification (juce::Justification newJustification);

    /** Added to the editor, or kept until the first edit makes it. */
    void addEditorListener (ModalTextEditor::ModalListener* listener);

    /** The editor once made (null before the first edit). */
    ModalTextEditor* getEditor() const noexcept { return editor.get(); }
    bool isEditing() const noexcept { return editor != nullptr && editor->isVisible(); }

    void showEditor();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void colourChanged() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    void modalTextChanged (ModalTextEditor*) override;
    void modalTextCommitted (ModalTextEditor*) override;
    void modalEditCancelled (ModalTextEditor*) override;
    void modalEditEnded (ModalTextEditor*) override;

private:
    void createEditor();
    void applyColoursToEditor();
    void applyIndentsToEditor();

    juce::Array<ModalTextEditor::ModalListener*> queuedEditorListeners;
    juce::String text;
    std::unique_ptr<ModalTextEditor> editor;
    juce::Font font { "Tahoma", 13.0f, juce::Font::plain };
    juce::Justification justification = juce::Justification::centredLeft;
    int indent = 5, extraIndent = 0;
    bool editOnClick = true, editOnDoubleClick = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextInput)
};
