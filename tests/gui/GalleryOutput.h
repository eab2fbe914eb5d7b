#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace GuiTest
{
    /** Writes a picture for people to look at into "gallery-browser" under the
        test's working folder (the build folder's tests/ under CTest). */
    inline void writeGalleryPng (const juce::Image& image, const juce::String& name)
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("gallery-browser");
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}
