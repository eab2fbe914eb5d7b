#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace GuiTest
{
    /** Writes a picture for people to look at into renders/gallery-browser of the build folder. */
    inline void writeGalleryPng (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::File (PLIX_RENDERS_DIR).getChildFile ("gallery-browser");
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
