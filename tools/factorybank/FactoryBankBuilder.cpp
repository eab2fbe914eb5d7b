/*
 * Turns recipes, lists of parameter names and values, into preset files and packs a folder of them
 * into an archive. All recipes run through one shared processor: it is reset to the kind's
 * template, takes the recipe's values as text, and the resulting preset is captured from it and
 * saved. Finished presets are also kept by kind and name, because global recipes load reverbs,
 * delays, patterns and timbres by name; those kinds must be built first. The first error ends the
 * build and travels up as a juce::Result naming the recipe or the file.
 */
#include "FactoryBankBuilder.h"

using MORVANTA::Morvanta;

namespace
{
    // Indexed by preset kind, so the order must match the values of Morvanta's kind constants. The
    // names serve as folder names and in error messages.
    const char* const kindFolders[] = { "Presets", "Timbres", "Arpe", "Reverb", "Delay" };

    // The parameters each kind's recipe may set (layer parameters as k).
    bool isInKind (int kind, int index, const juce::SparseSet<int>& globalSet)
    {
        // For a layer parameter this is its place within the layer, so one range covers all
        // layers. The pattern range 132 to 173 lies inside the timbre range 10 to 176, so a timbre
        // recipe may set pattern parameters too.
        const int k = Morvanta::getLayerParameterOffset (index);

        switch (kind)
        {
            case Morvanta::globalKind: return globalSet.contains (index);
            case Morvanta::timbreKind: return index > 1000 && k >= 10 && k <= 176;
            case Morvanta::arpeKind:   return index > 1000 && k >= 132 && k <= 173;
            case Morvanta::reverbKind: return index >= 216 && index <= 225;
            case Morvanta::delayKind:  return index >= 228 && index <= 241;
            default:                   return false;
        }
    }

    // The parameter shows the value as written: same text, or the same number.
    bool takesValueAsWritten (const juce::String& written, const juce::String& shown)
    {
        if (written.equalsIgnoreCase (shown))
            return true;

        const auto isNumber = [] (const juce::String& t)
        {
            return t.isNotEmpty() && t.containsOnly ("0123456789.-+eE");
        };

        // "0.5" and "0.50" agree as numbers, while "0.5" and "0.51" do not. Text with a unit
        // contains other characters and has to match in full.
        return isNumber (written) && isNumber (shown)
            && std::abs (written.getDoubleValue() - shown.getDoubleValue()) < 1.0e-4;
    }

    // "Layer 3 Timbre" gives 2 and "Timbre"; anything else gives -1.
    int splitLayerKey (const juce::String& key, juce::String& rest)
    {
        if (! key.startsWith ("Layer "))
            return -1;

        // For "Layer 3 Timbre" the tail is "3 Timbre", whose leading number 3 becomes layer 2.
        // Without a number the result is -1 and the key is refused below; rest is then left as it
        // was.
        const auto tail = key.substring (6);
        const int layer = tail.getIntValue() - 1;

        if (layer < 0 || layer >= Morvanta::numLayers || ! tail.containsChar (' '))
            return -1;

        rest = tail.fromFirstOccurrenceOf (" ", false, false);
        return layer;
    }
}

FactoryBankBuilder::FactoryBankBuilder (Morvanta& p)
    : processor (p), manager (p.getParameterManager())
{
}

// Without this, values from the recipe before would remain in the shared processor and end up in
// the next preset. Timbres and patterns use layer 0, the same one createPreset reads.
void FactoryBankBuilder::resetToTemplate (int kind)
{
    auto* collection = processor.getPresetCollection (kind);
    auto* presetTemplate = processor.getPresetTemplate (collection);

    switch (kind)
    {
        case Morvanta::timbreKind: processor.applyTimbrePreset (0, *presetTemplate); break;
        case Morvanta::arpeKind:   processor.applyArpePreset (0, *presetTemplate); break;
        default:                   processor.applyPreset (collection, presetTemplate); break;
    }
}

// Captures what the processor holds now, so it must follow applyRecipe for the same kind.
std::unique_ptr<Preset> FactoryBankBuilder::createPreset (int kind)
{
    switch (kind)
    {
        case Morvanta::timbreKind: return processor.createTimbrePreset (0);
        case Morvanta::arpeKind:   return processor.createArpePreset (0);
        default:                   return processor.createPreset (processor.getPresetCollection (kind));
    }
}

// Checks the name and the kind before writing, then reads the value back. A value that the
// parameter clamps, rounds or does not recognise thus stops the build instead of going into a
// preset unnoticed.
juce::Result FactoryBankBuilder::setValue (const FactoryRecipe& recipe, const juce::String& name,
                                           const juce::String& value, int kind)
{
    const int index = manager.getParameterIndex (name);
    const auto where = recipe.source + " (" + recipe.name + "): ";

    if (index < 0)
        return juce::Result::fail (where + "no parameter is named \"" + name + "\"");

    if (! isInKind (kind, index, processor.getPresetIdSet (Morvanta::globalKind)))
        return juce::Result::fail (where + "\"" + name + "\" is not part of this kind of preset");

    manager.setText (index, value);

    if (const auto shown = manager.getText (index); ! takesValueAsWritten (value, shown))
        return juce::Result::fail (where + "\"" + name + "\" shows \"" + shown + "\" for \"" + value + "\"");

    return juce::Result::ok();
}

// Success with handled left false means the key names no component, and the caller then treats it
// as a plain parameter. A key such as "Layer 3 Level" has a layer but ends up there as well.
juce::Result FactoryBankBuilder::loadComponent (const FactoryRecipe& recipe, const juce::String& key,
                                                const juce::String& value, bool& handled)
{
    juce::String rest;
    const int layer = splitLayerKey (key, rest);
    int kind = -1;

    if (layer >= 0 && rest == "Timbre")                 kind = Morvanta::timbreKind;
    else if (layer >= 0 && rest == "Arpeggio Pattern")  kind = Morvanta::arpeKind;
    else if (key == "Reverb")                           kind = Morvanta::reverbKind;
    else if (key == "Delay")                            kind = Morvanta::delayKind;

    handled = kind >= 0;

    if (! handled)
        return juce::Result::ok();

    // Looks among the presets built so far, by the exact recipe name. A component recipe that is
    // missing or misspelt is reported here.
    const auto found = built[(size_t) kind].find (value);

    if (found == built[(size_t) kind].end())
        return juce::Result::fail (recipe.source + " (" + recipe.name + "): no " + kindFolders[kind]
                                   + " recipe is named \"" + value + "\"");

    const auto& preset = *found->second;

    if (kind == Morvanta::timbreKind)
    {
        processor.applyTimbrePreset (layer, preset);
        // A layer that is given a timbre is also switched on, so the recipe needs no line of its
        // own for that.
        manager.setText (Morvanta::getLayerParameterBase (layer) + 5, "on");
    }
    else if (kind == Morvanta::arpeKind)
    {
        processor.applyArpePreset (layer, preset);
    }
    else
    {
        processor.applyPreset (processor.getPresetCollection (kind), found->second.get());
    }

    // Applying leaves the part's name alone: the preset names what it took, so the
    // displays show it and each browser opens at that file.
    manager.setText (Morvanta::getPresetNameParameter (kind, layer), value);
    return juce::Result::ok();
}

juce::Result FactoryBankBuilder::applyRecipe (const FactoryRecipe& recipe, int kind)
{
    resetToTemplate (kind);

    // Lines are applied in the order written, and keys and values belong together by position. A
    // parameter line placed after "Layer 3 Timbre" therefore adjusts that timbre, while one placed
    // before it can be overwritten.
    for (int i = 0; i < recipe.keys.size(); ++i)
    {
        const auto& key = recipe.keys[i];
        const auto& value = recipe.values[i];

        if (kind == Morvanta::globalKind)
        {
            bool handled = false;

            if (auto result = loadComponent (recipe, key, value, handled); result.failed())
                return result;

            if (handled)
                continue;
        }

        // Timbres and patterns are built on layer 1 and store k, so they apply to any layer.
        const bool isLayerKind = kind == Morvanta::timbreKind || kind == Morvanta::arpeKind;

        // In a timbre recipe the key "Level" becomes "Layer 1 Level"; other kinds give the full
        // name.
        if (auto result = setValue (recipe, isLayerKind ? "Layer 1 " + key : key, value, kind); result.failed())
            return result;
    }

    return juce::Result::ok();
}

// Applies, captures, names and saves one recipe after another. Files written before an error stay
// in the folder.
juce::Result FactoryBankBuilder::buildKind (const juce::Array<FactoryRecipe>& recipes, int kind,
                                            const juce::File& folder)
{
    auto* collection = processor.getPresetCollection (kind);
    const auto extension = collection->getExtension();

    for (const auto& recipe : recipes)
    {
        if (auto result = applyRecipe (recipe, kind); result.failed())
            return result;

        auto preset = createPreset (kind);

        if (preset == nullptr)
            return juce::Result::fail (recipe.source + ": the processor made no preset");

        preset->name = recipe.name;
        preset->author = recipe.author;
        preset->id = factoryId;
        preset->tags = PresetTags (recipe.tags);
        // A rating of 0 or less means none was given, and the preset keeps the one it has.
        if (recipe.rating > 0)
            preset->setRating (recipe.rating);

        auto directory = folder.getChildFile (kindFolders[kind]);

        if (recipe.folder.isNotEmpty())
            directory = directory.getChildFile (recipe.folder);

        // Characters not allowed in file names are changed for the file only; the preset and the
        // lookup keep the recipe's own name.
        const auto file = directory.getChildFile (juce::File::createLegalFileName (recipe.name) + extension);

        if (! directory.createDirectory() || ! preset->saveToFile (file, &manager))
            return juce::Result::fail ("could not write " + file.getFullPathName());

        // Moves the preset into the table, so it must come after saving. A later recipe of the
        // same kind and name replaces the earlier entry.
        built[(size_t) kind][recipe.name] = std::move (preset);
    }

    return juce::Result::ok();
}

juce::Result FactoryBankBuilder::build (const FactoryRecipeBook& book, const juce::File& folder)
{
    // Global presets load the other kinds by name, so they come last.
    const std::pair<const juce::Array<FactoryRecipe>*, int> order[] = {
        { &book.reverbs, Morvanta::reverbKind }, { &book.delays, Morvanta::delayKind },
        { &book.arpeggios, Morvanta::arpeKind }, { &book.timbres, Morvanta::timbreKind },
        { &book.presets, Morvanta::globalKind }
    };

    for (const auto& [recipes, kind] : order)
        if (auto result = buildKind (*recipes, kind, folder); result.failed())
            return result;

    return juce::Result::ok();
}

juce::Result FactoryBankBuilder::zipFolder (const juce::File& folder, const juce::File& archive)
{
    juce::ZipFile::Builder builder;
    auto files = folder.findChildFiles (juce::File::findFiles, true, "*");
    // Sorting fixes the order of the entries, which would otherwise depend on the order the file
    // system lists them.
    files.sort();

    for (const auto& file : files)
        builder.addFile (file, 9, file.getRelativePathFrom (folder).replaceCharacter ('\\', '/'));

    // The archive is written under another name beside its target, so an unfinished write never
    // appears under the final name.
    const auto temporary = archive.getSiblingFile (archive.getFileName() + ".part");
    // JUCE's output stream continues at the end of an existing file, so a leftover from an earlier
    // run has to go first.
    temporary.deleteFile();

    {
        // The block ends the stream's life, closing the file before it is moved.
        juce::FileOutputStream out (temporary);

        if (! out.openedOk() || ! builder.writeToStream (out, nullptr))
            return juce::Result::fail ("could not write " + temporary.getFullPathName());

        // Buffered bytes may fail only when they reach the disk, so the status is read after
        // flushing.
        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail ("could not write " + temporary.getFullPathName());
    }

    if (! temporary.moveFileTo (archive))
        return juce::Result::fail ("could not move the archive to " + archive.getFullPathName());

    return juce::Result::ok();
}
