#include "framework/presets/CompareNatural.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
    int signOf (int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

    struct OrderCase
    {
        const char* a;
        const char* b;
        int expected;
    };

    // Built on first use, not at static initialisation (before JUCE is set up).
    const std::vector<juce::String>& sampleNames()
    {
        static const std::vector<juce::String> names
        {
            "", " ", "!", "-", "0", "00", "000", "1", "01", "10", "010", "2", "a", "A", "b", "B",
            "Pad", "pad", "Pad ", "Pad 1", "Pad 01", "Pad 1 A", "Pad 1 B", "Pad 2", "Pad 10", "Pad 010",
            "Pad x", "PadX", "x0", "x00", "x010", "x10", "x1y", "bass", "Bass", "BASS", "bass 2",
            juce::String::fromUTF8 ("Äther"), juce::String::fromUTF8 ("äther"), "Zebra", "z", "99999999999999999999", "100000000000000000000", "a.b", "a b", "a-b",
        };

        return names;
    }
}

TEST (CompareNatural, OrderTable)
{
    const OrderCase cases[] =
    {
        { "Pad 2", "Pad 10", -1 },
        { "Pad 010", "Pad 10", 0 },
        { "x0", "x00", 1 },
        { "bass", "Bass", 0 },
        { "Pad 1 A", "Pad 1 B", 0 },         // stops after the first number
        { "", "a", -1 },
        { "", "", 0 },
        { "Pad", "Pad 1", -1 },              // a prefix comes first
        { "Pad 1", "Pad", 1 },
        { "a b", "ab", -1 },                 // a space before a letter
        { "a-b", "a1", -1 },                 // punctuation before a digit
        { "a1", "ab", -1 },                  // a digit before a letter
        { "Bass", "bass 2", -1 },
        { "x0", "x10", -1 },                 // zero is less than any other number
        { "99999999999999999999", "100000000000000000000", -1 }, // beyond any integer type
        { "same", "same", 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (signOf (compareNatural (c.a, c.b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ (signOf (compareNatural (c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}

// A sort may only use it if it is a strict weak ordering: irreflexive, antisymmetric,
// transitive, and "neither is less" is transitive too.
TEST (CompareNatural, IsStrictWeakOrderingOverSampleNames)
{
    const auto less = [] (const juce::String& a, const juce::String& b) { return compareNatural (a, b) < 0; };
    const auto equivalent = [&less] (const juce::String& a, const juce::String& b) { return ! less (a, b) && ! less (b, a); };

    for (const auto& a : sampleNames())
    {
        EXPECT_EQ (compareNatural (a, a), 0) << a;

        for (const auto& b : sampleNames())
        {
            EXPECT_EQ (signOf (compareNatural (a, b)), -signOf (compareNatural (b, a))) << a << " / " << b;

            for (const auto& c : sampleNames())
            {
                if (less (a, b) && less (b, c))
                {
                    EXPECT_TRUE (less (a, c)) << a << " < " << b << " < " << c;
                }

                if (equivalent (a, b) && equivalent (b, c))
                {
                    EXPECT_TRUE (equivalent (a, c)) << a << " ~ " << b << " ~ " << c;
                }
            }
        }
    }
}

TEST (CompareNatural, FileOrderBreaksTiesAndIsTotal)
{
    const juce::File folder ("/presets");

    // Equal in natural order, told apart ignoring case, then exactly.
    EXPECT_LT (compareFileOrder (folder.getChildFile ("Pad 010.mvprst"), folder.getChildFile ("Pad 10.mvprst")), 0);
    EXPECT_LT (compareFileOrder (folder.getChildFile ("BASS.mvprst"), folder.getChildFile ("bass.mvprst")), 0);
    EXPECT_EQ (compareFileOrder (folder.getChildFile ("a.mvprst"), folder.getChildFile ("a.mvprst")), 0);
    EXPECT_NE (compareFileOrder (folder.getChildFile ("a.mvprst"), folder.getChildFile ("a.MVPRST")), 0);

    // The extension does not take part: folder a.b sorts as a.
    EXPECT_LT (compareFileOrder (folder.getChildFile ("a.b"), folder.getChildFile ("a 1")), 0);

    // Sorting many shuffled look-alikes stays in bounds and gives one order whatever the start.
    std::vector<juce::File> files;

    for (const auto& name : sampleNames())
        files.push_back (folder.getChildFile (name + ".mvprst"));

    const auto byFileOrder = [] (const juce::File& a, const juce::File& b) { return compareFileOrder (a, b) < 0; };
    auto reference = files;
    std::sort (reference.begin(), reference.end(), byFileOrder);

    std::mt19937 random (7);

    for (int round = 0; round < 20; ++round)
    {
        std::shuffle (files.begin(), files.end(), random);
        std::sort (files.begin(), files.end(), byFileOrder);
        EXPECT_EQ (files, reference);
    }
}
