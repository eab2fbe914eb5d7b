/*
 * Turns the recipe tables into lists of FactoryRecipe. FactoryRecipeBook::load walks the five
 * tables in a fixed order, empties each list and hands the file's text to parse, where a heading
 * appends a recipe and the lines below fill the last one appended. The first error ends the load
 * with a message naming the file or line, and the lists keep what was read up to then.
 */
#include "FactoryRecipes.h"

juce::Result FactoryRecipeBook::parse (const juce::String& text, const juce::String& tableName,
                                       juce::Array<FactoryRecipe>& recipes)
{
    const auto lines = juce::StringArray::fromLines (text);
    juce::StringArray names;

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        const auto where = tableName + ":" + juce::String (i + 1);

        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        if (line.startsWithChar ('['))
        {
            if (! line.endsWithChar (']') || line.length() < 3)
                return juce::Result::fail (where + ": a recipe heading is \"[Name]\"");

            FactoryRecipe recipe;
            recipe.name = line.substring (1, line.length() - 1).trim();
            recipe.author = defaultAuthor;
            recipe.source = where;

            // The match ignores case, so "[Warm Pad]" and "[warm pad]" clash. The names start
            // afresh with each call, so two tables may share one.
            if (names.contains (recipe.name, true))
                return juce::Result::fail (where + ": \"" + recipe.name + "\" is named twice");

            names.add (recipe.name);
            recipes.add (recipe);
            continue;
        }

        // This looks at the caller's list, so it must come in empty: otherwise a value above the
        // first heading would go to an older recipe.
        if (recipes.isEmpty())
            return juce::Result::fail (where + ": a value before the first recipe");

        const int equals = line.indexOfChar ('=');

        // Index 0 means an empty key, -1 no "=" at all. Only the first "=" splits the line, so a
        // value may contain more of them or be empty.
        if (equals <= 0)
            return juce::Result::fail (where + ": expected \"key = value\"");

        const auto key = line.substring (0, equals).trim();
        const auto value = line.substring (equals + 1).trim();
        auto& recipe = recipes.getReference (recipes.size() - 1);

        if (key == "folder")       recipe.folder = value;
        else if (key == "author")  recipe.author = value;
        else if (key == "tags")    recipe.tags = value;
        else if (key == "rating")
        {
            if (! value.containsOnly ("12345") || value.length() != 1)
                return juce::Result::fail (where + ": a rating is 1 to 5 stars");
            recipe.rating = value.getIntValue();
        }
        else
        {
            recipe.keys.add (key);
            recipe.values.add (value);
        }
    }

    return juce::Result::ok();
}

juce::Result FactoryRecipeBook::load (const juce::File& folder)
{
    const std::pair<const char*, juce::Array<FactoryRecipe>*> tables[] = {
        { "presets.txt", &presets }, { "timbres.txt", &timbres }, { "arpeggios.txt", &arpeggios },
        { "reverbs.txt", &reverbs }, { "delays.txt", &delays }
    };

    for (const auto& [fileName, recipes] : tables)
    {
        const auto file = folder.getChildFile (fileName);

        if (! file.existsAsFile())
            return juce::Result::fail ("missing recipe table " + file.getFullPathName());

        recipes->clearQuick();

        if (const auto result = parse (file.loadFileAsString(), fileName, *recipes); result.failed())
            return result;
    }

    return juce::Result::ok();
}
