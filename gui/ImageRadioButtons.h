#pragma once

#include "gui/RadioButtons_V2.h"

/**
    A radio group with a picture under its choices, for choices that are
    easier to tell apart seen than named (curves, shapes).
*/
class ImageRadioButtons : public RadioButtons_V2
{
public:
    ImageRadioButtons (const juce::String& title, const juce::StringArray& choices, const juce::Image& picture);

    const juce::Image& getPicture() const noexcept { return pictureComponent.getImage(); }
    juce::Rectangle<int> getPictureBounds() const;

private:
    juce::ImageComponent pictureComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageRadioButtons)
};
