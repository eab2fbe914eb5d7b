#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// Every suite runs with JUCE initialised, so the message thread exists for
// asynchronous updates and timers; nothing here needs a display.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // The plug-in's data folders (settings, presets, trash) point into a scratch
    // folder, so no test reads or writes the real home folder.
    const auto dataFolder = juce::File::createTempFile ("plix-data");
    dataFolder.createDirectory();
    ::setenv ("PLIX_DATA_DIR", dataFolder.getFullPathName().toRawUTF8(), 1);

    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }

    dataFolder.deleteRecursively();
    return result;
}
