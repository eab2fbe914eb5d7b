#pragma once

#include "gui/LookAndFeelFollower.h"
#include "gui/RadioButtons_V2.h"
#include "gui/skin/GFXAnimation.h"

/**
    A radio group with a picture beside its choices, for choices that are
    easier to tell apart seen than named (curves, shapes). The picture is a
    strip of one frame per choice and shows the selected choice's frame.
*/
class ImageRadioButtons : public RadioButtons_V2
{
public:
    /** frames: the choices' pictures stacked top to bottom, one per choice. */
    ImageRadioButtons (const juce::String& title, const juce::StringArray& choices, const juce::Image& frames);

    const GFXAnimation& getPicture() const noexcept { return picture; }
    juce::Rectangle<int> getPictureBounds() const;

    void selectionChanged() override;
    void resized() override;
    /** The buttons are as wide as their text: a new font (a page moved under the editor) refits them. */
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

private:
    LookAndFeelFollower lookAndFeelFollower;
    ComponentRow row { ComponentRow::horizontal, ComponentRow::alignCentre };
    GFXAnimation picture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageRadioButtons)
};
