// BasePlugin: data folders, the folder registry, the settings file and the state dump.

#include "framework/plugin/BasePlugin.h"

#include "framework/plugin/DataFolders.h"
#include "framework/presets/Preset.h"
#include "framework/resources/SafeFileMover.h"
#include "framework/resources/SafeFileWriter.h"
#include "framework/resources/XmlReader.h"

#include <utility>

namespace
{
    constexpr const char* qualityPresetName = "DefaultProcessingQuality";

    // Counterpart of isYes below: the two must agree on the word, or a saved switch would read
    // back as off.
    const char* yesNo (bool value) { return value ? "yes" : "no"; }

    // Letter case does not matter, and a value other than "yes" counts as no.
    bool isYes (const juce::XmlElement& element, const char* attribute)
    {
        return XmlReader::getAttribute (element, attribute).equalsIgnoreCase ("yes");
    }

    // Only a file that could be written whole replaces the old one.
    bool writeXmlFile (const juce::File& file, const juce::XmlElement& root)
    {
        // The folder is made first, since the settings may be saved before anything else was put
        // there; if that fails, the write is not tried and the result is false.
        return file.getParentDirectory().createDirectory().wasOk()
            && SafeFileWriter::writeXml (file, root, Preset::getFileFormat());
    }
}

//==============================================================================
juce::File BasePlugin::getUserDataFolder() const
{
    return DataFolders::getUserDataFolder (getPluginName());
}

juce::File BasePlugin::getCommonDataFolder() const
{
    return DataFolders::getCommonDataFolder (getPluginName());
}

juce::File BasePlugin::getUserSettingsFile() const
{
    // The content is XML in spite of the ending. A plug-in named "Foo" gets "Foo.ini" in its user
    // data folder.
    return getUserDataFolder().getChildFile (getPluginName() + ".ini");
}

// The first registration of a key wins: a second call with the same key returns false, keeps the
// old folder and creates nothing, even with create set. True says that the key was new, not that
// the folder exists, because the outcome of createDirectory is not part of the result.
bool BasePlugin::registerFolder (const juce::String& key, const juce::File& folder, bool create)
{
    if (folders.contains (key))
        return false;

    folders.set (key, folder);

    if (create && ! folder.isDirectory())
        folder.createDirectory();

    return true;
}

juce::File BasePlugin::getFolder (const juce::String& key) const
{
    // An unknown key gives the empty File, so a caller can tell it from a registered folder by
    // comparing with juce::File().
    return folders.contains (key) ? folders[key] : juce::File();
}

//==============================================================================
void BasePlugin::loadUserSettings()
{
    const auto file = getUserSettingsFile();
    XmlReader::Failure failure {};
    const auto root = XmlReader::parseFile (file, false, &failure, XmlReader::settings);

    // Root may be null here, so isUserSettingsXml has to refuse null: the whole branch
    // dereferences root.
    if (isUserSettingsXml (root.get()))
    {
        for (auto* child : root->getChildIterator())
        {
            if (XmlReader::hasTag (child, "Presets"))
            {
                for (auto* authorElement : child->getChildIterator())
                {
                    if (XmlReader::hasTag (authorElement, "Author"))
                    {
                        // Only the first Author of a Presets element counts, hence the break;
                        // saveUserSettings writes exactly one.
                        author = XmlReader::getAttribute (*authorElement, "name");
                        break;
                    }
                }
            }
            else if (XmlReader::hasTag (child, "MidiControlMap"))
            {
                setMidiControlMapLoadAtStart (isYes (*child, "default"));
                setMidiControlMapFile (XmlReader::getAttribute (*child, "file"));
            }
            else if (XmlReader::hasTag (child, "HostParametersMap"))
            {
                setHostParametersMapLoadAtStart (isYes (*child, "default"));
                const auto mapPath = XmlReader::getAttribute (*child, "file");
                // A juce::File must be built from an absolute path, so a relative or empty entry
                // becomes the empty File. saveUserSettings leaves out the attribute for an empty
                // File, which makes "no map file" survive a save and a load.
                setHostParametersMapFile (juce::File::isAbsolutePath (mapPath) ? juce::File (mapPath) : juce::File());
            }
        }

        // These are the parameters whose values persist in the settings file. A negative index is
        // skipped when values are matched below.
        const int defaultIndices[] = { getDefaultRealtimeQualityParameterIndex(), getDefaultOfflineQualityParameterIndex() };

        // The stored name must match exactly.
        for (auto* child : root->getChildIterator())
        {
            if (! XmlReader::hasTag (child, "Preset") || XmlReader::getAttribute (*child, "name") != qualityPresetName)
                continue;

            // The values are read into a temporary preset and then picked out one by one, so an
            // entry for some other parameter in this element has no effect on the plug-in. A value
            // reaches the parameter as text, through setText.
            Preset quality;
            quality.fromXml (child, &parameterManager, false);

            for (int i = 0; i < quality.getNumValues(); ++i)
            {
                const auto* value = quality.getValue (i);

                for (const int index : defaultIndices)
                    if (index >= 0 && value->getIndex() == index)
                        parameterManager.setText (index, value->getValue());
            }
        }

        keepEditorSettingsFrom (*root);
        loadUserSettingsXml (*root);
    }
    else
    {
        // A missing file is the normal first start and is not reported. The flag is set only for a
        // file that exists but was refused, and it makes saveUserSettings move that file aside
        // before writing.
        settingsFileWasUnreadable = file.exists();

        // Two cases give two messages: a null root means that parsing failed, with the reason in
        // failure; otherwise the XML was readable but belongs to something else.
        if (settingsFileWasUnreadable)
            reportUnreadableInput ("Settings: " + (root == nullptr ? XmlReader::describeFile (file.getFileName(), failure, XmlReader::settings)
                                                                   : "'" + file.getFileName() + "' is not a settings file of " + getPluginName() + ".")
                                   + " Defaults are used; the file will be kept as '" + file.getFileName() + ".unreadable'.");
    }

    // The working processing quality starts at its stored default.
    parameterManager.copyValue (getRealtimeQualityParameterIndex(), getDefaultRealtimeQualityParameterIndex());
    parameterManager.copyValue (getOfflineQualityParameterIndex(), getDefaultOfflineQualityParameterIndex());
    // Runs after both branches, when the working quality has been copied, so an override sees the
    // final values whether they came from the file or are the defaults.
    userSettingsLoaded();
}

// Builds the tree that loadUserSettings reads, so element and attribute names must be changed in
// both. The whole tree is complete before the old file is touched.
void BasePlugin::saveUserSettings()
{
    auto root = createRootXml ("UserSettings");

    root->createNewChildElement ("Presets")->createNewChildElement ("Author")->setAttribute ("name", author);

    auto* midiMap = root->createNewChildElement ("MidiControlMap");
    midiMap->setAttribute ("default", yesNo (getMidiControlMapLoadAtStart()));

    if (getMidiControlMapFile().isNotEmpty())
        midiMap->setAttribute ("file", getMidiControlMapFile());

    auto* hostMap = root->createNewChildElement ("HostParametersMap");
    hostMap->setAttribute ("default", yesNo (getHostParametersMapLoadAtStart()));

    if (getHostParametersMapFile() != juce::File())
        hostMap->setAttribute ("file", getHostParametersMapFile().getFullPathName());

    // The name is what loadUserSettings compares, case included, to find this element among the
    // root's children.
    Preset quality (qualityPresetName, {});

    for (const int index : { getDefaultRealtimeQualityParameterIndex(), getDefaultOfflineQualityParameterIndex() })
        quality.addValueFromParameter (parameterManager.getParameter (index));

    root->addChildElement (quality.toXml (&parameterManager).release());

    // Written whether or not an editor was made in this run: a run without a
    // display keeps what the last editor chose.
    editorStateChanged();

    if (auto editorSettings = getEditorSettingsXml())
        root->addChildElement (editorSettings.release());

    // Gets the root with all common elements already in it; loadUserSettingsXml is handed the same
    // root when loading.
    saveUserSettingsXml (*root);

    const auto file = getUserSettingsFile();

    // What could not be read at start is kept aside, not replaced by the defaults.
    if (settingsFileWasUnreadable && file.existsAsFile())
    {
        auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");

        // A file kept aside earlier is not overwritten: a free numbered name next to it is taken
        // instead.
        if (aside.exists())
            aside = aside.getNonexistentSibling (false);

        // If the move fails, the flag stays set, the write below is skipped and the unreadable
        // file remains in place; the next save tries the move again. After a successful move the
        // flag is cleared and later saves write directly.
        settingsFileWasUnreadable = ! SafeFileMover::moveWithoutReplacing (file, aside);
    }

    if (! settingsFileWasUnreadable)
        writeXmlFile (file, *root);

    if (isStateDumpEnabled())
        writeStateDump();
}

void BasePlugin::saveUserSettingsAndSetFlag()
{
    // The flag is set before the saving starts, so a further call, even one made from within the
    // save, returns at once. Calling saveUserSettings directly ignores the flag.
    if (std::exchange (userSettingsSaved, true))
        return;

    saveUserSettings();
}

//==============================================================================
juce::File BasePlugin::getStateDumpFile() const
{
    return getUserDataFolder().getChildFile (getPluginName() + ".dump");
}

void BasePlugin::writeStateDump()
{
    // With no state to write, an existing dump stays as it was.
    if (auto element = createPluginStateXml())
        writeXmlFile (getStateDumpFile(), *element);

    // Raised on both paths, so it tells that the attempt is over, not that a dump was written.
    raise (stateSavedFlag, 1);
}

void BasePlugin::restoreStateDump()
{
    // A dump that is missing or cannot be parsed leaves the current state alone; the null argument
    // means that no reason is asked for. The flag below is raised in that case too.
    if (auto element = XmlReader::parseFile (getStateDumpFile(), false, nullptr, XmlReader::hostState))
        setPluginStateXml (element.get());

    raise (stateRestoredFlag, 1);
}
