// BasePlugin: saving, loading and stepping through presets, and the author update.

#include "framework/plugin/BasePlugin.h"
#include "framework/resources/XmlReader.h"

#include "framework/presets/FilePreset.h"

juce::String BasePlugin::makeDefaultUserIdentifier()
{
    // Hashed, so that presets passed on do not carry the login and machine names. Made once per
    // process: the login lookup reads a buffer the system shares, and a host may make several
    // instances on several threads at once.
    static const juce::String identifier = []
    {
        const auto text = juce::SystemStats::getLogonName() + "@" + juce::SystemStats::getComputerName();
        return juce::String::toHexString (text.hashCode64()).paddedLeft ('0', 16);
    }();
    return identifier;
}

void BasePlugin::setOwnPresetCollection (PresetCollection* collection)
{
    if (ownPresetCollection != nullptr)
        ownPresetCollection->removeListener (this);

    ownPresetCollection = collection;

    if (ownPresetCollection != nullptr)
        ownPresetCollection->addListener (this);
}

void BasePlugin::notifyCurrentPresetChanged (PresetCollection* collection)
{
    ++presetChanges;

    // Last added first; the length is read again after each call, so a listener may leave.
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->currentPresetChanged (collection);
}

//==============================================================================
bool BasePlugin::savePreset (PresetCollection* collection, const juce::File& file)
{
    if (collection == nullptr)
        return false;

    const auto preset = createPreset (collection);

    if (preset == nullptr)
        return false;

    FilePreset existing (file);
    bool keepsOwner = false;

    // Saving over somebody else's preset keeps their name on it.
    if (file.existsAsFile() && existing.loadFromFile (file, &parameterManager, true))
        keepsOwner = existing.id.isNotEmpty() && existing.id != userIdentifier;

    preset->id = keepsOwner ? existing.id : userIdentifier;
    preset->author = keepsOwner ? existing.author : author;

    // A failed write changes nothing: the edits stay unsaved and are shown as such.
    if (! preset->saveToFile (file, &parameterManager))
        return false;

    setCurrentPresetName (collection, file.getFileNameWithoutExtension());
    setPresetModified (collection, false);
    setCurrentPresetPath (collection, file);
    setInitialPreset (collection, false);
    collection->addPresetFile (file);
    notifyCurrentPresetChanged (collection);
    return true;
}

bool BasePlugin::loadPreset (PresetCollection* collection, const juce::File& file)
{
    juce::String refusal;
    const bool loaded = loadPresetOrSayWhy (collection, file, refusal);

    if (refusal.isNotEmpty())
        reportUnreadableInput (refusal);

    return loaded;
}

bool BasePlugin::loadPresetOrSayWhy (PresetCollection* collection, const juce::File& file, juce::String& refusal)
{
    if (collection == nullptr || ! file.existsAsFile())
        return false;

    // After the initial preset the file named current is no longer what sounds.
    if (file == getCurrentPresetPath (collection) && ! isInitialPreset (collection))
        return false;

    auto* preset = collection->getPresetForFile (file, &parameterManager);

    if (preset == nullptr)
    {
        // Read again only to say why: the sound stays as it was.
        XmlReader::Failure failure {};
        const auto element = XmlReader::parseFile (file, false, &failure);
        refusal = collection->getName() + ": "
                + (element == nullptr ? XmlReader::describeFile (file, failure)
                                      : "'" + file.getFileName() + "' is not a preset of this kind.");
        return false;
    }

    if (auto* presetTemplate = getPresetTemplate (collection))
        preset->addMissingValuesFrom (*presetTemplate);

    applyPreset (collection, preset);

    setCurrentPresetName (collection, preset->name);
    setPresetModified (collection, false);
    setCurrentPresetPath (collection, file);
    setInitialPreset (collection, false);
    notifyCurrentPresetChanged (collection);
    return true;
}

bool BasePlugin::loadInitialPreset (PresetCollection* collection)
{
    auto* presetTemplate = getPresetTemplate (collection);

    if (presetTemplate == nullptr)
        return false;

    applyPreset (collection, presetTemplate);

    // The current path stays: stepping goes on from the file loaded before.
    setCurrentPresetName (collection, presetTemplate->name);
    setPresetModified (collection, false);
    setInitialPreset (collection, true);
    notifyCurrentPresetChanged (collection);
    return true;
}

bool BasePlugin::loadPreviousPreset (PresetCollection* collection) { return stepPreset (collection, -1); }
bool BasePlugin::loadNextPreset (PresetCollection* collection)     { return stepPreset (collection, 1); }

bool BasePlugin::stepPreset (PresetCollection* collection, int step)
{
    const int numFiles = collection != nullptr ? collection->getNumFiles() : 0;

    if (numFiles == 0)
        return false;

    const auto current = getCurrentPresetPath (collection);
    const int position = current == juce::File() ? -1 : collection->indexOfFile (current);
    int index = 0;

    if (position >= 0)
        index = (position + step + numFiles) % numFiles;
    else if (auto* folder = current == juce::File() ? nullptr : collection->findFolder (current.getParentDirectory()))
        index = juce::jmax (0, collection->indexOfFile (folder->getPresetName (0)));

    // A file that cannot be read is passed over in the same direction, each one told;
    // when no other file loads, the current preset stays.
    juce::StringArray refusals;
    bool loaded = false;

    for (int tries = 0; tries < numFiles && ! loaded; ++tries, index = (index + step + numFiles) % numFiles)
    {
        if (index == position && ! isInitialPreset (collection))
            break;

        juce::String refusal;
        loaded = loadPresetOrSayWhy (collection, collection->getFile (index), refusal);

        if (refusal.isNotEmpty())
            refusals.add (refusal);
    }

    if (refusals.size() == 1)
        reportUnreadableInput (refusals[0]);
    else if (refusals.size() > 1)
        reportUnreadableInput (refusals[0] + " " + juce::String (refusals.size() - 1)
                               + (refusals.size() == 2 ? " more file" : " more files") + " could not be read either.");

    return loaded;
}

juce::File BasePlugin::getCurrentPresetFolder (PresetCollection* collection) const
{
    const auto current = getCurrentPresetPath (collection);
    return current == juce::File() ? juce::File() : current.getParentDirectory();
}

//==============================================================================
bool BasePlugin::updatePresetAuthor (const juce::File& file) const
{
    if (! file.existsAsFile())
        return false;

    Preset header;

    if (! header.loadFromFile (file, nullptr, true))
        return false;

    // Only presets without owner, or ours with another author name, are rewritten.
    if (header.id.isNotEmpty() && (header.id != userIdentifier || header.author == author))
        return false;

    header.author = author;
    header.id = userIdentifier;
    return header.updateFileHeader (file, Preset::headerAuthor | Preset::headerId);
}

int BasePlugin::getTotalNumPresets()
{
    int total = 0;

    for (int i = 0; i < getNumPresetCollections(); ++i)
        if (auto* collection = getPresetCollection (i))
            total += collection->getNumFiles();

    return total;
}
