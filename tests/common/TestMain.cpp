#include "common/PrepareXDisplay.h"
#include "common/StrictXErrors.h"

// The programs that build the engine in (not the one that hosts the built plug-ins).
#if __has_include ("engine/dsp/FastRandom.h")
 #include "engine/dsp/FastRandom.h"
 #define PLIX_TESTS_REPEATABLE_SEEDS 1
#endif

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

   #if PLIX_TESTS_REPEATABLE_SEEDS
    // Voices start at random phases, which move measured levels and spectra from
    // run to run: every suite and every test starts from the same seeds, so a
    // test renders the same whatever ran before it. PLIX_TEST_SEED picks other
    // seeds, to see how far a figure moves with the phases.
    class RepeatableSeedsPerTest : public ::testing::EmptyTestEventListener
    {
    public:
        void OnTestSuiteStart (const ::testing::TestSuite&) override { FastRandom::repeatFreshSeeds (seed); }
        void OnTestStart (const ::testing::TestInfo&) override { FastRandom::repeatFreshSeeds (seed); }

    private:
        const uint64_t seed = std::getenv ("PLIX_TEST_SEED") != nullptr
                                ? (uint64_t) std::strtoull (std::getenv ("PLIX_TEST_SEED"), nullptr, 10) : 562;
    };
   #endif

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
   #if PLIX_TESTS_REPEATABLE_SEEDS
    ::testing::UnitTest::GetInstance()->listeners().Append (new RepeatableSeedsPerTest());
   #endif

   #if PLIX_TESTS_WITHOUT_DISPLAY
    // No test here needs a display. Without DISPLAY, JUCE would still open ":0.0"
    // the first time something asks for the desktop, and end with whatever
    // server holds it: a name that names no display keeps the program off X.
    ::setenv ("DISPLAY", "none", 1);
   #endif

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
