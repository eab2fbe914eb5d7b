#include "framework/plugin/DataFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // Sets (or clears, for null) an environment variable for one scope.
    class ScopedEnvironment
    {
    public:
        ScopedEnvironment (const char* variableName, const char* value) : name (variableName)
        {
            if (const char* old = std::getenv (name))
                previous = old;

            hadValue = std::getenv (name) != nullptr;

            if (value != nullptr)
                ::setenv (name, value, 1);
            else
                ::unsetenv (name);
        }

        ~ScopedEnvironment()
        {
            if (hadValue)
                ::setenv (name, previous.toRawUTF8(), 1);
            else
                ::unsetenv (name);
        }

    private:
        const char* name;
        juce::String previous;
        bool hadValue = false;
    };
}

TEST (DataFolders, OverrideKeepsEverythingInsideOneFolder)
{
    const ScopedEnvironment data ("PLIX_DATA_DIR", "/scratch/plix");

    EXPECT_EQ (DataFolders::getUserDataFolder ("Plix-562"), juce::File ("/scratch/plix/user/Qir Group/Plix-562"));
    EXPECT_EQ (DataFolders::getCommonDataFolder ("Plix-562"), juce::File ("/scratch/plix/common/Qir Group/Plix-562"));
    EXPECT_EQ (DataFolders::getUserDataHome(), juce::File ("/scratch/plix/user"));
}

#if JUCE_LINUX
TEST (DataFolders, LinuxFollowsTheXdgVariables)
{
    const ScopedEnvironment data ("PLIX_DATA_DIR", nullptr);

    {
        const ScopedEnvironment home ("XDG_DATA_HOME", "/xdg/home");
        EXPECT_EQ (DataFolders::getUserDataFolder ("Plix-562"), juce::File ("/xdg/home/Qir Group/Plix-562"));
    }

    {
        // A relative value is invalid and falls back to ~/.local/share.
        const ScopedEnvironment home ("XDG_DATA_HOME", "relative/path");
        EXPECT_EQ (DataFolders::getUserDataFolder ("Plix-562"),
                   juce::File ("~/.local/share/Qir Group/Plix-562"));
    }

    const auto base = juce::File::createTempFile ("plix-xdg");
    base.getChildFile ("second/Qir Group/Plix-562").createDirectory();
    const auto dirs = "/nonexistent/first:relative:" + base.getChildFile ("second").getFullPathName();

    {
        // The first entry that holds the product's folder, else the first entry.
        const ScopedEnvironment systemDirs ("XDG_DATA_DIRS", dirs.toRawUTF8());
        EXPECT_EQ (DataFolders::getCommonDataFolder ("Plix-562"), base.getChildFile ("second/Qir Group/Plix-562"));
        EXPECT_EQ (DataFolders::getCommonDataFolder ("Other"), juce::File ("/nonexistent/first/Qir Group/Other"));
    }

    {
        const ScopedEnvironment systemDirs ("XDG_DATA_DIRS", nullptr);
        EXPECT_EQ (DataFolders::getCommonDataFolder ("Other"), juce::File ("/usr/local/share/Qir Group/Other"));
    }

    base.deleteRecursively();
}
#endif
