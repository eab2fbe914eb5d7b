/*
 * Paints a file row in two passes and hands this look to dialogs already on the desktop. The base
 * class draws the row with empty size and date strings, then the override adds those two texts on
 * top in a colour taken from the list itself. The colour is looked up at each paint, so nothing is
 * cached here.
 */
#include "gui/FileDialogLookAndFeel.h"

juce::Colour FileDialogLookAndFeel::getDetailsColour (juce::Component& list) const
{
    return list.findColour (juce::DirectoryContentsDisplayComponent::textColourId).withMultipliedAlpha (0.8f);
}

void FileDialogLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                                const juce::String& filename, juce::Image* icon,
                                                const juce::String& fileSizeDescription,
                                                const juce::String& fileTimeDescription, bool isDirectory,
                                                bool isItemSelected, int itemIndex,
                                                juce::DirectoryContentsDisplayComponent& dcc)
{
    // The framework's row, with the name only; then the size and date in a readable colour.
    juce::LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, filename, icon, {}, {}, isDirectory,
                                              isItemSelected, itemIndex, dcc);

    // findColour belongs to Component, not to the display interface, hence the cast; if it fails,
    // the row keeps its name only.
    auto* list = dynamic_cast<juce::Component*> (&dcc);
    if (width <= 450 || isDirectory || list == nullptr)
        return;

    // At width 500 the size spans 350 to 392 and the date 400 to 492, both right-aligned with 8
    // pixels spare.
    const int sizeX = juce::roundToInt ((float) width * 0.7f), dateX = juce::roundToInt ((float) width * 0.8f);
    g.setFont ((float) height * 0.5f);
    g.setColour (isItemSelected ? list->findColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId)
                                : getDetailsColour (*list));
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

void FileDialogLookAndFeel::applyToOpenDialogs()
{
    auto& desktop = juce::Desktop::getInstance();

    // Reaches only dialogs open at this moment; one opened later needs another call.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            dialog->setLookAndFeel (this);
}
