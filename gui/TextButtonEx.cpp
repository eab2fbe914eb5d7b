/*
 * Sizes a button to its text and paints it as a flat box. A look-and-feel change brings a new
 * font, measures the text again and passes the button on to have its images set; the image sizes
 * then give the side widths and the height. The width is the text plus both sides: with the
 * initial metrics, a 40-pixel text makes a button of 60 x 20.
 */
#include "gui/TextButtonEx.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/EmbeddedFonts.h"

TextButtonEx::TextButtonEx (const juce::String& name, int sizeIndex)
    : juce::Button (name), font (EmbeddedFonts::makeFont (13.0f)), size (sizeIndex)
{
    setButtonText (name);
    lookAndFeelChanged();
    updateTextWidth();
    // An empty name measures 0, which textWidth already holds, so updateTextWidth() sets no size;
    // this call covers that case.
    updateSize();
}

void TextButtonEx::setImages (const juce::Image& left, const juce::Image& centre, const juce::Image& right,
                              const juce::Image& overLeft, const juce::Image& overCentre, const juce::Image& overRight,
                              const juce::Image& down)
{
    leftWidth = left.getWidth();
    rightWidth = right.getWidth();
    buttonHeight = left.getHeight();

    const juce::Image given[numPieces] = { left, centre, right, overLeft, overCentre, overRight, down };

    for (int i = 0; i < numPieces; ++i)
        pieces[i] = given[i];

    updateSize();
}

void TextButtonEx::updateSize()
{
    setSize (textWidth + leftWidth + rightWidth, buttonHeight);
}

void TextButtonEx::updateTextWidth()
{
    const int width = font.getStringWidth (getButtonText());

    if (width != textWidth)
    {
        textWidth = width;
        updateSize();
    }
}

// Setting the button text through the base class alone would leave the old textWidth, which sets
// both the button's width and the space the text is drawn in.
void TextButtonEx::setText (const juce::String& newText)
{
    setButtonText (newText);
    updateTextWidth();
}

void TextButtonEx::parentHierarchyChanged()
{
    lookAndFeelFollower.parentChanged (*this);
}

void TextButtonEx::lookAndFeelChanged()
{
    lookAndFeelFollower.noteApplied (*this);

    if (auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
    {
        font = lf->getNormalFont();
        updateTextWidth();
        lf->setTextButtonImages (*this, size);
    }
}

void TextButtonEx::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    // Pressed or toggled on wins over hover, which brightens the accent colour only on an unlit
    // button.
    const bool lit = isButtonDown || getToggleState();
    const auto accent = juce::Colour (DefaultLookAndFeel::accentColour);

    const auto fill = lit ? accent : isMouseOver ? accent.brighter (0.4f) : juce::Colour (0xFFE0E0E0);
    const auto outline = lit ? juce::Colour (0xFFE0E0E0) : juce::Colour (0xFFA0A0A0);

    const juce::Rectangle<int> box (3, 4, juce::jmax (0, getWidth() - 6), juce::jmax (0, getHeight() - 8));
    DefaultLookAndFeel::drawSquareBox (g, box, fill, outline, 1);

    g.setFont (font.isBold() ? EmbeddedFonts::makeFont (font.getHeight()) : font);
    g.setColour (juce::Colours::black);
    g.drawText (getButtonText(), leftWidth, 0, textWidth, getHeight(), juce::Justification::centredLeft, false);
}
