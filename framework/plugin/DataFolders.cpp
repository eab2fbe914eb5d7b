/*
 * Works out data folder paths afresh on each call, from the environment, the platform's standard
 * places and the location of the running binary. The override folder is consulted first in both
 * the user and the common lookup, and the platform rules apply only without it. The user lookup
 * yields a single fixed path, while the common lookup tests candidates on disk in order of
 * preference. No result is cached, so a change of the environment takes effect at the next call,
 * and a returned folder need not exist.
 */
#include "framework/plugin/DataFolders.h"

namespace
{
    // The empty File stands for "no override". An unset variable and a relative path both end up
    // there, so callers need only one test.
    juce::File getOverrideFolder()
    {
        const auto path = juce::SystemStats::getEnvironmentVariable (DataFolders::overrideVariable, {});
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    // With base "/usr/share" and product "Foo" this gives "/usr/share/Qir Group/Foo".
    juce::File belowMaker (const juce::File& base, const juce::String& productName)
    {
        return base.getChildFile (DataFolders::makerFolderName).getChildFile (productName);
    }

   #if ! JUCE_MAC
    // Relative entries are invalid by the XDG rules and are skipped.
    juce::Array<juce::File> getSystemDataDirectories()
    {
        // Empty entries are dropped along with relative ones: "/a::b:/c" leaves "/a" and "/c".
        auto paths = juce::StringArray::fromTokens (
            juce::SystemStats::getEnvironmentVariable ("XDG_DATA_DIRS", {}), ":", {});

        juce::Array<juce::File> folders;

        for (const auto& path : paths)
            if (juce::File::isAbsolutePath (path))
                folders.add (juce::File (path));

        // Also reached when the variable is set but holds no absolute path. The list is therefore
        // never empty, which the last resort of getCommonDataFolder relies on.
        if (folders.isEmpty())
            folders = { juce::File ("/usr/local/share"), juce::File ("/usr/share") };

        return folders;
    }
   #endif
}

juce::File DataFolders::getUserDataHome()
{
    if (const auto folder = getOverrideFolder(); folder != juce::File())
        return folder.getChildFile ("user");

   #if JUCE_MAC
    // This is the user's Library folder itself; getUserDataFolder adds "Application Support".
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #else
    const auto path = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    if (juce::File::isAbsolutePath (path))
        return juce::File (path);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
   #endif
}

juce::File DataFolders::getUserDataFolder (const juce::String& productName)
{
   #if JUCE_MAC
    // Only the real Library folder needs the extra level. Below an override the layout is the same
    // on every platform.
    if (getOverrideFolder() == juce::File())
        return belowMaker (getUserDataHome().getChildFile ("Application Support"), productName);
   #endif

    return belowMaker (getUserDataHome(), productName);
}

juce::File DataFolders::getCommonDataFolder (const juce::String& productName)
{
    return getCommonDataFolder (productName, getBundleDataFolder());
}

// Taking the bundle's folder as an argument lets the order of preference be exercised without
// depending on where the binary runs.
juce::File DataFolders::getCommonDataFolder (const juce::String& productName, const juce::File& bundleDataFolder)
{
    if (const auto folder = getOverrideFolder(); folder != juce::File())
    {
        // The stand-in for an installation for all users; without one, the
        // bundle's own data, as for a user who copied only the bundle.
        const auto common = belowMaker (folder.getChildFile ("common"), productName);
        return common.isDirectory() || ! bundleDataFolder.isDirectory() ? common : bundleDataFolder;
    }

   #if JUCE_MAC
    const juce::Array<juce::File> bases { juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                                              .getChildFile ("Application Support") };
   #else
    const auto bases = getSystemDataDirectories();
   #endif

    // An installation for all users wins over what a bundle carries.
    for (const auto& base : bases)
        if (belowMaker (base, productName).isDirectory())
            return belowMaker (base, productName);

    if (bundleDataFolder.isDirectory())
        return bundleDataFolder;

    // Nothing exists yet, so the caller gets the path where an installation would go: with the
    // default directories, the one below /usr/local/share.
    return belowMaker (bases.getFirst(), productName);
}

juce::File DataFolders::getBundleDataFolderFor (const juce::File& binary)
{
    const auto folder = binary.getParentDirectory();

    // Decided by folder names alone: "Foo.vst3/Contents/x86_64-linux/Foo.so" gives
    // "Foo.vst3/Contents/Resources", while "Foo.lv2/Foo.so" gives "Foo.lv2/Resources".
    if (folder.getParentDirectory().getFileName() == "Contents")
        return folder.getSiblingFile (bundleDataFolderName);

    return folder.getChildFile (bundleDataFolderName);
}

juce::File DataFolders::getBundleDataFolder()
{
    // The shared library of a plug-in, the program itself for the Standalone.
    return getBundleDataFolderFor (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
}
