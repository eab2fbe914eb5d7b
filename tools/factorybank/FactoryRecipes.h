#pragma once

#include <juce_core/juce_core.h>

/**
    The factory bank's recipes, read from the text tables in resources/factory.

    One table per preset kind. A recipe starts with its name in brackets and
    lists "key = value" lines below it; "#" starts a comment line:

        [Deep Round Bass]
        folder = Bass
        tags = Type:Bass;Character:Round|Warm
        Saw Level = 0.2
        Cutoff = 0.35

    "folder", "author", "tags" and "rating" (1 to 5 stars, the bank's own judgement)
    describe the file; every other key names a
    parameter (or, in global presets, a timbre, pattern or effect to load) and
    its value in the parameter's text form. A recipe lists only what differs
    from the kind's template.
*/
struct FactoryRecipe
{
    juce::String name, folder, author, tags;
    int rating = 0;                   // 0: none given
    juce::StringArray keys, values;   // in the table's order
    juce::String source;              // "file:line" of the recipe's heading, for messages
};

struct FactoryRecipeBook
{
    static constexpr const char* defaultAuthor = "Plix-562 Factory";

    juce::Array<FactoryRecipe> presets, timbres, arpeggios, reverbs, delays;

    /** Reads presets.txt, timbres.txt, arpeggios.txt, reverbs.txt and delays.txt
        from the folder; fails on a missing table, a line outside a recipe, a
        line without "=", or two recipes of one kind with the same name. */
    juce::Result load (const juce::File& folder);

    /** Parses one table's text into the list (name only serves messages). */
    static juce::Result parse (const juce::String& text, const juce::String& tableName,
                               juce::Array<FactoryRecipe>& recipes);
};
