#include "framework/plugin/DataFolders.h"

namespace
{
    juce::File getOverrideFolder()
    {
        const auto path = juce::SystemStats::getEnvironmentVariable (DataFolders::overrideVariable, {});
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    juce::File belowMaker (const juce::File& base, const juce::String& productName)
    {
        return base.getChildFile (DataFolders::makerFolderName).getChildFile (productName);
    }

   #if ! JUCE_MAC
    // Relative entries are invalid by the XDG rules and are skipped.
    juce::Array<juce::File> getSystemDataDirectories()
    {
        auto paths = juce::StringArray::fromTokens (
            juce::SystemStats::getEnvironmentVariable ("XDG_DATA_DIRS", {}), ":", {});

        juce::Array<juce::File> folders;

        for (const auto& path : paths)
            if (juce::File::isAbsolutePath (path))
                folders.add (juce::File (path));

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
    if (getOverrideFolder() == juce::File())
        return belowMaker (getUserDataHome().getChildFile ("Application Support"), productName);
   #endif

    return belowMaker (getUserDataHome(), productName);
}

juce::File DataFolders::getCommonDataFolder (const juce::String& productName)
{
    if (const auto folder = getOverrideFolder(); folder != juce::File())
        return belowMaker (folder.getChildFile ("common"), productName);

   #if JUCE_MAC
    return belowMaker (juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
                           .getChildFile ("Application Support"), productName);
   #else
    const auto bases = getSystemDataDirectories();

    for (const auto& base : bases)
        if (belowMaker (base, productName).isDirectory())
            return belowMaker (base, productName);

    return belowMaker (bases.getFirst(), productName);
   #endif
}
