#pragma once

#include <juce_core/juce_core.h>

class EventsRegistry;
class ParameterManager;

/**
    What a skin needs of the editor that loads it: the plug-in's name (a
    skin.xml must name it), the parameters and events its widgets bind to, and
    where an installed skin package lies. The editor implements it; tests give
    a small stand-in, so the toolkit never depends on the editor.
*/
class SkinHost
{
public:
    virtual ~SkinHost() = default;

    virtual juce::String getPluginName() const = 0;
    virtual ParameterManager& getParameterManager() = 0;
    virtual EventsRegistry& getEventsRegistry() = 0;

    /** The package file of a named skin (it need not exist). */
    virtual juce::File getSkinPackageFile (const juce::String& skinName) const = 0;

    /** The usual location: the child named after the skin in the skins folder,
        its extension (whatever follows the name's last dot) set to ".qirskin".
        Names come from settings and host state, so one never leads out of the
        folder: separators count as "_", and "", "." or ".." name "_". */
    static juce::File packageFileIn (const juce::File& skinsDirectory, const juce::String& skinName)
    {
        auto name = skinName.replaceCharacters ("/\\", "__");

        if (name.isEmpty() || name == "." || name == "..")
            name = "_";

        return skinsDirectory.getChildFile (name).withFileExtension (".qirskin");
    }
};
