/*
 * Checks the look and feel by asking it for colours, fonts, sizes and images, and by drawing into
 * off-screen images whose pixels are then read or counted. The tests share no objects: those that
 * need a look and feel build their own on the stack, and the label test uses the one inside its
 * TestDesktop. No window is opened, so none of them asks for a display. Many expected values are
 * exact numbers, so a change to the palette, font heights, button sizes or arrow shape has to be
 * made here as well.
 */
#include "GuiTestSupport.h"

#include "gui/Artwork.h"
#include "gui/EmbeddedFonts.h"
#include "gui/IconLibrary.h"
#include "gui/StatusBar.h"
#include "gui/TextButtonEx.h"

#include <algorithm>
#include <cstring>

using GuiTest::countPixels;

TEST (DefaultLookAndFeel, ColourTableAndComponentOverrides)
{
    DefaultLookAndFeel lf;
    EXPECT_EQ (lf.findColour (DefaultLookAndFeel::accentLightColourId).getARGB(), 0xFFFFA35Fu);
    EXPECT_EQ (lf.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xFFFF8D3Au);
    EXPECT_EQ (lf.findColour (WindowComponent::backgroundColourId).getARGB(), 0xFFC5C5C5u);
    EXPECT_EQ (lf.findColour (StatusBar::backgroundColourId).getARGB(), 0xFF444444u);
    // JUCE answers black for an id that was not registered, so yellow proves that the table has an
    // entry for the bare id 3.
    EXPECT_EQ (lf.findColour (3).getARGB(), 0xFFFFFF00u);
    // Ids outside the table keep the V3 values.
    juce::LookAndFeel_V3 v3;
    EXPECT_EQ (lf.findColour (juce::ComboBox::backgroundColourId), v3.findColour (juce::ComboBox::backgroundColourId));

    // A component's own colour wins over the table, for itself and its children.
    juce::Component parent, child;
    parent.addChildComponent (child);
    parent.setLookAndFeel (&lf);
    // The child has no look and feel of its own; JUCE climbs to the parent's, so this black comes
    // from the table.
    EXPECT_EQ (child.findColour (WindowComponent::titleBarColourId).getARGB(), 0xFF000000u);
    parent.setColour (WindowComponent::titleBarColourId, juce::Colours::red);
    // The true argument makes the lookup climb to parents for a colour set on a component. Without
    // it the child would go straight to the look and feel and get black again.
    EXPECT_EQ (child.findColour (WindowComponent::titleBarColourId, true), juce::Colours::red);
    EXPECT_EQ (parent.findColour (WindowComponent::titleBarColourId), juce::Colours::red);
    // A component holds its look and feel without owning it, so the parent lets go while lf still
    // exists.
    parent.setLookAndFeel (nullptr);
}

TEST (DefaultLookAndFeel, FontsAreTheEmbeddedFamily)
{
    DefaultLookAndFeel lf;
    const auto family = EmbeddedFonts::getFamilyName();
    EXPECT_TRUE (family.startsWith ("DejaVu Sans"));
    // The family is matched by prefix above, so the condensed cut is confirmed through the
    // typeface's style name.
    EXPECT_TRUE (EmbeddedFonts::getRegularTypeface()->getStyle().contains ("Condensed"));

    EXPECT_EQ (lf.getNormalFont().getTypefaceName(), family);
    EXPECT_FALSE (lf.getNormalFont().isBold());
    EXPECT_TRUE (lf.getBoldFont().isBold());
    EXPECT_FLOAT_EQ (lf.getNormalFont().getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (lf.getWindowTitleFont().getHeight(), 15.0f);
    EXPECT_TRUE (lf.getWindowTitleFont().isBold());

    // Text is measured with the embedded glyphs, and bold is wider than plain.
    const juce::String text ("Real-time quality");
    EXPECT_EQ (lf.getNormalFont().getStringWidth (text), EmbeddedFonts::makeFont (13.0f).getStringWidth (text));
    EXPECT_GT (lf.getBoldFont().getStringWidth (text), lf.getNormalFont().getStringWidth (text));

    // "Tahoma" and the default family resolve to the embedded typefaces.
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font ("Tahoma", 13.0f, juce::Font::bold)), EmbeddedFonts::getBoldTypeface());
    EXPECT_EQ (lf.getTypefaceForFont (juce::Font (13.0f)), EmbeddedFonts::getRegularTypeface());

    // Tooltip size: text width + 12 by font height + 7.
    const auto size = lf.getTooltipSize (text);
    EXPECT_EQ (size.x, lf.getNormalFont().getStringWidth (text) + 12);
    // With the 13-pixel font, a one-line tip is 13 + 7 = 20 pixels high.
    EXPECT_EQ (size.y, (int) lf.getNormalFont().getHeight() + 7);
}

TEST (DefaultLookAndFeel, ATooltipWiderThanItsAreaIsWrappedIntoLinesThatFit)
{
    DefaultLookAndFeel lf;
    const auto font = lf.getNormalFont();
    const juce::String path ("/home/user/Maps/Controllers of the second keyboard/checked/Faders.mvccmap");
    const auto text = "Default MIDI control map: '" + path + "' could not be read: too large (more than 64 KB).";

    // Each width: the words come back in order, each line fits, and a path wider than a
    // line is cut after a slash; even a width narrower than a letter ends.
    for (const int width : { 300, 120, 40, 3 })
    {
        SCOPED_TRACE (width);
        const auto lines = lf.getTooltipLines (text, width);
        ASSERT_GT (lines.size(), 1);
        // Wrapping may swallow the space at a break, so spaces are dropped on both sides. What
        // remains still reveals lost, repeated or reordered characters.
        EXPECT_EQ (lines.joinIntoString ("").removeCharacters (" "), text.removeCharacters (" "));

        int widest = 0;

        for (const auto& line : lines)
        {
            // A single character may be wider than the line. At width 3 no letter need fit, and
            // insisting on a fit would leave the wrapping no way to advance.
            EXPECT_TRUE (font.getStringWidth (line) <= width || line.length() == 1) << line;
            widest = juce::jmax (widest, font.getStringWidth (line));
        }

        // The size call takes the outer width, so the 12 pixels of padding are added to get the
        // same wrapping as above. The result shrinks to the widest line, and the height grows per
        // line: three lines give 3 * 13 + 7 = 46.
        EXPECT_EQ (lf.getTooltipSize (text, width + 12), juce::Point<int> (widest + 12, (int) font.getHeight() * lines.size() + 7));
    }

    const auto cut = lf.getTooltipLines (text, 120);
    EXPECT_TRUE (std::any_of (cut.begin(), cut.end(), [] (const juce::String& line) { return line.endsWith ("/"); }));
    // A negative width, as an area smaller than the padding would give, must still end and return
    // some text.
    EXPECT_FALSE (lf.getTooltipLines (text, -20).isEmpty());

    // Within a 400-pixel editor the tip stays inside it, two lines and more where one was cut.
    const auto bounds = lf.getTooltipBounds (text, { 390, 300 }, { 0, 0, 400, 316 });
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 400, 316).contains (bounds)) << bounds.toString();
    // The limit is 26 pixels: one line is 20 high and fails, two lines are 33 and pass.
    EXPECT_GT (bounds.getHeight(), (int) font.getHeight() * 2);
    EXPECT_EQ (lf.getTooltipLines ("Save", 400), juce::StringArray ("Save"));
}

TEST (DefaultLookAndFeel, IconsAndSvg)
{
    for (int id = 0; id < IconLibrary::numIcons; ++id)
    {
        auto icon = DefaultLookAndFeel::createIconDrawable (id);
        ASSERT_NE (icon, nullptr) << "icon " << id;
        // Every icon spans its 32 x 32 view box.
        EXPECT_EQ (icon->getDrawableBounds().toNearestInt(), juce::Rectangle<int> (0, 0, 32, 32)) << "icon " << id;
    }

    EXPECT_EQ (DefaultLookAndFeel::createIconDrawable (-1), nullptr);
    // 29 must lie past the last icon, because the loop above demands a drawable for each id below
    // numIcons.
    EXPECT_EQ (DefaultLookAndFeel::createIconDrawable (29), nullptr);
    // The text is compared, not the pointers, so the two ids may share one string or hold equal
    // copies.
    EXPECT_STREQ (IconLibrary::getIconSvg (17), IconLibrary::getIconSvg (18));

    // Well-formed XML with the wrong root element, unlike the next input, which does not parse at
    // all. Both must give null.
    const char* notSvg = "<html><body/></html>";
    EXPECT_EQ (DefaultLookAndFeel::createDrawableFromSVG (notSvg, std::strlen (notSvg)), nullptr);
    const char* broken = "<<< not xml";
    EXPECT_EQ (DefaultLookAndFeel::createDrawableFromSVG (broken, std::strlen (broken)), nullptr);
    EXPECT_EQ (DefaultLookAndFeel::createDrawableFromSVG (nullptr, 0), nullptr);

    juce::DrawableButton button ("b", juce::DrawableButton::ImageFitted);
    DefaultLookAndFeel::setDrawableButtonIcon (button, IconLibrary::trash);
    EXPECT_NE (button.getNormalImage(), nullptr);
}

TEST (DefaultLookAndFeel, IconButtonsExistOnlyForTheirIds)
{
    DefaultLookAndFeel lf;

    // Runs one step past both ends of the id range, so the limits themselves are covered.
    for (int id = -1; id <= 29; ++id)
    {
        // The gaps are 9 to 12, 17, and 22 upwards. Id 17 gets no button although its picture
        // equals that of 18.
        const bool expected = (id >= 0 && id <= 8) || (id >= 13 && id <= 16) || (id >= 18 && id <= 21);
        auto button = lf.createIconButtonOfSize ("icon", id, 1);
        EXPECT_EQ (button != nullptr, expected) << "icon " << id;

        if (button != nullptr)
        {
            EXPECT_EQ (button->getName(), "icon");
            EXPECT_EQ (button->getWidth(), Artwork::getIconButtonSide (1));   // resized to its image
            EXPECT_TRUE (button->getNormalImage().isValid());
            // Compares the identity of the pixel storage: the hover picture must be an image of
            // its own, not a second reference to the normal one.
            EXPECT_NE (button->getOverImage().getPixelData(), button->getNormalImage().getPixelData());
        }
    }

    EXPECT_EQ (lf.createIconButtonOfSize ("large", IconLibrary::copy, 2)->getWidth(), Artwork::getIconButtonSide (2));

    // Ids without images leave an existing button as it was.
    auto button = lf.createIconButton ("keep", IconLibrary::copy);
    // Copying a juce::Image shares its pixels, and == compares that shared storage. The check
    // below therefore fails even if the picture is replaced by an identical one.
    const auto before = button->getNormalImage();

    for (int id : { 9, 10, 11, 12, 17, 22, 28 })
    {
        lf.setIconButtonImages (*button, id, 1);
        EXPECT_EQ (button->getNormalImage(), before) << "icon " << id;
    }
}

TEST (DefaultLookAndFeel, TextButtonPieces)
{
    DefaultLookAndFeel lf;

    auto normal = lf.createTextButton ("Install");
    EXPECT_EQ (normal->getButtonHeight(), 20);
    EXPECT_EQ (normal->getLeftWidth(), 10);
    // The text width plus a 10-pixel piece at both ends.
    EXPECT_EQ (normal->getWidth(), lf.getNormalFont().getStringWidth ("Install") + 20);

    auto large = lf.createTextButtonOfSize ("Install", 2);
    EXPECT_EQ (large->getButtonHeight(), 24);
    EXPECT_EQ (large->getWidth(), lf.getNormalFont().getStringWidth ("Install") + 24);

    // Sizes other than 0, 1 and 2 leave the button unchanged.
    for (int size : { -1, 3 })
    {
        lf.setTextButtonImages (*large, size);
        EXPECT_EQ (large->getButtonHeight(), 24);
    }

    // A valid size does change the same button, so the unchanged height above is not just a call
    // without effect.
    lf.setTextButtonImages (*large, 0);
    EXPECT_EQ (large->getButtonHeight(), 20);
}

TEST (DefaultLookAndFeel, ArtworkSizes)
{
    DefaultLookAndFeel lf;

    for (const auto& image : { lf.getSmallImage1(), lf.getSmallImage2(), lf.getSmallImage3(), lf.getSmallImage4() })
    {
        EXPECT_EQ (image.getWidth(), 15);
        EXPECT_EQ (image.getHeight(), 14);
        // An image has 15 * 14 = 210 pixels; more than 40 must be over half opaque, which rules
        // out a blank or barely visible picture.
        EXPECT_GT (countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 128; }), 40);
    }

    juce::ImageButton close;
    lf.setCloseButtonImages (close);
    EXPECT_EQ (close.getNormalImage().getWidth(), 27);
    EXPECT_EQ (close.getOverImage().getHeight(), 27);
}

TEST (DefaultLookAndFeel, ArrowPathsAreRotationsOfTheUpArrow)
{
    DefaultLookAndFeel lf;
    const auto up = lf.getArrowPath (0).getBounds();
    EXPECT_NEAR (up.getX(), 1.75f, 0.01f);
    EXPECT_NEAR (up.getY(), 1.6f, 0.01f);
    EXPECT_NEAR (up.getBottom(), 11.0f, 0.01f);

    // Right: rotated a quarter turn clockwise about (6.5, 6.5); its tip points right.
    const auto right = lf.getArrowPath (1).getBounds();
    // A clockwise quarter turn sends (x, y) to (13 - y, x), so the up arrow's top at 1.6 becomes
    // the right edge at 11.4, and its bottom at 11 becomes the left edge at 2.
    EXPECT_NEAR (right.getRight(), 13.0f - 1.6f, 0.01f);
    EXPECT_NEAR (right.getX(), 2.0f, 0.01f);
    const auto down = lf.getArrowPath (2).getBounds();
    // Half a turn sends y to 13 - y, which puts the tip at the bottom, at 11.4.
    EXPECT_NEAR (down.getBottom(), 13.0f - 1.6f, 0.01f);
    const auto left = lf.getArrowPath (3).getBounds();
    // Three quarter turns send y to x, so the tip's 1.6 becomes the left edge.
    EXPECT_NEAR (left.getX(), 1.6f, 0.01f);
}

TEST (DefaultLookAndFeel, RoundedBoxHelpers)
{
    const auto fill = juce::Colour (0xFFFF0000), outline = juce::Colour (0xFF0000FF);
    // The thresholds tolerate blending at antialiased edges. A transparent pixel reads as zero in
    // both channels and matches neither test.
    const auto isFill = [] (juce::Colour c) { return c.getRed() > 128 && c.getBlue() < 128; };
    const auto isOutline = [] (juce::Colour c) { return c.getBlue() > 128 && c.getRed() < 128; };

    juce::Image image (juce::Image::ARGB, 40, 40, true);

    {
        // One pixel wide: nothing is filled, the outline is still drawn.
        juce::Graphics g (image);
        DefaultLookAndFeel::drawRoundedBox (g, { 5, 5, 1, 20 }, fill, outline, 4.0f, 1.0f);
    }

    EXPECT_EQ (countPixels (image, image.getBounds(), isFill), 0);
    // Looser than isOutline: any trace of blue counts, since so thin a box may be covered only
    // partly.
    EXPECT_GT (countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getBlue() > 0; }), 0);

    // Drawing blends over what is there, so leftovers of the previous box would spoil the next
    // checks. The Graphics objects live in their own blocks and are finished before pixels are
    // read.
    image.clear (image.getBounds());

    {
        juce::Graphics g (image);
        DefaultLookAndFeel::drawRoundedBox (g, { 0, 0, 40, 40 }, fill, outline, 4.0f, 1.0f);
    }

    EXPECT_TRUE (isFill (image.getPixelAt (20, 20)));
    EXPECT_TRUE (isOutline (image.getPixelAt (20, 0)));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);   // rounded corner

    image.clear (image.getBounds());

    {
        // The mask paints only the corners outside the rounded box.
        juce::Graphics g (image);
        DefaultLookAndFeel::maskAndOutlineRoundedRectangle (g, { 0, 0, 40, 40 }, fill, outline, 6.0f, 1.0f);
    }

    EXPECT_TRUE (isFill (image.getPixelAt (0, 0)));
    // The middle stays transparent, so content painted earlier under the mask would survive.
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0);

    image.clear (image.getBounds());

    {
        // Top side rounded: top corners clear, bottom corners filled.
        juce::Graphics g (image);
        DefaultLookAndFeel::fillSideRoundedRectangle (g, { 0, 0, 40, 40 }, DefaultLookAndFeel::topSide, fill, 8.0f);
    }

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_TRUE (isFill (image.getPixelAt (0, 39)));
}

TEST (DefaultLookAndFeel, HardLabelNeverShrinksItsText)
{
    // Declared before the label, so it outlives its child; the label finds its look and feel
    // through this parent.
    GuiTest::TestDesktop desktop;
    HardLabel label ({}, "A rather long label text");
    desktop.addAndMakeVisible (label);
    label.fitToText (20);
    EXPECT_EQ (label.getWidth(), desktop.lookAndFeel.getNormalFont().getStringWidth (label.getText())
                                     + label.getBorderSize().getLeftAndRight());

    // Too narrow: the text is cut, never squeezed or shortened with an ellipsis,
    // so the glyphs that fit look exactly as in a label wide enough for all.
    const auto wide = GuiTest::render (label);
    label.setSize (60, label.getHeight());
    const auto narrow = GuiTest::render (label);
    const auto ink = [] (juce::Colour c) { return c.getAlpha() > 100; };
    // Guards the comparison below, which two blank images would also pass.
    EXPECT_GT (countPixels (narrow, { 0, 0, 40, 20 }, ink), 20);

    // Compares the first 40 of the 60 columns, keeping clear of glyphs cut at the right edge.
    // ASSERT stops at the first difference instead of reporting up to 800 pixels.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (narrow.getPixelAt (x, y), wide.getPixelAt (x, y)) << x << ", " << y;
}
