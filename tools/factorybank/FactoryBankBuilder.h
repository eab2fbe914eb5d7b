#pragma once

#include "FactoryRecipes.h"
#include "processor/Morvanta.h"

#include <map>

/**
    Turns the recipes into preset files with the product's own code: each recipe
    starts from its kind's template, sets its values through the parameter
    manager (so the processor's dispatch runs as for a user), and the processor
    builds the preset that is saved, exactly as when a user saves one.

    Timbres, patterns and effects are built first, so a global preset can load
    them by name into its layers:
        Layer 2 Timbre = Warm Strings      (also switches the layer on)
        Layer 2 Arpeggio Pattern = Up Eights
        Reverb = Large Hall
        Delay = Dotted Eighth
    Every other key of a global preset is a parameter's full name
    ("Layer 2 High Key", "Master Level"); in the other kinds it is the name
    of a layer parameter without "Layer n " or of the effect's parameter.

    A key that names nothing, a value the parameter does not take as written,
    or a parameter outside the kind fails the build with the recipe's place.
*/
class FactoryBankBuilder
{
public:
    explicit FactoryBankBuilder (MORVANTA::Morvanta& processor);

    /** Writes every preset below the folder, in the kind folders
        "Presets", "Timbres", "Arpe", "Reverb" and "Delay". */
    juce::Result build (const FactoryRecipeBook& book, const juce::File& folder);

    /** Zips every file below the folder, with paths relative to it. */
    static juce::Result zipFolder (const juce::File& folder, const juce::File& archive);

    static constexpr const char* factoryId = "factory";

private:
    using PresetMap = std::map<juce::String, std::unique_ptr<Preset>>;

    juce::Result buildKind (const juce::Array<FactoryRecipe>& recipes, int kind, const juce::File& folder);
    juce::Result applyRecipe (const FactoryRecipe& recipe, int kind);
    juce::Result setValue (const FactoryRecipe& recipe, const juce::String& name, const juce::String& value, int kind);
    juce::Result loadComponent (const FactoryRecipe& recipe, const juce::String& key, const juce::String& value, bool& handled);
    void resetToTemplate (int kind);
    std::unique_ptr<Preset> createPreset (int kind);

    MORVANTA::Morvanta& processor;
    ParameterManager& manager;
    std::array<PresetMap, MORVANTA::Morvanta::numPresetKinds> built;
};
