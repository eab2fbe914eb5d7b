/*
 * The component paints its box and text itself and puts a child ModalTextEditor over them only
 * while the user edits. Text reaches the field from a skin, from a parameter or from the editor,
 * and the member text is the copy that paint reads. The editor is made by the first showEditor,
 * then hidden and reused. Font, colour and indent changes are therefore stored here first and
 * passed on only if an editor exists, while showEditor and createEditor bring a new one up to
 * date.
 */
#include "gui/skin/TextInput.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/skin/SkinGeometry.h"
#include "gui/skin/SkinXml.h"

TextInput::TextInput (const juce::String& componentName) : juce::Component (componentName)
{
    // caretColourId gets no default, so applyColoursToEditor leaves the caret alone until a colour
    // is set.
    setColour (backgroundColourId, juce::Colour (0xFFE3E3E3));
    setColour (textColourId, juce::Colours::black);
    setColour (highlightColourId, juce::Colour (0xFFFFA500));
    setColour (highlightedTextColourId, juce::Colours::black);
    setColour (outlineColourId, juce::Colours::white);
    setColour (focusedOutlineColourId, juce::Colour (0xFFFF4500).withAlpha (0.75f));
}

TextInput::~TextInput()
{
    if (editor != nullptr)
        editor->removeListener (this);
}

void TextInput::loadFromXml (const juce::XmlElement& element, Skin& skin)
{
    GUIController::loadFromXml (element, skin);

    if (SkinXml::hasAttribute (element, "name"))
        setText (SkinXml::getString (element, "name"));

    // Values are compared exactly, so "onclick" matches nothing; any unmatched value keeps the
    // current mode.
    const auto editable = SkinXml::getString (element, "editable");

    if (editable == "no")
        setEditMode (false, false);
    else if (editable == "onClick")
        setEditMode (true, false);
    else if (editable == "onDoubleClick")
        setEditMode (false, true);

    if (auto* fontElement = SkinXml::getChild (element, "font"))
    {
        // Starting from the current font lets a skin change one attribute and keep the others.
        auto newFont = font;

        if (SkinXml::hasAttribute (*fontElement, "name"))
            newFont.setTypefaceName (SkinXml::getString (*fontElement, "name"));

        // Text that isn't a number reads as 0 and so becomes height 1; 900 becomes 500.
        if (SkinXml::hasAttribute (*fontElement, "height"))
            newFont.setHeight ((float) juce::jlimit (1.0, 500.0, SkinXml::getString (*fontElement, "height").getDoubleValue()));

        if (SkinXml::hasAttribute (*fontElement, "extraKerning"))
            newFont.setExtraKerningFactor ((float) juce::jlimit (-1.0, 10.0, SkinXml::getString (*fontElement, "extraKerning").getDoubleValue()));

        const auto style = SkinXml::getString (*fontElement, "style");

        if (style == "bold")
            newFont.setStyleFlags (juce::Font::bold);
        else if (style == "plain")
            newFont.setStyleFlags (juce::Font::plain);

        setFont (newFont);
    }

    const std::pair<const char*, int> colours[] = {
        { "textColour", textColourId },           { "highlightedTextColour", highlightedTextColourId },
        { "caretColour", caretColourId },         { "backgroundColour", backgroundColourId },
        { "highlightColour", highlightColourId }, { "outlineColour", outlineColourId },
        { "focusedOutlineColour", focusedOutlineColourId },
    };

    // The hex digits are read as ARGB, so a skin must give the alpha: "FF0000" has alpha 0 and is
    // invisible, "FFFF0000" is solid red.
    for (const auto& [attribute, colourId] : colours)
        if (SkinXml::hasAttribute (element, attribute))
            setColour (colourId, juce::Colour ((juce::uint32) SkinXml::getString (element, attribute).getHexValue32()));

    setBounds (SkinGeometry::readSize (element, getLocalBounds()).withPosition (SkinGeometry::readPosition (element, getPosition())));
}

void TextInput::updateFromParameter (Parameter* changed)
{
    if (changed != nullptr)
        setText (changed->getText());
}

void TextInput::setText (const juce::String& newText)
{
    // Stopping here leaves the caret and selection of an open editor undisturbed when the same
    // text comes back.
    if (newText == text)
        return;

    text = newText;

    if (editor != nullptr)
        editor->setText (text, false);

    repaint();
}

void TextInput::setFont (const juce::Font& newFont)
{
    font = newFont;

    if (editor != nullptr)
    {
        // setFont alone governs text inserted later; what is already there needs the second call.
        // The indents follow because they depend on the font's height.
        editor->setFont (font);
        editor->applyFontToAllText (font);
        applyIndentsToEditor();
    }

    repaint();
}

void TextInput::setEditMode (bool onClick, bool onDoubleClick)
{
    editOnClick = onClick;
    editOnDoubleClick = ! onClick && onDoubleClick;

    const bool takesClicks = editOnClick || editOnDoubleClick;
    // The second argument covers children, so with both modes off an editor opened through
    // showEditor gets no clicks either.
    setInterceptsMouseClicks (takesClicks, takesClicks);
}

void TextInput::setIndent (int newIndent)
{
    indent = newIndent;
    applyIndentsToEditor();
    repaint();
}

void TextInput::setExtraIndent (int newExtraIndent)
{
    // Only the editor uses the extra indent, so nothing needs repainting.
    extraIndent = newExtraIndent;
    applyIndentsToEditor();
}

void TextInput::setJustification (juce::Justification newJustification)
{
    justification = newJustification;
    repaint();
}

void TextInput::addEditorListener (ModalTextEditor::ModalListener* listener)
{
    if (listener == nullptr)
        return;

    // The queue holds bare pointers: a listener added before the first edit must still be alive
    // when createEditor hands it over.
    if (editor != nullptr)
        editor->addListener (listener);
    else
        queuedEditorListeners.addIfNotAlreadyThere (listener);
}

void TextInput::createEditor()
{
    editor = std::make_unique<ModalTextEditor> (getName());
    // Added first: joining the tree brings the look-and-feel's font and
    // colours, which the field's own then replace.
    addChildComponent (*editor);
    editor->setBounds (getLocalBounds());
    applyColoursToEditor();
    applyIndentsToEditor();

    for (auto* listener : queuedEditorListeners)
        editor->addListener (listener);

    queuedEditorListeners.clear();
    editor->addListener (this);
}

void TextInput::applyColoursToEditor()
{
    // Each setColour arrives here through colourChanged, also before the first edit; the colours
    // then wait in the component until createEditor.
    if (editor == nullptr)
        return;

    if (isColourSpecified (caretColourId))
        editor->setColour (juce::CaretComponent::caretColourId, findColour (caretColourId));

    editor->setColour (juce::TextEditor::textColourId, findColour (textColourId));
    editor->setColour (juce::TextEditor::highlightedTextColourId, findColour (highlightedTextColourId));
    editor->setColour (juce::TextEditor::highlightColourId, findColour (highlightColourId));
    // Box and outline are left to paint, which lies beneath the editor and must show through.
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor->applyColourToAllText (findColour (textColourId));
}

void TextInput::applyIndentsToEditor()
{
    // The text is centred vertically: height 20 with a 13 high font gives (20 - 13) / 2 = 3.5, cut
    // to 3. A field lower than its font gets 0.
    if (editor != nullptr)
        editor->setIndents (indent + extraIndent - 1, juce::jmax (0, (int) ((getHeight() - font.getHeight()) / 2.0f)));
}

void TextInput::showEditor()
{
    if (editor == nullptr)
        createEditor();

    // Emptied first, because setText skips a text the editor already holds; this way it is
    // inserted again in the current font.
    editor->clear();
    editor->setFont (font);
    editor->setText (text, false);
    editor->selectAll();
    editor->setVisible (true);
    // Focus can be taken only by a component that is showing, so this follows setVisible.
    editor->grabKeyboardFocus();
    repaint();
}

void TextInput::mouseDown (const juce::MouseEvent&)
{
    if (isEnabled() && editOnClick)
        showEditor();
}

void TextInput::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isEnabled() && editOnDoubleClick)
        showEditor();
}

void TextInput::modalTextChanged (ModalTextEditor* source)
{
    // Assigned directly, since setText would write the text back into the editor it came from. The
    // parameter is left alone until a commit.
    if (source != nullptr)
        text = source->getText();
}

void TextInput::modalEditCancelled (ModalTextEditor* source)
{
    modalTextChanged (source);
}

void TextInput::modalTextCommitted (ModalTextEditor* source)
{
    if (source != nullptr)
        setTextFromUser (source->getText());
}

void TextInput::modalEditEnded (ModalTextEditor*)
{
    // Hidden and not deleted, so its listeners stay attached for the next edit.
    if (editor != nullptr)
        editor->setVisible (false);

    repaint();
}

void TextInput::resized()
{
    if (editor != nullptr)
    {
        editor->setBounds (getLocalBounds());
        applyIndentsToEditor();
    }
}

void TextInput::colourChanged()
{
    applyColoursToEditor();
    repaint();
}

void TextInput::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const auto background = findColour (backgroundColourId);
    const auto outline = findColour (isEditing() ? focusedOutlineColourId : outlineColourId);

    if (! background.isTransparent() && ! outline.isTransparent())
    {
        DefaultLookAndFeel::drawRoundedBox (g, bounds, background, outline, 3.5f, 1.0f);
    }
    else
    {
        if (! background.isTransparent())
            DefaultLookAndFeel::fillRoundedRectangle (g, bounds, background, 3.5f);

        if (! outline.isTransparent())
            DefaultLookAndFeel::outlineRoundedRectangle (g, bounds, outline, 4.0f, 1.0f);
    }

    // The editor draws the text now; a second copy would show through its transparent background.
    if (isEditing())
        return;

    g.setColour (findColour (textColourId));
    g.setFont (font);
    // The indent is kept on both sides: width 100 with indent 5 leaves 90 pixels starting at 5.
    // Longer text is cut off without an ellipsis.
    g.drawText (text, bounds.withTrimmedLeft (indent).withWidth (getWidth() - 2 * indent), justification, false);
}
