// BasePlugin: saving, loading and stepping through presets, and the author update.

#include "framework/plugin/BasePlugin.h"
#include "framework/resources/XmlReader.h"

#include "framework/presets/FilePreset.h"

#include <chrono>
#include <utility>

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
    existing.setDocumentCeilings (collection->getDocumentCeilings());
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

    XmlReader::Failure failure {};
    auto* preset = collection->getPresetForFile (file, &parameterManager, &failure);

    if (preset == nullptr)
    {
        // Said from the one reading that refused it; the sound stays as it was.
        refusal = collection->getName() + ": "
                + (failure != XmlReader::Failure::none ? XmlReader::describeFile (file.getFileName(), failure, collection->getDocumentCeilings())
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

    // A step that stopped early goes on after the last file it tried, while the preset is the same.
    const auto stoppedBefore = std::exchange (stepStop, {});

    if (stoppedBefore.collection == collection && stoppedBefore.step == step && stoppedBefore.from == current)
        if (const int last = collection->indexOfFile (stoppedBefore.lastTried); last >= 0 && last != position)
            index = (last + step + numFiles) % numFiles;

    // A file that cannot be read is passed over in the same direction, each one told;
    // when no other file loads, the current preset stays. Each file tried costs a reading, so
    // past a number of files or of milliseconds the step stops where it is.
    const auto started = std::chrono::steady_clock::now();
    juce::StringArray refusals;
    bool loaded = false, stopped = false;
    int tries = 0;

    for (; tries < numFiles && ! loaded; ++tries, index = (index + step + numFiles) % numFiles)
    {
        if (index == position && ! isInitialPreset (collection))
            break;

        if (tries >= maxFilesPerStep
            || (tries > 0 && std::chrono::steady_clock::now() - started >= std::chrono::milliseconds (maxStepMilliseconds)))
        {
            stopped = true;
            break;
        }

        const auto file = collection->getFile (index);
        juce::String refusal;
        loaded = loadPresetOrSayWhy (collection, file, refusal);

        if (refusal.isNotEmpty())
            refusals.add (refusal);

        if (! loaded)
            stepStop = { collection, current, file, step };
    }

    if (! stopped)
        stepStop = {};

    juce::String told = refusals[0];

    if (refusals.size() > 1)
        told << " " << (refusals.size() - 1) << (refusals.size() == 2 ? " more file" : " more files") << " could not be read either.";

    if (stopped)
        told = (told.isEmpty() ? collection->getName() + ":" : told)
             + " Stopped after " + juce::String (tries) + (tries == 1 ? " file" : " files") + ": step again to go on.";

    if (told.isNotEmpty())
        reportUnreadableInput (told);

    return loaded;
}

juce::File BasePlugin::getCurrentPresetFolder (PresetCollection* collection) const
{
    const auto current = getCurrentPresetPath (collection);
    return current == juce::File() ? juce::File() : current.getParentDirectory();
}

//==============================================================================
bool BasePlugin::updatePresetAuthor (const juce::File& file, const XmlReader::Ceilings& ceilings) const
{
    if (! file.existsAsFile())
        return false;

    Preset header;
    header.setDocumentCeilings (ceilings);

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
