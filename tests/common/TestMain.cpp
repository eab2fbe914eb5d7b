#include "common/PrepareXDisplay.h"
#include "common/StrictXErrors.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace
{
    // A fresh data folder per test: settings that one test's plug-in writes
    // when it is destroyed never reach the next test of the same program.
    class FreshDataFolderPerTest : public ::testing::EmptyTestEventListener
    {
    public:
        explicit FreshDataFolderPerTest (juce::File rootFolder) : root (std::move (rootFolder)) {}

        void OnTestStart (const ::testing::TestInfo&) override
        {
            const auto folder = root.getChildFile ("test" + juce::String (++count));
            folder.createDirectory();
            ::setenv ("PLIX_DATA_DIR", folder.getFullPathName().toRawUTF8(), 1);
        }

    private:
        juce::File root;
        int count = 0;
    };

    std::atomic<int> xErrorsOutsideTests { 0 };

    // An X error fails the test that caused it, as a GTK host would end.
    void failTheRunningTest (const std::string& description)
    {
        if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
            ADD_FAILURE() << description;
        else
            ++xErrorsOutsideTests;
    }

    /** Installs the strict handler again before each test, in case something replaced it. */
    class StrictXErrorsPerTest : public ::testing::EmptyTestEventListener
    {
        void OnTestStart (const ::testing::TestInfo&) override { strictxerrors::install (failTheRunningTest); }
    };
}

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
    ::testing::UnitTest::GetInstance()->listeners().Append (new FreshDataFolderPerTest (dataFolder));

    int result = 0;
    prepareXDisplayForWindows();
    strictxerrors::install (failTheRunningTest);
    ::testing::UnitTest::GetInstance()->listeners().Append (new StrictXErrorsPerTest());

    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        result = RUN_ALL_TESTS();
    }

    if (xErrorsOutsideTests > 0)
        result = 1;

    dataFolder.deleteRecursively();
    return result;
}
