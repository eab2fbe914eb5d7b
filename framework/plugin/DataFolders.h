#pragma once

#include <juce_core/juce_core.h>

/**
    Where the plug-in keeps its files, below the maker's folder "Qir Group" and
    the product's folder:
    - the user data folder (settings, presets): on Linux below $XDG_DATA_HOME
      (default ~/.local/share);
    - the common data folder (what an installation shares between users: the
      factory preset archive, and the skins, which are read from its "Skins"
      only, so a skin put in the user data folder is never listed): on Linux
      the first entry of $XDG_DATA_DIRS
      (default /usr/local/share and /usr/share) that holds the product's folder;
      on macOS below "Application Support" of the system's Library folder when
      that holds it. Failing that, the data folder inside the plug-in's own
      bundle, so a bundle copied on its own still finds what it ships with;
      failing that too, the first system entry.
    On macOS the user data folder lies below "Application Support" of the
    user's Library folder.

    When the environment variable PLIX_DATA_DIR names a folder, everything stays
    inside it ("user" stands for $XDG_DATA_HOME, "common" for the system-wide
    shared folder, which the bundle's data folder still stands in for while it
    does not exist), so tests and trial runs never touch the real home folder.
    Nothing here creates a folder.
*/
struct DataFolders
{
    static constexpr const char* overrideVariable = "PLIX_DATA_DIR";
    static constexpr const char* makerFolderName = "Qir Group";

    static juce::File getUserDataFolder (const juce::String& productName);
    static juce::File getCommonDataFolder (const juce::String& productName);
    /** The same lookup with the bundle's data folder given. */
    static juce::File getCommonDataFolder (const juce::String& productName, const juce::File& bundleDataFolder);

    /** "Resources" inside the bundle that holds the running binary: Contents/Resources
        for a binary in Contents/<architecture> (VST3, macOS bundles), else a folder
        beside the binary (LV2 bundle, Standalone). */
    static juce::File getBundleDataFolder();
    static juce::File getBundleDataFolderFor (const juce::File& binary);
    static constexpr const char* bundleDataFolderName = "Resources";

    /** The base of the user's data ($XDG_DATA_HOME or its stand-in); its "Trash" is the user's trash. */
    static juce::File getUserDataHome();
};
