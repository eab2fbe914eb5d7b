#include "gui/ImageRadioButtons.h"

ImageRadioButtons::ImageRadioButtons (const juce::String& title, const juce::StringArray& choices, const juce::Image& frames)
    : RadioButtons_V2 (title, choices)
{
    picture.setFrameImage (frames, juce::jmax (1, choices.size()));
    picture.setInterceptsMouseClicks (false, false);

    // The buttons, then the picture beside them: the row takes the column's place in the panel.
    row.setSpacing (16);
    row.addAndMakeVisible (getColumn());
    row.addAndMakeVisible (picture);
    getPanel().setContentComponent (&row, false);
}

juce::Rectangle<int> ImageRadioButtons::getPictureBounds() const
{
    return getLocalArea (&picture, picture.getLocalBounds());
}

void ImageRadioButtons::selectionChanged()
{
    picture.setFrame (getSelectedIndex());
}

void ImageRadioButtons::resized()
{
    RadioButtons_V2::resized();

    // The base gives every button the content's width, which holds the picture too.
    for (int i = 0; i < getNumButtons(); ++i)
        getButton (i)->fitToText (-1);
}

void ImageRadioButtons::lookAndFeelChanged()
{
    lookAndFeelFollower.noteApplied (*this);
    resized();
}

void ImageRadioButtons::parentHierarchyChanged()
{
    lookAndFeelFollower.parentChanged (*this);
}
