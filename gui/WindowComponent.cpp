/*
 * Computes the layout of a framed window and keeps its title bar, close button, icon and content
 * area in step. The setters change a flag or value and then refresh what depends on it:
 * visibility, opacity, layout or painting. resized() derives the areas from the current size, and
 * paint() hands the window to the look-and-feel, which can read them through the getters. The
 * close button reports to buttonClicked(), which hides the window.
 */
#include "gui/WindowComponent.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/EmbeddedFonts.h"
#include "gui/IconLibrary.h"

WindowComponent::WindowComponent (const juce::String& componentName)
{
    setName (componentName);

    // The same icon is made twice because each copy gets its own colour: white normally, the
    // accent colour under the mouse.
    auto normal = DefaultLookAndFeel::createIconDrawable (IconLibrary::close);
    auto over = DefaultLookAndFeel::createIconDrawable (IconLibrary::close);

    if (normal != nullptr && over != nullptr)
    {
        normal->replaceColour (juce::Colours::black, juce::Colours::white);
        over->replaceColour (juce::Colours::black, juce::Colour (DefaultLookAndFeel::accentColour));
        closeButton.setImages (normal.get(), over.get());
    }

    closeButton.setWantsKeyboardFocus (false);
    closeButton.setEdgeIndent (0);
    closeButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    closeButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    closeButton.addListener (this);
    addChildComponent (closeButton);

    // release() hands the icon over to setTitleIcon(), which takes ownership.
    setTitleIcon (IconLibrary::createTitleIcon().release());
    titleFont = EmbeddedFonts::makeFont (15.0f, true);
    updateCloseButtonVisibility();
    updateOpacity();
}

WindowComponent::~WindowComponent()
{
    closeButton.removeListener (this);
}

void WindowComponent::updateOpacity()
{
    // Rounded corners leave part of the bounds unpainted, so what lies behind must still be drawn;
    // an opaque component would keep JUCE from doing that.
    setOpaque (frameStyle != roundedFrame && ! transparentFrame);
}

void WindowComponent::updateCloseButtonVisibility()
{
    closeButton.setVisible (titleBarShown && closeButtonShown);
}

void WindowComponent::setTitle (const juce::String& newTitle)
{
    title = newTitle;

    if (titleBarShown)
        repaint();
}

// Passing null removes the present icon.
void WindowComponent::setTitleIcon (juce::Drawable* icon)
{
    std::unique_ptr<juce::Drawable> taken (icon);
    std::unique_ptr<juce::DrawableComposite> composite;

    if (auto* c = dynamic_cast<juce::DrawableComposite*> (taken.get()))
    {
        // Ownership moves from taken to composite, so exactly one of them deletes the object. A
        // drawable of another type stays with taken and is deleted on return.
        taken.release();
        composite.reset (c);
    }

    // The old icon leaves the child list before the assignment below deletes it.
    if (titleIcon != nullptr)
        removeChildComponent (titleIcon.get());

    titleIcon = std::move (composite);

    if (titleIcon != nullptr)
    {
        titleIcon->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*titleIcon);
    }

    resized();
}

void WindowComponent::setTitleBarVisible (bool shouldBeVisible)
{
    if (titleBarShown == shouldBeVisible)
        return;

    titleBarShown = shouldBeVisible;
    // Comes before resized(), which shortens the title text only when the close button is visible.
    updateCloseButtonVisibility();
    resized();
    repaint();
}

void WindowComponent::setFrameVisible (bool shouldBeVisible)
{
    if (frameShown == shouldBeVisible)
        return;

    frameShown = shouldBeVisible;
    updateCloseButtonVisibility();
    resized();
    repaint();
}

void WindowComponent::setCloseButtonVisible (bool shouldBeVisible)
{
    closeButtonShown = shouldBeVisible;
    updateCloseButtonVisibility();
    repaint();
}

void WindowComponent::setFrameStyle (FrameStyle style)
{
    frameStyle = style;
    updateOpacity();
    repaint();
}

void WindowComponent::setContentSize (int width, int height)
{
    const int frameWidth = frameShown ? 2 * borderWidth : 0;
    // The title bar covers the frame's top edge, so with it only the bottom edge adds.
    const int frameHeight = frameShown ? (titleBarShown ? 1 : 2) * borderWidth : 0;

    // With the default metrics, content of 300 x 200 gives a width of 300 + 6 + 12 = 318 and a
    // height of 200 + 31 + 3 + 15 = 249. resized() takes the same amounts off again, so a change
    // to one must be matched in the other.
    const int w = width + frameWidth + marginLeft + marginRight;
    const int h = height + (titleBarShown ? titleBarHeight : 0) + frameHeight + marginTop + marginBottom;

    // Small content is enlarged: 100 x 50 needs 118 x 99, becomes 250 x 120 and ends up with a
    // content area of 232 x 71.
    setSize (juce::jmax (minimumWidth, w), juce::jmax (minimumHeight, h));
}

void WindowComponent::buttonClicked (juce::Button* button)
{
    if (button == &closeButton)
        hide();
}

void WindowComponent::parentHierarchyChanged()
{
    ModalComponent::parentHierarchyChanged();

    lookAndFeelFollower.parentChanged (*this);
}

void WindowComponent::lookAndFeelChanged()
{
    lookAndFeelFollower.noteApplied (*this);

    if (auto* lf = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        titleFont = lf->getWindowTitleFont();

    // The heights and baseline correction of the title text depend on the font.
    resized();
}

void WindowComponent::paint (juce::Graphics& g)
{
    if (auto* lf = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        lf->drawWindowComponent (g, *this);
}

void WindowComponent::resized()
{
    const int width = getWidth();
    auto area = getLocalBounds();

    // Limiting the border to half the size keeps a tiny window's area from turning negative.
    if (frameShown)
        area = area.reduced (juce::jmin (borderWidth, area.getWidth() / 2), juce::jmin (borderWidth, area.getHeight() / 2));

    // The frame's top edge has already been taken off and lies under the title bar, so only 31 - 3
    // = 28 more pixels go.
    if (titleBarShown)
        area.removeFromTop (juce::jmin (area.getHeight(), titleBarHeight - (frameShown ? borderWidth : 0)));

    area.removeFromTop (juce::jmin (marginTop, area.getHeight()));
    area.removeFromBottom (juce::jmin (marginBottom, area.getHeight()));
    area.removeFromLeft (juce::jmin (marginLeft, area.getWidth()));
    area.removeFromRight (juce::jmin (marginRight, area.getWidth()));
    contentArea = area;

    if (titleBarShown)
    {
        titleBarArea = { 0, 0, width, titleBarHeight };

        // An icon takes a square as wide as the bar is high; without one the text starts two
        // border widths in, at 6.
        titleTextArea = titleIcon != nullptr ? juce::Rectangle<int> (titleBarHeight, 0, width - titleBarHeight, titleBarHeight)
                                             : juce::Rectangle<int> (2 * borderWidth, 0, width - 2 * borderWidth, titleBarHeight);

        if (closeButton.isVisible())
            titleTextArea.setWidth (juce::jmax (0, titleTextArea.getWidth() - titleBarHeight));

        // Keeps the title's baseline on a whole pixel for odd bar and font heights.
        const auto fontHeight = titleFont.getHeight();

        // In a bar of 31, a font height of 15 fails this test but is odd, so the next one gives
        // 30. A height of 16 gives 30 here, and 17 meets both tests and gives 29.
        if (2.0f * fontHeight > (float) titleBarHeight && (titleBarHeight % 2) == 1)
            titleTextArea.setHeight (titleTextArea.getHeight() - 1);

        if (((int) fontHeight % 2) == 1)
            titleTextArea.setHeight (titleTextArea.getHeight() - 1);

        const int side = juce::jmin (titleBarHeight, 20);
        // For a bar of 31 the side is 20 and the offset 15 - 10 = 5; in a window 318 wide the
        // button then starts at x 292.
        const int offset = titleBarHeight / 2 - side / 2;
        closeButton.setBounds (width - side - 1 - offset, offset, side, side);

        if (titleIcon != nullptr)
        {
            // A bar of 31 gives an inset of 2 and an icon of 27 x 27.
            const int inset = (titleBarHeight - 27) / 2;
            const int iconSide = titleBarHeight - 2 * inset;
            titleIcon->setTransformToFit (juce::Rectangle<int> (inset, inset, iconSide, iconSide).toFloat(),
                                          juce::RectanglePlacement::stretchToFit);
        }
    }
    else
    {
        // Without a title bar the areas are emptied, so the getters don't return those of an
        // earlier layout.
        titleBarArea = {};
        titleTextArea = {};
    }

    if (titleIcon != nullptr)
        titleIcon->setVisible (titleBarShown);

    // The base class runs last, when the areas are already up to date.
    ModalComponent::resized();
}
