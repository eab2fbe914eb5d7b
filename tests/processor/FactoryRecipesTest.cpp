/*
 * Checks that bad recipe text is refused, at two stages. FactoryRecipeBook::parse reads the text
 * and reports a malformed line by file name and line number. FactoryBankBuilder::build then
 * matches the parsed keys and values against a live processor's parameters, so a misspelt key
 * passes the first stage and fails only in the second.
 */
#include <gtest/gtest.h>

#include "FactoryBankBuilder.h"

#include <memory>

// The recipe tables are written by hand: a slip must stop the build with the
// recipe's place, never turn into a preset that silently differs.
TEST (FactoryRecipes, MalformedTablesAreRefusedWithTheirLine)
{
    const struct { const char* text; const char* where; } cases[] = {
        { "Cutoff = 0.5\n",                     "t.txt:1" },   // before any recipe
        { "[Pad]\nCutoff 0.5\n",                "t.txt:2" },   // no "="
        { "[Pad]\n\n# note\n[Pad]\n",            "t.txt:4" },   // named twice
        { "[]\n",                               "t.txt:1" },
        { "[Pad]\nrating = 6\n",                 "t.txt:2" },   // stars are 1 to 5
    };

    for (const auto& c : cases)
    {
        juce::Array<FactoryRecipe> recipes;
        const auto result = FactoryRecipeBook::parse (c.text, "t.txt", recipes);
        EXPECT_TRUE (result.failed()) << c.text;
        EXPECT_TRUE (result.getErrorMessage().startsWith (c.where)) << result.getErrorMessage();
    }

    juce::Array<FactoryRecipe> recipes;
    ASSERT_TRUE (FactoryRecipeBook::parse ("# c\n[Deep Pad]\nfolder = Pad\ntags = Type:Pad\nrating = 4\nCutoff = 0.3\n", "t.txt", recipes).wasOk());
    // Stops here on a wrong count, because the checks below index recipes[0].
    ASSERT_EQ (recipes.size(), 1);
    EXPECT_EQ (recipes[0].folder, "Pad");
    EXPECT_EQ (recipes[0].author, FactoryRecipeBook::defaultAuthor);
    EXPECT_EQ (recipes[0].rating, 4);
    // folder, tags and rating fill their own fields, so only Cutoff remains as a parameter key.
    EXPECT_EQ (recipes[0].keys, juce::StringArray ("Cutoff"));
}

TEST (FactoryRecipes, ValuesThatDoNotFitTheParametersStopTheBuild)
{
    std::unique_ptr<MORVANTA::Morvanta> processor (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()));
    const auto folder = juce::File::createTempFile ("bank");

    // Timbre keys are reported with a "Layer 1 " prefix. The last two rows pair a valid timbre
    // with a bad preset line, so the complaint must come from the preset.
    const struct { const char* timbre; const char* preset; const char* complaint; } cases[] = {
        { "Cuttoff = 0.5",       "",                          "no parameter is named \"Layer 1 Cuttoff\"" },
        { "Filter Type = Notch", "",                          "\"Layer 1 Filter Type\" shows" },
        { "Reverb Send = 0.3",   "",                          "not part of this kind" },
        { "Cutoff = 0.5",        "Layer 2 Timbre = Missing",  "no Timbres recipe is named \"Missing\"" },
        { "Cutoff = 0.5",        "FX 1 Output = 3",           "not part of this kind" },
    };

    for (const auto& c : cases)
    {
        FactoryRecipeBook book;
        ASSERT_TRUE (FactoryRecipeBook::parse (juce::String ("[Soft]\n") + c.timbre, "timbres.txt", book.timbres).wasOk());
        ASSERT_TRUE (FactoryRecipeBook::parse (juce::String ("[Whole]\n") + c.preset, "presets.txt", book.presets).wasOk());

        FactoryBankBuilder builder (*processor);
        const auto result = builder.build (book, folder);
        // A successful build has an empty error message, so this also fails when nothing was
        // refused.
        EXPECT_TRUE (result.getErrorMessage().contains (c.complaint)) << c.timbre << " / " << c.preset << ": "
                                                                       << result.getErrorMessage();
    }

    folder.deleteRecursively();
}
