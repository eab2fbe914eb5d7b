#include "gui/ImageRadioButtons.h"

ImageRadioButtons::ImageRadioButtons (const juce::String& title, const juce::StringArray& choices, const juce::Image& picture)
    : RadioButtons_V2 (title, choices)
{
    pictureComponent.setImage (picture, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop
                                            | juce::RectanglePlacement::doNotResize);
    pictureComponent.setInterceptsMouseClicks (false, false);
    pictureComponent.setSize (picture.getWidth(), picture.getHeight() + 4);

    // The picture follows the buttons in the column, so the group fits both.
    getColumn().addAndMakeVisible (pictureComponent);
}

juce::Rectangle<int> ImageRadioButtons::getPictureBounds() const
{
    return getLocalArea (&pictureComponent, pictureComponent.getLocalBounds());
}
