/*
 * Gathers the plug-in's product details once, at construction, and lays them out as a two-column
 * header above an optional credits text. The areas computed in resized are the ones paint draws
 * into, while the link and the credits are child components placed there. Colours and the link's
 * font wait for the right look-and-feel, and the credits scroll follows the window's visibility.
 */
#include "editor/AboutWindow.h"

#include "framework/plugin/BasePlugin.h"
#include "framework/plugin/ProductInfo.h"
#include "gui/DefaultLookAndFeel.h"
#include "gui/EmbeddedFonts.h"

namespace
{
    constexpr int headerHeight = 54;
    constexpr int creditsTop = 66;

    // Colour ids looked up through findColour; lookAndFeelChanged reads them only once a
    // DefaultLookAndFeel is in place.
    enum OwnColour { blackColour = 0, greyColour = 1, whiteColour = 2, yellowColour = 3 };
}

AboutWindow::Info AboutWindow::Info::of (const BasePlugin& plugin)
{
    Info info;
    info.title = plugin.getPluginName() + " Synthesizer";
    // The format this instance was loaded as (VST3, LV2, Standalone).
    if (plugin.wrapperType != juce::AudioProcessor::wrapperType_Undefined)
        info.formatName = juce::AudioProcessor::getWrapperTypeDescription (plugin.wrapperType);

    // A plug-in that does not implement ProductInfo still gets a title and format; the other
    // strings stay empty.
    if (auto* product = dynamic_cast<const ProductInfo*> (&plugin))
    {
        info.description = product->getProductDescription();
        info.version = product->getVersionString();
        info.buildRevision = product->getBuildRevision();
        info.buildDate = product->getBuildDate();
        info.url = product->getProductUrl();
    }

    return info;
}

AboutWindow::AboutWindow (BasePlugin& plugin)
    : info (Info::of (plugin))
{
    setTitleBarVisible (false);

    // Without build info credits stays null, which is why later uses test it first.
    if (plugin.hasBuildInfo())
    {
        credits = std::make_unique<CreditsText> (plugin.getBuildInfo());
        credits->addListener (this);
        addAndMakeVisible (*credits);
    }

    link.setButtonText (info.url);
    link.setURL (juce::URL (info.url));
    addAndMakeVisible (link);
}

AboutWindow::~AboutWindow()
{
    // The credits are still alive here, as members are destroyed after this body.
    if (credits != nullptr)
        credits->removeListener (this);
}

void AboutWindow::lookAndFeelChanged()
{
    WindowComponent::lookAndFeelChanged();

    if (dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()) == nullptr)
        return;

    setColour (backgroundColourId, findColour (blackColour));
    setColour (titleBarColourId, findColour (greyColour));
    link.setColour (juce::HyperlinkButton::textColourId, findColour (yellowColour));

    // The false below stops the button from scaling the font to its own height, so the height is
    // set from the font instead, and then the width from the text.
    const auto font = EmbeddedFonts::makeFont (13.0f).withStyle (juce::Font::underlined);
    link.setFont (font, false, juce::Justification::centredLeft);
    link.setSize (link.getWidth(), juce::roundToInt (font.getHeight()));
    link.changeWidthToFitText();
    repaint();
}

void AboutWindow::resized()
{
    WindowComponent::resized();

    const auto content = getContentArea();
    const int x = content.getX(), y = content.getY(), w = content.getWidth(), h = content.getHeight();
    // Two columns with an 8 pixel gap: a content width of 600 gives 296 each, the right one
    // starting at 304. The jmax calls keep a very narrow window from producing negative widths.
    const int half = w / 2 - 4;

    titleArea = { x, y, juce::jmax (0, half), headerHeight };
    infoArea = { x + 8 + half, y, juce::jmax (0, w - 8 - half), headerHeight };
    creditsArea = { x + 4, y + creditsTop, juce::jmax (0, w - 8), juce::jmax (0, h - creditsTop) };

    // Third row of the left column: paint puts the title at -3 and the description at 12, so rows
    // are 15 pixels apart.
    link.setTopLeftPosition (titleArea.getX(), titleArea.getY() + 27);

    if (credits != nullptr)
        credits->setBounds (creditsArea);
}

void AboutWindow::paint (juce::Graphics& g)
{
    WindowComponent::paint (g);

    g.setColour (findColour (whiteColour));

    // Cuts the area to one line of the given font, so callers only shift the area to choose a row.
    // Text that is too long gets no ellipsis.
    auto drawLine = [&g] (const juce::String& text, juce::Font font, juce::Rectangle<int> area, juce::Justification justification)
    {
        g.setFont (font);
        g.drawText (text, area.withHeight (juce::roundToInt (font.getHeight())), justification, false);
    };

    const auto titleFont = EmbeddedFonts::makeFont (17.0f, true);
    drawLine (info.title.toUpperCase(), titleFont, titleArea.translated (0, -3), juce::Justification::topLeft);
    drawLine (info.description, EmbeddedFonts::makeFont (15.0f, true), titleArea.translated (0, 12), juce::Justification::topLeft);

    const auto formatFont = EmbeddedFonts::makeFont (14.0f);
    drawLine (info.formatName, formatFont, infoArea.translated (0, -3), juce::Justification::topRight);

    // The version shares the top row with the format name and is right-aligned too, so its area is
    // trimmed by the name's width plus 8 pixels.
    const int formatWidth = formatFont.getStringWidth (info.formatName);
    drawLine ("Version " + info.version, EmbeddedFonts::makeFont (15.0f, true),
              infoArea.translated (0, -3).withTrimmedRight (8 + formatWidth), juce::Justification::topRight);
    drawLine ("Build info:  " + info.buildRevision + "  " + info.buildDate, EmbeddedFonts::makeFont (12.0f),
              infoArea.translated (0, 19), juce::Justification::topRight);
}

void AboutWindow::visibilityChanged()
{
    WindowComponent::visibilityChanged();

    if (credits == nullptr)
        return;

    // Scrolling is tied to visibility, so a hidden window does no animation work.
    if (isVisible())
        credits->startScrolling();
    else
        credits->stopScrolling();
}
