/*
 * Checks how tag text is split into named groups of values, printed back and copied. A table row
 * holds the input, the text it should print as and the groups expected. Each row is compared
 * twice, once parsed from the input and once from the printed form, so that printing cannot lose
 * or merge a group.
 */
#include "framework/presets/PresetTags.h"

#include <gtest/gtest.h>

namespace
{
    struct TagCase
    {
        const char* text;
        const char* printed;
        std::vector<std::pair<const char*, std::vector<const char*>>> groups;
    };

    void expectGroups (const PresetTags& tags, const TagCase& c)
    {
        // A failed ASSERT leaves just this helper, so the table goes on with its next row. The
        // size has to match before the loop may index into the expected groups.
        ASSERT_EQ (tags.getNumGroups(), (int) c.groups.size()) << c.text;

        for (int g = 0; g < tags.getNumGroups(); ++g)
        {
            EXPECT_EQ (tags.getGroupName (g), juce::String (c.groups[(size_t) g].first)) << c.text;

            const auto* values = tags.getGroupValues (g);
            ASSERT_NE (values, nullptr);
            const auto& expected = c.groups[(size_t) g].second;
            ASSERT_EQ (values->size(), (int) expected.size()) << c.text << " group " << g;

            for (int v = 0; v < values->size(); ++v)
                EXPECT_EQ ((*values)[v], juce::String (expected[(size_t) v])) << c.text;
        }
    }
}

TEST (PresetTags, ParsesAndPrintsTheTextForm)
{
    // Separators separate rather than end: "a:b;" has an unnamed second group that prints as ":",
    // and ";;" gives three groups. Only the first colon splits, so "k:v:w" is group k with the
    // value "v:w".
    const std::vector<TagCase> cases {
        { "mood:dark|warm;type:pad", "mood:dark|warm;type:pad", { { "mood", { "dark", "warm" } }, { "type", { "pad" } } } },
        { "pad",                     ":pad",                    { { "", { "pad" } } } },
        { "a:b;",                    "a:b;:",                   { { "a", { "b" } }, { "", {} } } },
        { "empty:",                  "empty:",                  { { "empty", {} } } },
        { "",                        "",                        {} },
        { ";;",                      ":;:;:",                   { { "", {} }, { "", {} }, { "", {} } } },
        { "g:a||a",                  "g:a||a",                  { { "g", { "a", "", "a" } } } },
        { " g : x |y",               " g : x |y",               { { " g ", { " x ", "y" } } } },
        { "k:v:w",                   "k:v:w",                   { { "k", { "v:w" } } } },
        { "Mood:Dark",               "Mood:Dark",               { { "Mood", { "Dark" } } } },
    };

    for (const auto& c : cases)
    {
        const PresetTags tags { juce::String (c.text) };
        expectGroups (tags, c);
        EXPECT_EQ (tags.toString(), juce::String (c.printed)) << c.text;

        // What was printed reads back to the same groups.
        expectGroups (PresetTags (tags.toString()), c);
    }
}

TEST (PresetTags, CopiesAreDeepAndTheSharedEmptyInstanceIsEmpty)
{
    PresetTags copy;
    {
        const PresetTags original ("mood:dark|warm;type:pad");
        // The original is gone when the block ends, so a copy that merely pointed to its groups
        // would be read after their release.
        copy = original;
    }
    EXPECT_EQ (copy.toString(), "mood:dark|warm;type:pad");

    copy = PresetTags ("x:y");
    EXPECT_EQ (copy.toString(), "x:y");

    const PresetTags second (copy);
    // Emptying the source of a copy must leave that copy whole.
    copy = PresetTags();
    EXPECT_EQ (second.toString(), "x:y");
    EXPECT_TRUE (copy.isEmpty());

    EXPECT_TRUE (PresetTags::getEmpty().isEmpty());
    EXPECT_EQ (PresetTags::getEmpty().toString(), "");
    EXPECT_EQ (PresetTags::getEmpty().getGroupValues (0), nullptr);
}
