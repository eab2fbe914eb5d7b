#pragma once

#include "gui/HardLabel.h"
#include "gui/PanelComponent.h"
#include "gui/WindowComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <memory>

class TextButtonEx;

/**
    The one look-and-feel of the editor: a flat grey scheme with an orange
    accent, the embedded GUI typeface throughout, rounded boxes, and the
    metrics, icons and drawing helpers the toolkit's own classes reach by a
    dynamic_cast of their look-and-feel.
*/
class DefaultLookAndFeel : public juce::LookAndFeel_V3,
                           public WindowComponent::LookAndFeelMethods,
                           public HardLabel::LookAndFeelMethods,
                           public PanelComponent::LookAndFeelMethods
{
public:
    static constexpr juce::uint32 accentColour = 0xFFFF6C00;

    /** Colour ids of the table that only this look-and-feel defines. */
    enum ColourIds
    {
        accentLightColourId         = 0x0E000000,
        accentColourId              = 0x0E000001,
        accentTextColourId          = 0x0E000002,
        accentOutlineColourId       = 0x0E000003,
        lightBackgroundColourId     = 0x0F000000,
        pathFieldBackgroundColourId = 0x0F002200,
        pathFieldTextColourId       = 0x0F002201,
        pathFieldOutlineColourId    = 0x0F002202
    };

    /** Sides of fillSideRoundedRectangle. */
    enum Side { leftSide = 1, rightSide = 2, topSide = 8, bottomSide = 16 };

    DefaultLookAndFeel();
    ~DefaultLookAndFeel() override;

    //==============================================================================
    // The typeface of fonts that name the GUI's family (or "Tahoma", or the default).
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    bool areScrollbarButtonsVisible() override { return true; }
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool isMouseOverButton, bool isButtonDown) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override { return 13; }
    int getScrollbarButtonSize (juce::ScrollBar&) override { return 13; }

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&, bool isMouseOver, bool isButtonDown) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int, int, double, const juce::String&) override {}
    void drawLevelMeter (juce::Graphics&, int, int, float) override {}
    void drawFileBrowserRow (juce::Graphics&, int, int, const juce::File&, const juce::String&, juce::Image*,
                             const juce::String&, const juce::String&, bool, bool, int,
                             juce::DirectoryContentsDisplayComponent&) override {}

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height,
                                     float sliderPos, float minSliderPos, float maxSliderPos,
                                     juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height,
                                float sliderPos, float minSliderPos, float maxSliderPos,
                                juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override { return 10; }

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    /** Width: the text in the normal font + 12; height: the font height + 7. A tip wider than
        maxWidth is wrapped into lines that fit it, one font height each. */
    juce::Point<int> getTooltipSize (const juce::String& tipText, int maxWidth = std::numeric_limits<int>::max()) const;
    /** The tip's lines for text at most maxTextWidth wide: broken between words, and a word
        (a path) wider than that after one of its slashes, else anywhere. */
    juce::StringArray getTooltipLines (const juce::String& tipText, int maxTextWidth) const;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                        juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;
    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;

    int getTabButtonOverlap (int) override { return 4; }
    int getTabButtonSpaceAroundImage() override { return 1; }
    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void createTabButtonShape (juce::TabBarButton&, juce::Path&, bool isMouseOver, bool isMouseDown) override;
    void fillTabButtonShape (juce::TabBarButton&, juce::Graphics&, const juce::Path&, bool isMouseOver, bool isMouseDown) override;
    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;

    //==============================================================================
    virtual void drawDisclosureTriangle (juce::Graphics&, int x, int y, int w, int h, bool pointsRight);
    void drawHardLabel (juce::Graphics&, juce::Label&) override;
    virtual juce::Image getSmallImage1();
    virtual juce::Image getSmallImage2();
    virtual juce::Font getNormalFont()  { return normalFont; }
    virtual int getSmallGap()           { return 5; }
    virtual juce::Font getBoldFont()    { return boldFont; }
    juce::Font getPanelTitleFont() override { return boldFont; }
    virtual juce::Image getSmallImage3();
    virtual juce::Image getSmallImage4();
    virtual juce::Font getHeadingFont() { return boldFont; }
    virtual juce::Font getTextFont()    { return normalFont; }
    virtual int getLineHeight()         { return 13; }
    virtual int getInnerMargin()        { return 4; }
    virtual int getOuterMargin()        { return 6; }
    virtual int getLineGap()            { return 2; }
    virtual int getButtonHeight()       { return 20; }
    virtual float getCornerSize()       { return 4.0f; }
    virtual int getBorderGap()          { return 6; }
    juce::Font getWindowTitleFont() override { return boldFont.withHeight (15.0f); }
    void setCloseButtonImages (juce::ImageButton&) override;
    void drawWindowComponent (juce::Graphics&, WindowComponent&) override;
    virtual juce::Font getTabFont()     { return boldFont; }
    virtual int getTabBarDepth()        { return 23; }
    virtual int getTabContentIndent()   { return 8; }
    virtual juce::Font getStatusBarFont() { return normalFont; }
    virtual int getStatusBarHeight()    { return 16; }
    virtual int getDefaultIconButtonSize() { return 1; }
    virtual int getDefaultTextButtonSize() { return 1; }

    /** An image button showing an icon (ids 0-8, 13-16, 18-21), or null for other ids. */
    virtual std::unique_ptr<juce::ImageButton> createIconButton (const juce::String& name, int iconId);
    virtual std::unique_ptr<juce::ImageButton> createIconButtonOfSize (const juce::String& name, int iconId, int size);
    /** Ids without images leave the button unchanged. */
    virtual void setIconButtonImages (juce::ImageButton&, int iconId, int size);
    virtual std::unique_ptr<TextButtonEx> createTextButton (const juce::String& name);
    virtual std::unique_ptr<TextButtonEx> createTextButtonOfSize (const juce::String& name, int size);
    /** Size 2 the large set, 0 or 1 the normal set; other sizes leave the button unchanged. */
    virtual void setTextButtonImages (TextButtonEx&, int size);

    //==============================================================================
    static void fillRectangle (juce::Graphics&, juce::Rectangle<int>, juce::Colour);
    static void drawRectangle (juce::Graphics&, juce::Rectangle<int>, juce::Colour, int thickness);
    static void drawSquareBox (juce::Graphics&, juce::Rectangle<int>, juce::Colour fill, juce::Colour outline, int thickness);
    static void fillRoundedRectangle (juce::Graphics&, juce::Rectangle<int>, juce::Colour, float corner);
    static void strokeRoundedRectangle (juce::Graphics&, juce::Rectangle<int>, float corner, float thickness);
    static void outlineRoundedRectangle (juce::Graphics&, juce::Rectangle<int>, juce::Colour, float corner, float thickness);
    static void drawRoundedBox (juce::Graphics&, juce::Rectangle<int>, juce::Colour fill, juce::Colour outline,
                                float corner, float thickness);
    static void maskAndOutlineRoundedRectangle (juce::Graphics&, juce::Rectangle<int>, juce::Colour mask,
                                                juce::Colour outline, float corner, float thickness);
    static void fillSideRoundedRectangle (juce::Graphics&, juce::Rectangle<int>, int side, juce::Colour, float corner);
    void drawSliderThumbBox (juce::Graphics&, int x, int y, int w, int h);

    /** The drawing of SVG text, or null unless its root element is "svg". Caller owns it. */
    static std::unique_ptr<juce::Drawable> createDrawableFromSVG (const void* data, size_t size);
    /** One of the 29 icons (ids 0-28), black on transparent; null for other ids. */
    static std::unique_ptr<juce::Drawable> createIconDrawable (int iconId);
    /** Gives a drawable button the icon as its normal image. */
    static void setDrawableButtonIcon (juce::DrawableButton&, int iconId);

    /** The scroll-bar arrow of a direction: 0 up, 1 right, 2 down, 3 left. */
    const juce::Path& getArrowPath (int direction) const noexcept { return arrows[direction & 3]; }

private:
    juce::Path arrows[4];
    juce::Font normalFont, boldFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultLookAndFeel)
};
