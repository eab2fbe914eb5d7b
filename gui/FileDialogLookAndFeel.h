#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look of the framework's own file dialog (used where the desktop has no
    dialog of its own): the framework's dark scheme, with the rows' sizes and
    dates in the list's text colour instead of a dark grey that the dark list
    all but hides.
*/
class FileDialogLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The colour of a row's size and date: readable on the list's background. */
    juce::Colour getDetailsColour (juce::Component& list) const;

    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    /** Gives every file dialog that is open on the desktop this look; it must outlive them. */
    void applyToOpenDialogs();
};
