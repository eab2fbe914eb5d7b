/*
 * Draws a framed page below a strip of tabs and reacts when another tab is chosen. The
 * look-and-feel supplies the strip's depth and the content indent; resized() turns the depth into
 * the path that paint() fills and strokes. On a tab change the keyboard focus is settled first,
 * then the listeners are told, and last the page gets this component's look-and-feel.
 */
#include "gui/TabbedComponentEx.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/ModalComponent.h"

TabbedComponentEx::TabbedComponentEx (juce::TabbedButtonBar::Orientation orientation)
    : juce::TabbedComponent (orientation)
{
    lookAndFeelChanged();
}

void TabbedComponentEx::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void TabbedComponentEx::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void TabbedComponentEx::parentHierarchyChanged()
{
    juce::TabbedComponent::parentHierarchyChanged();

    lookAndFeelFollower.parentChanged (*this);
}

void TabbedComponentEx::lookAndFeelChanged()
{
    lookAndFeelFollower.noteApplied (*this);
    juce::TabbedComponent::lookAndFeelChanged();

    if (auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
    {
        setTabBarDepth (lf->getTabBarDepth());
        contentIndent = lf->getTabContentIndent();
        setIndent (contentIndent);
    }

    repaint();
}

void TabbedComponentEx::resized()
{
    const float depth = (float) getTabBarDepth();
    const float w = (float) getWidth();
    const float h = (float) getHeight();

    juce::Path outline;
    // The half-pixel insets centre the 1-pixel stroke on whole pixels. With a depth of 30 the top
    // edge runs at y 29.5, over the strip's last pixel row.
    outline.startNewSubPath (0.5f, depth - 0.5f);
    outline.lineTo (w - 0.5f, depth - 0.5f);
    outline.lineTo (w - 0.5f, h - 0.5f);
    outline.lineTo (0.5f, h - 0.5f);
    outline.closeSubPath();
    pageArea = outline.createPathWithRoundedCorners (4.0f);

    juce::TabbedComponent::resized();
}

void TabbedComponentEx::paint (juce::Graphics& g)
{
    g.setColour (findColour (pageBackgroundColourId));
    g.fillPath (pageArea);
    g.setColour (findColour (outlineColourId));
    g.strokePath (pageArea, juce::PathStrokeType (1.0f));
}

void TabbedComponentEx::currentTabChanged (int, const juce::String&)
{
    // Showing the page hands it the keyboard focus; with nothing on it to take
    // it, JUCE offers it up the tree, where it can land on a text field behind
    // the window that holds these tabs and catch the keys the user meant for it.
    if (isShowing())
    {
        // Focus inside the enclosing modal window, or inside these tabs when there is none, is
        // left alone.
        const juce::Component* scope = findParentComponentOfClass<ModalComponent>();

        if (scope == nullptr)
            scope = this;

        if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && ! scope->isParentOf (focused))
            focused->giveAwayKeyboardFocus();
    }

    // Counting down and testing the index again lets a listener remove itself or others during the
    // call.
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->tabChanged (this);

    if (auto* page = getCurrentContentComponent())
        page->setLookAndFeel (&getLookAndFeel());
}
