/*
 * Draws a combo box by hand and keeps the small state its painting needs. A mouse press opens the
 * menu and sets the flag that colours the outline, and endOpenLook() clears it. Each change of
 * selection decides between upright and slanted text, and resized() rebuilds the arrow, so paint()
 * only reads what the others prepared.
 */
#include "gui/ComboBoxEx.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/EmbeddedFonts.h"

ComboBoxEx::ComboBoxEx()
    : font (EmbeddedFonts::makeFont (13.0f))
{
    setWantsKeyboardFocus (false);
    refreshText();
}

ComboBoxEx::~ComboBoxEx() = default;

void ComboBoxEx::callListeners()
{
    listeners.callBackwards (juce::Component::SafePointer<juce::Component> (this),
                                  [this] (Listener& l) { l.comboBoxChanged (this); });
}

void ComboBoxEx::showSelection (const PopupMenuEx::Item* item)
{
    const bool shouldBeItalic = item == nullptr || ! item->enabled;

    if (shouldBeItalic != italic)
        italic = shouldBeItalic;

    repaint();
}

void ComboBoxEx::endOpenLook()
{
    open = false;
    repaint();
}

void ComboBoxEx::mouseDown (const juce::MouseEvent&)
{
    openMenu();
    open = true;
    repaint();
}

void ComboBoxEx::resized()
{
    // At 100 by 20 the centre is (92.5, 10), so the arrow spans x 89.5 to 95.5 and y 7 to 13.
    const float x = (float) getWidth() - 4.0f - 3.5f;
    const float cy = (float) getHeight() / 2.0f;

    arrow.clear();
    arrow.startNewSubPath (x - 3.0f, cy - 3.0f);
    arrow.lineTo (x + 3.0f, cy - 3.0f);
    arrow.lineTo (x, cy + 3.0f);
    arrow.closeSubPath();
}

void ComboBoxEx::paint (juce::Graphics& g)
{
    const auto outline = open ? juce::Colour (0xFFFF4500).withAlpha (0.75f) : juce::Colours::white;
    DefaultLookAndFeel::drawRoundedBox (g, getLocalBounds(), juce::Colour (0xFFE3E3E3), outline, 4.0f, 1.0f);

    {
        // The embedded family has no italic face: the regular one is slanted.
        const juce::Graphics::ScopedSaveState state (g);

        if (italic)
        {
            const float cy = (float) getHeight() / 2.0f;
            // Shearing about the middle line keeps the text in place: at height 20 its top moves 2
            // pixels right and its bottom 2 left.
            g.addTransform (juce::AffineTransform::translation (0.0f, -cy).sheared (-0.2f, 0.0f).translated (0.0f, cy));
        }

        g.setColour (juce::Colours::black);
        g.setFont (font);
        g.drawText (getText(), 4, 0, getWidth(), getHeight(), juce::Justification::centredLeft, false);
    }

    g.setColour (juce::Colour::greyLevel (0.75f));
    g.drawVerticalLine (getWidth() - 13, 2.0f, (float) getHeight() - 2.0f);

    g.setColour (juce::Colours::black);
    g.fillPath (arrow);
}
