/*
 * Gives the program's widgets their common look: a colour table, one embedded font family, and
 * drawing code for scroll bars, buttons, text fields, sliders, tabs, tooltips and window frames.
 * JUCE calls the overrides when a widget paints or needs measuring. Many of them ask the widget
 * itself for a colour, so a component can replace a table entry for itself. Shared rectangle
 * helpers do much of the painting, and the factories near the end build image, text and SVG icon
 * buttons from the program's artwork.
 */
#include "gui/DefaultLookAndFeel.h"

#include "framework/resources/XmlReader.h"
#include "gui/Artwork.h"
#include "gui/EmbeddedFonts.h"
#include "gui/IconLibrary.h"
#include "gui/StatusBar.h"
#include "gui/TabbedComponentEx.h"
#include "gui/TextButtonEx.h"

namespace
{
    const juce::Colour accent (DefaultLookAndFeel::accentColour);
    const juce::Colour grey (0xFF808080);

    // Ids of the browser and field classes drawn with this table.
    enum : int
    {
        // These numbers have to equal the ids that the browser and keyboard classes look up; with
        // a different number the colour set in the table would not be found.
        columnBrowserBackground  = 0x0F003100,
        columnBackground         = 0x0F003101,
        columnOutline            = 0x0F003102,
        columnHeaderBackground   = 0x0F003103,
        columnText               = 0x0F003104,
        columnSelectedItem       = 0x0F003105,
        columnSelectedText       = 0x0F003106,
        columnHeaderText         = 0x0F003107,
        columnHighlightedOutline = 0x0F003108,
        keyboardMouseOverKey     = 0x1005003,   // juce::MidiKeyboardComponent's ids
        keyboardKeyDown          = 0x1005004
    };

    // The arrow is drawn in a 13 by 13 square and is symmetric about x = 6.5, so it can be turned
    // about the square's centre without drifting.
    juce::Path makeUpArrow()
    {
        juce::Path p;
        p.startNewSubPath (4.0f, 11.0f);
        p.lineTo (4.0f, 8.0f);
        p.lineTo (1.75f, 8.0f);
        p.lineTo (6.5f, 1.6f);
        p.lineTo (11.25f, 8.0f);
        p.lineTo (9.0f, 8.0f);
        p.lineTo (9.0f, 11.0f);
        p.closeSubPath();
        return p;
    }
}

DefaultLookAndFeel::DefaultLookAndFeel()
    : normalFont (EmbeddedFonts::makeFont (13.0f, false)),
      boldFont (EmbeddedFonts::makeFont (13.0f, true))
{
    const auto up = makeUpArrow();

    // Each step is a quarter turn clockwise: 0 is up, 1 right, 2 down and 3 left, the order in
    // which JUCE numbers scroll bar buttons. For direction 1 the tip moves from (6.5, 1.6) to
    // (11.4, 6.5).
    for (int direction = 0; direction < 4; ++direction)
    {
        arrows[direction] = up;
        arrows[direction].applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi * (float) direction,
                                                                           6.5f, 6.5f));
    }

    setDefaultSansSerifTypeface (EmbeddedFonts::getRegularTypeface());

    // Ids that are not listed keep the value set by the base class. That is the case for
    // TooltipWindow::backgroundColourId and ScrollBar::backgroundColourId, which are both read
    // further down.
    const struct { int id; juce::uint32 argb; } table[] =
    {
        { accentLightColourId,                                 0xFFFFA35F },
        { accentColourId,                                      accentColour },
        { accentTextColourId,                                  0xFFFFFFFF },
        { accentOutlineColourId,                               0xFF000000 },
        { juce::TextEditor::backgroundColourId,                0xFFFFFFFF },
        { juce::TextEditor::outlineColourId,                   0xFF000000 },
        { juce::TextButton::buttonColourId,                    0xFFF0F0F0 },
        { juce::TextButton::buttonOnColourId,                  0xFFFF8D3A },
        { juce::DrawableButton::backgroundColourId,            0xFFF0F0F0 },
        { juce::DrawableButton::backgroundOnColourId,          0xFFF0F0F0 },
        { juce::DrawableButton::textColourId,                  0xFF000000 },
        { juce::Slider::rotarySliderOutlineColourId,           0xFF000000 },
        { juce::Slider::rotarySliderFillColourId,              0xFF808080 },
        { juce::TooltipWindow::outlineColourId,                0xFF444444 },
        { juce::TooltipWindow::textColourId,                   0xFF000000 },
        { WindowComponent::backgroundColourId,                 0xFFC5C5C5 },
        { WindowComponent::titleBarColourId,                   0xFF000000 },
        { WindowComponent::titleTextColourId,                  0xFFFFFFFF },
        { 0,                                                   0xFF000000 },
        { 1,                                                   0xFF808080 },
        { 2,                                                   0xFFFFFFFF },
        { 3,                                                   0xFFFFFF00 },
        { columnBrowserBackground,                             0xFFC5C5C5 },
        { columnBackground,                                    0xFFE3E3E3 },
        { columnOutline,                                       0xFFFFFFFF },
        { columnHeaderBackground,                              0xFFE3E3E3 },
        { columnText,                                          0xFF000000 },
        { columnSelectedItem,                                  0xFFADADAD },
        { columnSelectedText,                                  0xFFFFFFFF },
        { columnHeaderText,                                    0xFF5B5B5B },
        { columnHighlightedOutline,                            0xFFFFFFFF },
        { PanelComponent::frameColourId,                       0xFF7C7C7C },
        { juce::ScrollBar::thumbColourId,                      0xFF6E6E6E },
        { juce::ScrollBar::trackColourId,                      0xFFCCCCCC },
        { pathFieldBackgroundColourId,                         0xFFE3E3E3 },
        { pathFieldTextColourId,                               0xFF000000 },
        { pathFieldOutlineColourId,                            0xFFFFFFFF },
        { TabbedComponentEx::pageBackgroundColourId,           0xFFC5C5C5 },
        { TabbedComponentEx::frontTabTextColourId,             0xFF000000 },
        { TabbedComponentEx::outlineColourId,                  0xFF5B5B5B },
        { StatusBar::backgroundColourId,                       0xFF444444 },
        { StatusBar::textColourId,                             0xFFFFFFFF },
        { lightBackgroundColourId,                             0xFFE3E3E3 },
        { keyboardMouseOverKey,                                0xFFFFA35F },
        { keyboardKeyDown,                                     accentColour }
    };

    for (const auto& entry : table)
        setColour (entry.id, juce::Colour (entry.argb));
}

DefaultLookAndFeel::~DefaultLookAndFeel() = default;

//==============================================================================
juce::Typeface::Ptr DefaultLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Bold picks between the two embedded faces. Italic is not looked at, so an italic font of
    // this family comes out upright and has to be slanted by whoever draws it. Other families are
    // left to JUCE.
    if (EmbeddedFonts::isGuiFamilyName (font.getTypefaceName()))
        return font.isBold() ? EmbeddedFonts::getBoldTypeface() : EmbeddedFonts::getRegularTypeface();

    return juce::LookAndFeel_V3::getTypefaceForFont (font);
}

void DefaultLookAndFeel::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar& bar, int, int, int direction,
                                              bool, bool isMouseOverButton, bool)
{
    auto colour = isMouseOverButton ? juce::Colours::black : bar.findColour (juce::ScrollBar::thumbColourId);

    // Tested after the mouse state, so a disabled bar is drawn faded even with the pointer over
    // its button.
    if (! bar.isEnabled())
        colour = bar.findColour (juce::ScrollBar::thumbColourId).withMultipliedAlpha (0.5f);

    g.setColour (colour);
    // The path keeps its own 13 by 13 size at the button's top left corner; it is not scaled to
    // the button.
    g.fillPath (getArrowPath (direction));
}

void DefaultLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                        bool isVertical, int thumbStart, int thumbSize, bool isMouseOver, bool)
{
    const auto background = bar.findColour (juce::ScrollBar::backgroundColourId);

    if (! background.isTransparent())
        g.fillAll (background);

    const float alpha = bar.isEnabled() ? 1.0f : 0.5f;

    g.setColour (bar.findColour (juce::ScrollBar::trackColourId).withMultipliedAlpha (alpha));
    // The track covers the whole component instead of the area passed in, so it also runs behind
    // the arrow buttons.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) bar.getWidth(), (float) bar.getHeight(), 4.0f);

    // JUCE passes no thumb size when there is no thumb to show; the empty track is then the whole
    // drawing.
    if (thumbSize <= 0)
        return;

    // The thumb is inset by 2 pixels on both long sides: a vertical bar 16 wide gets a thumb 12
    // wide.
    const auto thumb = isVertical ? juce::Rectangle<int> (x + 2, thumbStart, width - 4, thumbSize)
                                  : juce::Rectangle<int> (thumbStart, y + 2, thumbSize, height - 4);

    const auto thumbColour = isMouseOver ? juce::Colours::black : bar.findColour (juce::ScrollBar::thumbColourId);
    g.setColour (thumbColour.withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (thumb.toFloat(), 4.0f);
}

juce::Font DefaultLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return normalFont; }
juce::Font DefaultLookAndFeel::getComboBoxFont (juce::ComboBox&)         { return normalFont; }
juce::Font DefaultLookAndFeel::getLabelFont (juce::Label&)               { return normalFont; }

// Draws the box behind the icon and nothing else. The icon is a child component of the button and
// paints itself on top.
void DefaultLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool isMouseOver, bool isButtonDown)
{
    const auto colour = button.findColour (button.getToggleState() ? juce::DrawableButton::backgroundOnColourId
                                                                   : juce::DrawableButton::backgroundColourId);

    // A transparent background means "no box at all" (the window close button).
    if (! colour.isTransparent())
        drawButtonBackground (g, button, colour, isMouseOver, isButtonDown);
}

void DefaultLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    const auto colour = editor.findColour (juce::TextEditor::backgroundColourId);
    // darker (0.5f) divides the channels by 1.5, so the white of an enabled field turns into a
    // grey of about 170 when it is disabled.
    g.fillAll (editor.isEnabled() ? colour : colour.darker (0.5f));
}

void DefaultLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The frame is one pixel wide with or without keyboard focus; being disabled is the one state
    // that changes it, by halving its opacity.
    g.setColour (editor.findColour (juce::TextEditor::outlineColourId).withMultipliedAlpha (editor.isEnabled() ? 1.0f : 0.5f));
    g.drawRect (0, 0, width, height, 1);
}

void DefaultLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The last 20 pixels are kept free for the arrow: a box 100 wide has a label 80 wide.
    label.setBounds (0, 0, box.getWidth() - 20, box.getHeight());
}

void DefaultLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height,
                                                     float, float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    g.setColour (grey);
    // A groove 6 pixels thick around the middle: with y 0 and height 20 it starts at 10 - 3 = 7
    // and ends at 13. The thumbs are painted over it separately.
    g.fillRect (x, y + height / 2 - 3, width, 6);
}

void DefaultLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                                float sliderPos, float minSliderPos, float maxSliderPos,
                                                juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const int radius = getSliderThumbRadius (slider);
    // Caps the thumb width at 8 pixels, while smaller radii are used as they are.
    const int t = radius < 9 ? radius : 8;

    // A single thumb is centred on its value: at position 50 with width 8 it starts at 46.
    if (style == juce::Slider::LinearHorizontal)
        drawSliderThumbBox (g, (int) sliderPos - t / 2, y, t, height);
    else if (style == juce::Slider::TwoValueHorizontal)
    {
        // The lower thumb ends at its value and the upper one starts at its value, so they stay
        // beside one another. With width 8 and both values at 30, they cover pixels 23 to 30 and
        // 30 to 37 and share one column.
        drawSliderThumbBox (g, (int) minSliderPos + 1 - t, y, t, height);
        drawSliderThumbBox (g, (int) maxSliderPos, y, t, height);
    }
    else
        juce::LookAndFeel_V2::drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

// Breaks a tip into lines by adding words while they fit. Widths are measured in normalFont, so
// the size calculation and the drawing must use that font too. A tip that fits as a whole is
// returned unchanged, with its spacing; in a wrapped one, runs of spaces shrink to one.
juce::StringArray DefaultLookAndFeel::getTooltipLines (const juce::String& tipText, int maxTextWidth) const
{
    const auto fits = [this, maxTextWidth] (const juce::String& s) { return normalFont.getStringWidth (s) <= maxTextWidth; };

    if (fits (tipText))
        return juce::StringArray (tipText);

    juce::StringArray lines;
    juce::String line;

    for (const auto& word : juce::StringArray::fromTokens (tipText, " ", {}))
    {
        // Two spaces in a row give an empty token, which would otherwise add a stray space to the
        // line.
        if (word.isEmpty())
            continue;

        if (const auto joined = line.isEmpty() ? word : line + " " + word; fits (joined))
        {
            line = joined;
            continue;
        }

        if (line.isNotEmpty())
            lines.add (line);

        // The word that did not fit starts the next line. If it is too wide even alone, the loop
        // below cuts pieces off its front, and what remains can still be joined by the following
        // words.
        line = word;

        // Wider than a line on its own (a long path): the longest start that fits,
        // ended after its last slash when it has one.
        while (line.isNotEmpty() && ! fits (line))
        {
            // Binary search for the longest start that fits. The whole line is known to be too
            // wide, so the upper limit is one less than its length. The lower limit of 1 takes at
            // least one character per round, so the outer loop ends even when a single character
            // is wider than the line.
            int lo = 1, hi = line.length() - 1;

            while (lo < hi)
            {
                // Rounded up on purpose: with lo 4 and hi 5, rounding down would give 4 again and
                // the search would not end.
                const int mid = (lo + hi + 1) / 2;

                if (fits (line.substring (0, mid)))
                    lo = mid;
                else
                    hi = mid - 1;
            }

            const int slash = line.substring (0, lo).lastIndexOfAnyOf ("/\\");
            // For "/maps/forest" with 8 characters fitting, the last slash is at index 5, so
            // "/maps/" goes on this line and "forest" stays for the next. A slash at index 0 is
            // not used, as the line would then hold nothing but that slash.
            const int end = slash > 0 ? slash + 1 : lo;
            lines.add (line.substring (0, end));
            line = line.substring (end);
        }
    }

    // The loop stores a line when the next word overflows it, so the last one is still waiting
    // here.
    if (line.isNotEmpty())
        lines.add (line);

    return lines;
}

juce::Point<int> DefaultLookAndFeel::getTooltipSize (const juce::String& tipText, int maxWidth) const
{
    // The 12 pixels are the side margins, 6 left and 6 right, and are not available to the text.
    const auto lines = getTooltipLines (tipText, maxWidth - 12);
    int widest = 0;

    for (const auto& line : lines)
        widest = juce::jmax (widest, normalFont.getStringWidth (line));

    // The width gets back the same 12 that drawTooltip() subtracts. The text is then wrapped to
    // its own widest line, which gives the same breaks. Three lines of a font 13 high need 39 + 7
    // = 46 pixels. The minimum of one line covers a tip that wraps to no lines, such as a very
    // long run of spaces.
    return { widest + 12, (int) normalFont.getHeight() * juce::jmax (1, lines.size()) + 7 };
}

juce::Rectangle<int> DefaultLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                           juce::Rectangle<int> parentArea)
{
    // Wrapped within the area: a long message (two map paths) is read whole, not cut at its edge.
    const auto size = getTooltipSize (tipText, parentArea.getWidth());
    const int w = size.x, h = size.y;

    // The tip opens towards the larger part of the area, away from the nearer edges. In an area
    // 1000 by 800 with the pointer at (900, 100), a tip 200 by 20 goes to x 900 - 212 = 688 and y
    // 106. Whatever still sticks out is then moved inside, and shrunk if it is larger than the
    // area.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6,
                                 w, h)
        .constrainedWithin (parentArea);
}

void DefaultLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // No component is passed in, so the colours come from this look and feel's own table.
    drawRoundedBox (g, { 0, 0, width, height },
                    findColour (juce::TooltipWindow::backgroundColourId),
                    findColour (juce::TooltipWindow::outlineColourId), 4.0f, 1.2f);

    g.setFont (normalFont);
    g.setColour (findColour (juce::TooltipWindow::textColourId));

    // The same lines as the size was measured for.
    const auto lines = getTooltipLines (text, width - 12);

    // A tip on one line is centred as it was given; wrapped ones are set flush left below.
    if (lines.size() <= 1)
    {
        g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
        return;
    }

    const int lineHeight = (int) normalFont.getHeight();
    // Shares the spare height between top and bottom: 46 - 39 = 7 leaves 3 pixels above the first
    // line.
    int y = (height - lineHeight * lines.size()) / 2;

    for (const auto& line : lines)
    {
        g.drawText (line, 6, y, width - 12, lineHeight, juce::Justification::centredLeft, false);
        y += lineHeight;
    }
}

void DefaultLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    juce::Path triangle;
    // A right-angled triangle in the bottom right corner. For 16 by 16 its points are (4, 13),
    // (13, 4) and (13, 13).
    triangle.addTriangle (4.0f, (float) h - 3.0f, (float) w - 3.0f, 4.0f, (float) w - 3.0f, (float) h - 3.0f);

    const bool active = isMouseOver || isMouseDragging;
    g.setColour (active ? juce::Colours::black : grey);
    g.strokePath (triangle, juce::PathStrokeType (1.0f));
    g.setColour (active ? juce::Colour (0xFFCCFF52) : grey);
    g.fillPath (triangle);
}

void DefaultLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                     int titleSpaceX, int, const juce::Image*, bool)
{
    g.fillAll (juce::Colour (0xFFCBCBCB));
    g.setColour (juce::Colours::black);
    // The text scales with the bar: a height of 24 gives a font 15.6 high. The window icon is not
    // drawn, and a name that is too long ends in an ellipsis.
    g.setFont (normalFont.withHeight ((float) h * 0.65f));
    g.drawText (window.getName(), titleSpaceX, 0, w - titleSpaceX, h, juce::Justification::centredLeft, true);
}

void DefaultLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int, int, int titleBarW, int titleBarH,
                                                        juce::Button* minimiseButton, juce::Button* maximiseButton,
                                                        juce::Button* closeButton, bool)
{
    // The buttons may be null when the window was made without them. Hiding is enough here, since
    // they belong to the window.
    for (auto* b : { minimiseButton, maximiseButton })
        if (b != nullptr)
            b->setVisible (false);

    if (closeButton != nullptr)
        closeButton->setTopLeftPosition (titleBarW - 1 - closeButton->getWidth(),
                                         (titleBarH - closeButton->getHeight()) / 2 + 3);
}

void DefaultLookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button)
{
    // The base drawing fades disabled images to 0.3; ours stay more legible.
    if (! button.isEnabled())
        imageOpacity *= 1.4f;

    // The base call applies its own 0.3 afterwards, so a disabled image at full opacity ends up at
    // 1.4 * 0.3 = 0.42.
    juce::LookAndFeel_V2::drawImageButton (g, image, imageX, imageY, imageW, imageH, overlayColour, imageOpacity, button);
}

//==============================================================================
int DefaultLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int)
{
    // The text is trimmed just as in drawTabButtonText(), so the measured and the drawn text
    // match. A label 60 wide gives a tab 90 wide.
    return getTabFont().getStringWidth (button.getButtonText().trim()) + 30;
}

void DefaultLookAndFeel::createTabButtonShape (juce::TabBarButton& button, juce::Path& path, bool, bool)
{
    const auto area = button.getActiveArea().toFloat();
    const float overlap = (float) getTabButtonOverlap ((int) area.getHeight());
    const float w = area.getWidth(), h = area.getHeight();

    // The outline is built at the origin and moved to the tab's area at the end. The half pixel
    // offsets put the one pixel stroke onto whole pixels. The left edge starts after the overlap,
    // which keeps it clear of the neighbouring tab.
    juce::Path shape;
    shape.startNewSubPath (overlap + 0.5f, 0.5f);
    shape.lineTo (w + 0.5f, 0.5f);
    // The shape reaches 4 pixels below the area. With a corner radius of 4 the lower curves begin
    // beneath the tab's bottom edge, so its sides meet the page straight.
    shape.lineTo (w + 0.5f, h + 4.5f);
    shape.lineTo (overlap + 0.5f, h + 4.5f);
    shape.closeSubPath();

    path = shape.createPathWithRoundedCorners (4.0f);
    path.applyTransform (juce::AffineTransform::translation (area.getX(), area.getY()));
}

void DefaultLookAndFeel::fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path, bool, bool)
{
    const auto background = button.getTabBackgroundColour();
    // Tabs at the back are darkened, dividing the channels by 1.2: a value of 180 becomes 150.
    // This sets the front tab apart, which keeps the page's colour.
    g.setColour (button.isFrontTab() ? background : background.darker (0.2f));
    g.fillPath (path);

    g.setColour (button.findColour (TabbedComponentEx::outlineColourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

void DefaultLookAndFeel::drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool, bool)
{
    // Tabs at the back borrow the outline colour for their text, so changing that colour id
    // changes both.
    const auto colour = button.findColour (button.isFrontTab() ? TabbedComponentEx::frontTabTextColourId
                                                               : TabbedComponentEx::outlineColourId);
    g.setFont (getTabFont());
    g.setColour (colour.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.drawText (button.getButtonText().trim(), button.getTextArea(), juce::Justification::centred, false);
}

void DefaultLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    juce::Path shape;
    // One path serves both the fill and the outline. The text comes last, or the fill would cover
    // it.
    createTabButtonShape (button, shape, isMouseOver, isMouseDown);
    fillTabButtonShape (button, g, shape, isMouseOver, isMouseDown);
    drawTabButtonText (button, g, isMouseOver, isMouseDown);
}

void DefaultLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar& bar, juce::Graphics& g, int w, int h)
{
    // The rectangle starts on the last pixel row and runs on past the bottom, so within the height
    // h it shows as a single line under the tabs, slightly shortened at the ends by the corners.
    fillRoundedRectangle (g, { 0, h - 1, w, h + 2 }, bar.findColour (TabbedComponentEx::outlineColourId), 4.0f);
}

//==============================================================================
void DefaultLookAndFeel::drawDisclosureTriangle (juce::Graphics& g, int x, int y, int w, int h, bool pointsRight)
{
    juce::Path p;

    // For a 16 by 16 area at the origin, the closed form has the points (4, 3), (4, 13) and (14,
    // 8), and the open one (3, 4), (15, 4) and (9, 12).
    if (pointsRight)
        p.addTriangle ((float) x + 4, (float) y + 3, (float) x + 4, (float) (y + h - 3), (float) (x + w - 2), (float) (y + h / 2));
    else
        p.addTriangle ((float) x + 3, (float) y + 4, (float) (x + w - 1), (float) y + 4, (float) (x + w / 2 + 1), (float) (y + h - 4));

    g.setColour (grey);
    g.fillPath (p);
}

void DefaultLookAndFeel::drawHardLabel (juce::Graphics& g, juce::Label& label)
{
    g.setFont (getLabelFont (label));
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    // Text that is too long is neither squeezed nor given an ellipsis, so a label drawn this way
    // needs enough room for it.
    g.drawText (label.getText(), label.getBorderSize().subtractedFrom (label.getLocalBounds()),
                label.getJustificationType(), false);
}

juce::Image DefaultLookAndFeel::getSmallImage1() { return Artwork::getSmallImage (1); }
juce::Image DefaultLookAndFeel::getSmallImage2() { return Artwork::getSmallImage (2); }
juce::Image DefaultLookAndFeel::getSmallImage3() { return Artwork::getSmallImage (3); }
juce::Image DefaultLookAndFeel::getSmallImage4() { return Artwork::getSmallImage (4); }

namespace
{
    void setButtonImages (juce::ImageButton& button, const juce::Image& normal, const juce::Image& over)
    {
        // The button takes the size of the normal image and does not rescale it later. The image
        // for the mouse being over also serves for the pressed state, and the transparent overlays
        // add no tint. The final 0 is the alpha threshold for clicks: transparent parts of the
        // image react to the mouse as well.
        button.setImages (true, false, true,
                          normal, 1.0f, juce::Colours::transparentBlack,
                          over, 1.0f, juce::Colours::transparentBlack,
                          over, 1.0f, juce::Colours::transparentBlack,
                          0.0f);
    }
}

void DefaultLookAndFeel::setCloseButtonImages (juce::ImageButton& button)
{
    setButtonImages (button, Artwork::getCloseButtonImage (false), Artwork::getCloseButtonImage (true));
}

// Paints from back to front: background, title bar, frame, title. The frame has to follow the
// title bar, which would otherwise cover its upper edge.
void DefaultLookAndFeel::drawWindowComponent (juce::Graphics& g, WindowComponent& window)
{
    const auto bounds = window.getLocalBounds();
    const auto background = window.findColour (WindowComponent::backgroundColourId);
    const auto frame = window.findColour (WindowComponent::titleBarColourId);
    const int border = window.getBorderWidth();

    if (window.getFrameStyle() == WindowComponent::roundedFrame)
    {
        fillRoundedRectangle (g, bounds, background, 8.0f);

        // Rounded at the top with the same radius of 8 as the background, so the bar's corners do
        // not stick out of the window's, while its lower edge stays straight.
        if (window.isTitleBarVisible())
            fillSideRoundedRectangle (g, window.getTitleBarArea(), topSide, frame, 8.0f);

        if (window.isFrameVisible())
            outlineRoundedRectangle (g, bounds, frame, 8.0f, (float) border);
    }
    else
    {
        fillRectangle (g, bounds, background);

        if (window.isTitleBarVisible())
            fillRectangle (g, window.getTitleBarArea(), frame);

        if (window.isFrameVisible())
            drawRectangle (g, bounds, frame, border);
    }

    g.setColour (window.findColour (WindowComponent::titleTextColourId));
    g.setFont (window.getTitleFont());
    g.drawText (window.getTitle(), window.getTitleTextArea(), juce::Justification::centredLeft, false);
}

std::unique_ptr<juce::ImageButton> DefaultLookAndFeel::createIconButton (const juce::String& name, int iconId)
{
    return createIconButtonOfSize (name, iconId, getDefaultIconButtonSize());
}

std::unique_ptr<juce::ImageButton> DefaultLookAndFeel::createIconButtonOfSize (const juce::String& name, int iconId, int size)
{
    // An id without artwork gives null instead of an empty button, so callers have to test the
    // result. Otherwise they own the button.
    if (! Artwork::hasIconButtonImages (iconId))
        return nullptr;

    auto button = std::make_unique<juce::ImageButton> (name);
    setIconButtonImages (*button, iconId, size);
    return button;
}

void DefaultLookAndFeel::setIconButtonImages (juce::ImageButton& button, int iconId, int size)
{
    // For an unknown id the button keeps the images it has.
    if (! Artwork::hasIconButtonImages (iconId))
        return;

    setButtonImages (button, Artwork::getIconButtonImage (iconId, size, false), Artwork::getIconButtonImage (iconId, size, true));
}

std::unique_ptr<TextButtonEx> DefaultLookAndFeel::createTextButton (const juce::String& name)
{
    return createTextButtonOfSize (name, getDefaultTextButtonSize());
}

std::unique_ptr<TextButtonEx> DefaultLookAndFeel::createTextButtonOfSize (const juce::String& name, int size)
{
    // Unlike the icon factory, this one returns a button for other sizes too;
    // setTextButtonImages() then leaves it without images.
    auto button = std::make_unique<TextButtonEx> (name, size);
    setTextButtonImages (*button, size);
    return button;
}

void DefaultLookAndFeel::setTextButtonImages (TextButtonEx& button, int size)
{
    if (size != 0 && size != 1 && size != 2)
        return;

    // Artwork holds seven pieces for a size, numbered 0 to 6, and they must be passed in that
    // order.
    const auto piece = [size] (int index) { return Artwork::getTextButtonPiece (size, index); };
    button.setImages (piece (0), piece (1), piece (2), piece (3), piece (4), piece (5), piece (6));
}

//==============================================================================
void DefaultLookAndFeel::fillRectangle (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour colour)
{
    g.setColour (colour);
    g.fillRect (r);
}

void DefaultLookAndFeel::drawRectangle (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour colour, int thickness)
{
    g.setColour (colour);
    g.drawRect (r, thickness);
}

void DefaultLookAndFeel::drawSquareBox (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour fill, juce::Colour outline, int thickness)
{
    fillRectangle (g, r, fill);
    // Drawn after the fill because the outline lies inside the rectangle and would otherwise be
    // painted over.
    drawRectangle (g, r, outline, thickness);
}

void DefaultLookAndFeel::fillRoundedRectangle (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour colour, float corner)
{
    juce::Path p;
    p.addRoundedRectangle ((float) r.getX(), (float) r.getY(), (float) r.getWidth(), (float) r.getHeight(), corner, corner);
    g.setColour (colour);
    g.fillPath (p);
}

// Uses the colour already set on the graphics context, so callers must set it first.
void DefaultLookAndFeel::strokeRoundedRectangle (juce::Graphics& g, juce::Rectangle<int> r, float corner, float thickness)
{
    juce::Path p;
    // A stroke is centred on its path, so the path moves in by half the thickness to keep the line
    // inside the rectangle. The radius shrinks by the same amount: thickness 2 and corner 4 give a
    // path radius of 3 and an outer edge of 4.
    p.addRoundedRectangle ((float) r.getX() + thickness / 2, (float) r.getY() + thickness / 2,
                           (float) r.getWidth() - thickness, (float) r.getHeight() - thickness,
                           corner - thickness / 2);
    g.strokePath (p, juce::PathStrokeType (thickness));
}

void DefaultLookAndFeel::outlineRoundedRectangle (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour colour,
                                                  float corner, float thickness)
{
    g.setColour (colour);
    strokeRoundedRectangle (g, r, corner, thickness);
}

void DefaultLookAndFeel::drawRoundedBox (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour fill, juce::Colour outline,
                                         float corner, float thickness)
{
    // The fill is one pixel smaller on each side, so its smoothed edge does not show outside the
    // outline: 100 by 20 is filled as 98 by 18. The lower limit of 0 keeps tiny boxes from getting
    // a negative size.
    const juce::Rectangle<int> inner (r.getX() + 1, r.getY() + 1, juce::jmax (0, r.getWidth() - 2), juce::jmax (0, r.getHeight() - 2));
    fillRoundedRectangle (g, inner, fill, corner);
    outlineRoundedRectangle (g, r, outline, corner, thickness);
}

// Gives content that is already painted rounded corners by covering what lies outside them, so it
// has to be called after that content. The mask should match the surroundings.
void DefaultLookAndFeel::maskAndOutlineRoundedRectangle (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour mask,
                                                         juce::Colour outline, float corner, float thickness)
{
    const float w = (float) r.getWidth() - 2.0f, h = (float) r.getHeight() - 2.0f;

    juce::Path corners;
    // With the even-odd rule, the part inside both shapes counts twice and stays unpainted. What
    // gets the mask colour is the corners and a rim one pixel wide, over which the outline is then
    // drawn.
    corners.setUsingNonZeroWinding (false);
    corners.addRectangle (r.toFloat());
    corners.addRoundedRectangle ((float) r.getX() + 1.0f, (float) r.getY() + 1.0f, w < 1.0f ? 0.0f : w, h < 1.0f ? 0.0f : h, corner);

    g.setColour (mask);
    g.fillPath (corners);

    g.setColour (outline);
    strokeRoundedRectangle (g, r, corner, thickness);
}

void DefaultLookAndFeel::fillSideRoundedRectangle (juce::Graphics& g, juce::Rectangle<int> r, int side, juce::Colour colour, float corner)
{
    const bool left = side == leftSide, right = side == rightSide, bottom = side == bottomSide;
    // A value that is none of the other three sides counts as the top.
    const bool top = ! (left || right || bottom);

    juce::Path p;
    // A corner is round if it touches the chosen side: topSide rounds the two upper corners,
    // leftSide the two on the left, and the rest stay square.
    p.addRoundedRectangle ((float) r.getX(), (float) r.getY(), (float) r.getWidth(), (float) r.getHeight(), corner, corner,
                           top || left, top || right, bottom || left, bottom || right);
    g.setColour (colour);
    g.fillPath (p);
}

void DefaultLookAndFeel::drawSliderThumbBox (juce::Graphics& g, int x, int y, int w, int h)
{
    juce::Path box;
    box.addRoundedRectangle ((float) x + 0.5f, (float) y + 0.5f, (float) w - 1.0f, (float) h - 1.0f, 2.0f, 2.0f);

    // Taken from this look and feel instead of the slider, so a colour set on a single slider does
    // not reach its thumbs.
    const auto c = findColour (juce::TextButton::buttonColourId);
    g.setGradientFill (juce::ColourGradient (c.brighter (0.2f), 0.0f, 0.0f, c.darker (0.25f), 0.0f, (float) h, false));
    g.fillPath (box);

    const float brightness = c.getBrightness();
    // Squaring the brightness makes the highlight fade quickly on darker colours. For the table's
    // 0xF0 grey the brightness is 0.94 and the opacity about 0.35.
    g.setColour (juce::Colours::white.withAlpha (brightness * brightness * 0.4f * c.getFloatAlpha()));
    // Moves the highlight down by one and squeezes it vertically, to fit within the dark outline
    // drawn next. For a box at y 0 with height 20 the factor is 0.92, which puts its edges at
    // about 1.4 and 18.9 instead of 0.5 and 19.5.
    g.strokePath (box, juce::PathStrokeType (1.0f),
                  juce::AffineTransform::translation (0.0f, 1.0f).scaled (1.0f, ((float) h - 1.6f) / (float) h));

    g.setColour (juce::Colours::black.withAlpha (0.4f * c.getFloatAlpha()));
    g.strokePath (box, juce::PathStrokeType (1.0f));
}

//==============================================================================
std::unique_ptr<juce::Drawable> DefaultLookAndFeel::createDrawableFromSVG (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;

    // The length is passed along, so the data needs no closing zero.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data), (int) size);
    const auto document = XmlReader::parse (text);

    if (document == nullptr || ! document->hasTagName ("svg"))
        return nullptr;

    return juce::Drawable::createFromSVG (*document);
}

std::unique_ptr<juce::Drawable> DefaultLookAndFeel::createIconDrawable (int iconId)
{
    // No size comes with the library's text, so it is measured up to its closing zero. An id
    // without an icon gives null.
    if (const auto* svg = IconLibrary::getIconSvg (iconId))
        return createDrawableFromSVG (svg, std::strlen (svg));

    return nullptr;
}

void DefaultLookAndFeel::setDrawableButtonIcon (juce::DrawableButton& button, int iconId)
{
    // DrawableButton keeps its own copy of the drawable, so the icon may be freed at the end of
    // this block. Without an icon, the button's present images stay.
    if (auto icon = createIconDrawable (iconId))
        button.setImages (icon.get());
}
