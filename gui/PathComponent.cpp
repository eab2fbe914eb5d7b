/*
 * Shows a file path and lets the user replace it through a file browser, whose answer goes through
 * setFile() like any other change. Text widths are measured when the file or font changes and the
 * areas are computed when the size changes. Painting and isPathElided() rely on these stored
 * numbers, so a change to either input has to renew them.
 */
#include "gui/PathComponent.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/EmbeddedFonts.h"

PathComponent::PathComponent()
    : font (EmbeddedFonts::makeFont (13.0f))
{
    browseButton.setWantsKeyboardFocus (false);
    browseButton.addListener (this);
    addAndMakeVisible (browseButton);
    lookAndFeelChanged();
}

PathComponent::~PathComponent()
{
    browseButton.removeListener (this);
}

void PathComponent::measure()
{
    pathWidth = font.getStringWidth (file.getFullPathName());
    moreWidth = font.getStringWidth (more);
}

void PathComponent::setFile (const juce::File& newFile, bool notify)
{
    // Choosing the current file again ends here and tells no listener.
    if (newFile == file)
        return;

    file = newFile;
    measure();
    repaint();

    if (! notify)
        return;

    // A listener may delete this component; the safe pointer then turns null, which the plain this
    // in the lambda could not show.
    listeners.callBackwards (juce::Component::SafePointer<juce::Component> (this),
                                  [this] (Listener& l) { l.pathChanged (this); });
}

void PathComponent::buttonClicked (juce::Button* button)
{
    if (button != &browseButton)
        return;

    // The browser is ours: when this field goes, the question goes with it.
    browser = FileBrowser::create();
    const juce::Component::SafePointer<PathComponent> self (this);

    browser->browseForFileToOpen (chooserTitle, chooserStart, filePatterns, [self] (const juce::File& chosen)
    {
        // An empty file leaves the current path as it is.
        if (self != nullptr && chosen != juce::File())
            self->setFile (chosen, true);
    });
}

void PathComponent::enablementChanged()
{
    browseButton.setEnabled (isEnabled());
}

void PathComponent::parentHierarchyChanged()
{
    lookAndFeelFollower.parentChanged (*this);
}

void PathComponent::lookAndFeelChanged()
{
    lookAndFeelFollower.noteApplied (*this);

    if (auto* lf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
        font = lf->getNormalFont();

    // The font has to be set before this, since both stored widths depend on it.
    measure();
    repaint();
    // The button takes its fitting width from the look-and-feel, so the areas beside it may change
    // too.
    resized();
}

void PathComponent::resized()
{
    browseButton.changeWidthToFitText (getHeight());
    browseButton.setTopRightPosition (getWidth(), 0);

    // The box takes what the button leaves: 300 wide with a button of 60 gives a box of 234 and a
    // text area of 226. The limits keep the widths from going negative in a very narrow field.
    boxArea = getLocalBounds().withTrimmedRight (juce::jmin (getWidth(), gap + browseButton.getWidth()));
    textArea = boxArea.withTrimmedLeft (juce::jmin (4, boxArea.getWidth()))
                      .withTrimmedRight (juce::jmin (4, juce::jmax (0, boxArea.getWidth() - 4)));
}

void PathComponent::paint (juce::Graphics& g)
{
    const float alpha = isEnabled() ? 1.0f : 0.5f;
    const auto outline = findColour (DefaultLookAndFeel::pathFieldOutlineColourId);

    // A transparent outline colour switches off the whole box, background included.
    if (! outline.isTransparent())
        DefaultLookAndFeel::drawRoundedBox (g, boxArea,
                                            findColour (DefaultLookAndFeel::pathFieldBackgroundColourId).withMultipliedAlpha (alpha),
                                            outline.withMultipliedAlpha (alpha), 4.0f, 1.0f);

    const auto textColour = findColour (DefaultLookAndFeel::pathFieldTextColourId).withMultipliedAlpha (alpha);
    g.setFont (font);
    g.setColour (textColour);

    if (! isPathElided())
    {
        g.drawText (file.getFullPathName(), textArea, juce::Justification::centredLeft, false);
        return;
    }

    auto pathArea = textArea;
    const auto moreArea = pathArea.removeFromRight (juce::jmin (moreWidth, pathArea.getWidth()));

    {
        // The text gets its full width and the clip cuts it, so it always starts at the left. The
        // clip must end with this scope, because the marker is drawn outside it.
        const juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (pathArea);
        g.drawText (file.getFullPathName(), pathArea.withWidth (pathWidth), juce::Justification::centredLeft, false);
    }

    g.setColour (textColour.withMultipliedAlpha (0.5f));
    g.drawText (more, moreArea, juce::Justification::centredLeft, false);
}
