#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Every suite runs with JUCE initialised, so the message thread exists for
// asynchronous updates and timers; nothing here needs a display.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
