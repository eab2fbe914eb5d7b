/*
 * Keeps a group box and its content in step. Changes of content, font or panel size end in
 * layout(), which first fits the panel to the content if asked and then places the content under
 * the title. Content that changes its own size comes in through childBoundsChanged() instead. The
 * frame's top line runs at half the title's height and is left open where the title is drawn.
 */
#include "gui/PanelComponent.h"

#include "gui/EmbeddedFonts.h"

PanelComponent::PanelComponent()
    : titleFont (EmbeddedFonts::makeFont (13.0f, true))
{
    lookAndFeelChanged();
}

PanelComponent::PanelComponent (const juce::String& t)
    : title (t), titleFont (EmbeddedFonts::makeFont (13.0f, true))
{
    setName (t);
    lookAndFeelChanged();
}

int PanelComponent::getTitleWidth() const
{
    return titleFont.getStringWidth (title);
}

void PanelComponent::setTitle (const juce::String& newTitle, bool resize)
{
    if (newTitle != title)
    {
        title = newTitle;
        repaint();
    }

    if (resize)
        setSizeToFit (-1, getHeight());
}

void PanelComponent::setContentComponent (juce::Component* newContent, bool shouldFit)
{
    if (newContent == content)
        return;

    if (content != nullptr)
        removeChildComponent (content);

    content = newContent;
    fitToContent = shouldFit;

    if (content != nullptr)
        addAndMakeVisible (content);

    layout();
}

void PanelComponent::setSizeToFit (int width, int height)
{
    const int titleHeight = (int) titleFont.getHeight();

    // The 16 is the 8 pixel margin of getContentBounds() on both sides, the 20 is the title's
    // inset of 10 in paint(). A title 60 wide over content 100 wide gives max (80, 116) = 116.
    if (width < 0)
        width = content != nullptr ? juce::jmax (getTitleWidth() + 20, content->getWidth() + 16)
                                   : getTitleWidth() + 20;

    if (height < 0)
        height = titleHeight + 16 + (content != nullptr ? content->getHeight() : 0);

    setSize (width, height);
}

juce::Rectangle<int> PanelComponent::getContentBounds() const
{
    const int top = (int) titleFont.getHeight() + 8;
    return juce::Rectangle<int>::leftTopRightBottom (8, top, getWidth() - 8, getHeight() - 8);
}

void PanelComponent::layout()
{
    if (content == nullptr)
        return;

    // A new size calls resized() and so layout() once more. That second pass asks for the same
    // size, which JUCE ignores, so the recursion ends there.
    if (fitToContent)
        setSizeToFit (-1, -1);

    content->setTopLeftPosition (getContentBounds().getPosition());
}

void PanelComponent::childBoundsChanged (juce::Component* child)
{
    if (child == content && content != nullptr && fitToContent)
        setSizeToFit (-1, -1);
}

void PanelComponent::parentHierarchyChanged()
{
    lookAndFeelFollower.parentChanged (*this);
}

void PanelComponent::lookAndFeelChanged()
{
    lookAndFeelFollower.noteApplied (*this);

    // Under any other look-and-feel the title keeps the font it has.
    if (auto* lf = dynamic_cast<LookAndFeelMethods*> (&getLookAndFeel()))
        titleFont = lf->getPanelTitleFont();

    layout();
    repaint();
}

juce::Path PanelComponent::createFramePath() const
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // A whole number plus a half centres the one pixel line on a pixel row: a height of 13 gives
    // 6.5.
    const float t = (float) (int) (titleFont.getHeight() * 0.5f) + 0.5f;

    juce::Path frame;
    frame.startNewSubPath (5.5f, t);
    frame.lineTo (0.5f, t);
    frame.lineTo (0.5f, h - 0.5f);
    frame.lineTo (w - 0.5f, h - 0.5f);
    frame.lineTo (w - 0.5f, t);

    // The path began just left of the title and stops just right of it. A title 60 wide leaves the
    // gap from 5.5 to 74.5; a long one is capped so the line still ends inside the right corner.
    if (title.isNotEmpty())
        frame.lineTo ((float) juce::jmin (getWidth() - 10, getTitleWidth() + 10) + 4.5f, t);
    else
        frame.closeSubPath();

    return frame.createPathWithRoundedCorners (4.0f);
}

void PanelComponent::paint (juce::Graphics& g)
{
    g.setColour (findColour (frameColourId));
    g.strokePath (createFramePath(), juce::PathStrokeType (1.0f));

    if (title.isNotEmpty())
    {
        g.setColour (findColour (juce::Label::textColourId).withMultipliedAlpha (isEnabled() ? 1.0f : 0.5f));
        g.setFont (titleFont);
        g.drawText (title, 10, 0, getWidth() - 20, (int) titleFont.getHeight(),
                    juce::Justification::topLeft, false);
    }
}
