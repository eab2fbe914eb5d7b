/*
 * Checks which folders DataFolders picks for a product's data, by setting environment variables
 * and comparing the returned paths. An override variable puts user and common data under one root;
 * without it, the Linux tests steer the choice through the XDG variables. Where a bundle folder is
 * given, it serves only while no common folder exists, so those tests create that folder halfway
 * and ask again. The environment belongs to the whole process, so each change is held by a scope
 * guard that puts the old value back.
 */
#include "framework/plugin/DataFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // Sets (or clears, for null) an environment variable for one scope.
    class ScopedEnvironment
    {
    public:
        // Keeps the pointer and not a copy of the name, so the name must outlive the guard; the
        // tests pass string literals.
        ScopedEnvironment (const char* variableName, const char* value) : name (variableName)
        {
            // The old value is copied before anything is set, because setenv and unsetenv may
            // invalidate the pointer getenv returned.
            if (const char* old = std::getenv (name))
                previous = old;

            // Tells a variable that was set to an empty text from one that was not set at all:
            // `previous` is empty in both cases.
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
    // The folder need not exist: only paths are compared, and nothing is created.
    const ScopedEnvironment data ("PLIX_DATA_DIR", "/scratch/plix");

    EXPECT_EQ (DataFolders::getUserDataFolder ("Plix-562"), juce::File ("/scratch/plix/user/Qir Group/Plix-562"));
    EXPECT_EQ (DataFolders::getCommonDataFolder ("Plix-562"), juce::File ("/scratch/plix/common/Qir Group/Plix-562"));
    EXPECT_EQ (DataFolders::getUserDataHome(), juce::File ("/scratch/plix/user"));
}

#if JUCE_LINUX
TEST (DataFolders, LinuxFollowsTheXdgVariables)
{
    // The override must be cleared even if the shell that runs the tests has set it, or the XDG
    // variables would not decide.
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

    // createTempFile only picks an unused name; the createDirectory below makes the folder, with
    // its parents.
    const auto base = juce::File::createTempFile ("plix-xdg");
    base.getChildFile ("second/Qir Group/Plix-562").createDirectory();
    // Three entries: an absolute path that does not exist, a relative one, and the only one that
    // holds the product's folder.
    const auto dirs = "/nonexistent/first:relative:" + base.getChildFile ("second").getFullPathName();

    {
        // The first entry that holds the product's folder, else the first entry.
        const ScopedEnvironment systemDirs ("XDG_DATA_DIRS", dirs.toRawUTF8());
        EXPECT_EQ (DataFolders::getCommonDataFolder ("Plix-562"), base.getChildFile ("second/Qir Group/Plix-562"));
        // No entry holds "Other", so the answer is a path that does not exist yet under the first
        // entry.
        EXPECT_EQ (DataFolders::getCommonDataFolder ("Other"), juce::File ("/nonexistent/first/Qir Group/Other"));
    }

    {
        // With the variable unset the standard's default list applies, which starts with
        // /usr/local/share.
        const ScopedEnvironment systemDirs ("XDG_DATA_DIRS", nullptr);
        EXPECT_EQ (DataFolders::getCommonDataFolder ("Other"), juce::File ("/usr/local/share/Qir Group/Other"));
    }

    base.deleteRecursively();
}

TEST (DataFolders, ACopiedBundleFindsItsOwnDataWhenNothingIsInstalled)
{
    const ScopedEnvironment data ("PLIX_DATA_DIR", nullptr);

    const auto base = juce::File::createTempFile ("plix-bundle");
    const auto bundleData = base.getChildFile ("Plix-562.vst3/Contents/Resources");
    ASSERT_TRUE (bundleData.createDirectory());
    // Only named here, not created, so the first lookups find no installation.
    const auto dirs = base.getChildFile ("system").getFullPathName();

    {
        const ScopedEnvironment systemDirs ("XDG_DATA_DIRS", dirs.toRawUTF8());
        EXPECT_EQ (DataFolders::getCommonDataFolder ("Plix-562", bundleData), bundleData);

        // A missing bundle folder falls back to the first system entry.
        EXPECT_EQ (DataFolders::getCommonDataFolder ("Plix-562", base.getChildFile ("gone")),
                   base.getChildFile ("system/Qir Group/Plix-562"));

        // An installation for all users comes first.
        ASSERT_TRUE (base.getChildFile ("system/Qir Group/Plix-562").createDirectory());
        // The same call as the first one in this block: only the folder created in between changes
        // the answer.
        EXPECT_EQ (DataFolders::getCommonDataFolder ("Plix-562", bundleData),
                   base.getChildFile ("system/Qir Group/Plix-562"));
    }

    base.deleteRecursively();
}
#endif

TEST (DataFolders, TheBundleDataFolderOfEachFormat)
{
    // In a .vst3 bundle the binary lies one folder below Contents, next to Resources; in the other
    // two layouts Resources lies beside the binary itself.
    const struct { const char* binary; const char* data; } cases[] = {
        { "/p/Plix-562.vst3/Contents/x86_64-linux/Plix-562.so", "/p/Plix-562.vst3/Contents/Resources" },
        { "/p/Plix-562.vst3/Contents/MacOS/Plix-562",           "/p/Plix-562.vst3/Contents/Resources" },
        { "/p/Plix-562.lv2/Plix-562.so",                        "/p/Plix-562.lv2/Resources" },
        { "/p/Standalone/Plix-562",                             "/p/Standalone/Resources" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DataFolders::getBundleDataFolderFor (juce::File (c.binary)), juce::File (c.data)) << c.binary;

}

// With the override set, its "common" folder stands for an installation for all
// users: the bundle's own data serves until that exists, as it does without one.
TEST (DataFolders, OverrideStillFallsBackToTheBundleData)
{
    const auto base = juce::File::createTempFile ("plix-override");
    const auto bundleData = base.getChildFile ("Plix-562.lv2/Resources");
    ASSERT_TRUE (bundleData.createDirectory());
    // The temporary string lives until the constructor has returned, which is long enough as
    // setenv copies the value.
    const ScopedEnvironment data ("PLIX_DATA_DIR", base.getChildFile ("data").getFullPathName().toRawUTF8());
    const auto common = base.getChildFile ("data/common/Qir Group/Plix-562");

    EXPECT_EQ (DataFolders::getCommonDataFolder ("Plix-562", bundleData), bundleData);
    // With neither folder present the common path is returned all the same, so callers can get a
    // path that does not exist.
    EXPECT_EQ (DataFolders::getCommonDataFolder ("Plix-562", base.getChildFile ("gone")), common);

    ASSERT_TRUE (common.createDirectory());
    EXPECT_EQ (DataFolders::getCommonDataFolder ("Plix-562", bundleData), common);

    base.deleteRecursively();
}
