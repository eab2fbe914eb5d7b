/*
 * Checks how the parameter classes convert between float, int, bool, text and normalised forms.
 * Factories and actions are held as std::function values, so a table row can say how a parameter
 * is built and what is done to it, while one loop runs the rows and reads back all five forms
 * through the Parameter base. The other tests cover what a row can't hold: ranges that move under
 * a value, clones compared with their source, and one parameter set from another.
 */
#include "framework/parameters/AnswerParameter.h"
#include "framework/parameters/BoolParameter.h"
#include "framework/parameters/EnumParameter.h"
#include "framework/parameters/FloatParameter.h"
#include "framework/parameters/IntParameter.h"
#include "framework/parameters/LogicParameter.h"
#include "framework/parameters/NoteParameter.h"
#include "framework/parameters/StateParameter.h"
#include "framework/parameters/StringParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace
{
    using Factory = std::function<std::unique_ptr<Parameter>()>;
    using Action = std::function<void (Parameter&)>;

    // These return closures, so nothing is built until the loop calls make(). Captures are by
    // value, but a const char* is copied as a pointer, so names and defaults must outlive the
    // table; string literals do.
    Factory intRange (int lo, int hi, int v = 0) { return [=] { return std::make_unique<IntParameter> (1, "i", lo, hi, v); }; }
    Factory floatRange (float lo, float hi, float v = 0) { return [=] { return std::make_unique<FloatParameter> (1, "f", lo, hi, v); }; }
    Factory enumOf (const char* names, const char* def = "") { return [=] { return std::make_unique<EnumParameter> (1, "e", names, def); }; }
    Factory note (const char* def) { return [=] { return std::make_unique<NoteParameter> (1, "n", def); }; }
    Factory boolean (const char* def = "false") { return [=] { return std::make_unique<BoolParameter> (1, "b", def); }; }
    Factory state (const char* def = "off") { return [=] { return std::make_unique<StateParameter> (1, "s", def); }; }
    Factory logic (const char* def = "0") { return [=] { return std::make_unique<LogicParameter> (1, "l", def); }; }
    Factory answer (const char* def = "no") { return [=] { return std::make_unique<AnswerParameter> (1, "a", def); }; }
    Factory text (const char* v) { return [=] { return std::make_unique<StringParameter> (1, "t", v); }; }

    Action normalised (float x) { return [=] (Parameter& p) { p.setNormalisedValue (x); }; }
    Action asFloat (float x) { return [=] (Parameter& p) { p.setFloatValue (x); }; }
    Action asInt (int x) { return [=] (Parameter& p) { p.setIntValue (x); }; }
    Action asBool (bool x) { return [=] (Parameter& p) { p.setBoolValue (x); }; }
    Action asText (const char* t) { return [=] (Parameter& p) { p.setText (t); }; }
    Action nothing() { return [] (Parameter&) {}; }

    // One row: a parameter, what is done to it, and what it must read back.
    struct Row
    {
        const char* what;
        Factory make;
        Action act;
        // The expected forms are stated one by one because the classes disagree: the string "1"
        // has int value 1 but reads false.
        float floatValue;
        int intValue;
        bool boolValue;
        const char* text;
        // Position in the range, (value - minimum) / (maximum - minimum): -3 in -20..20 is 17 / 40
        // = 0.425. A string has no range and gives its number limited to 0..1, so -42 reads 0.
        float normalised;
    };

    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
}

// An int rounds a normalised value but truncates a float: 0.375 * 4 = 1.5 gives 2, and 2.9 set as
// a float gives 2 as well. Text is read as far as it parses as a number, so " 12abc" gives 12 and
// "x1" gives 0; clamping comes afterwards, so "99999999999" ends at 20. Setting a bool goes to an
// end of the range, not to 1 or 0: true on -3..4 gives 4.
TEST (ParameterConversion, TableOfForms)
{
    // The bool column follows the class. An int is true above its minimum, so 0 is false in 0..4
    // but true in -20..20. A float is true from the midpoint up, so 0 is true in -1..1 and false
    // in -10..30, whose midpoint is 10. An enum looks for the exact name first and then takes the
    // text as a normalised number: 0.9 * 2 = 1.8 rounds to 2, "Fast".
    const Row rows[] = {
        // IntParameter 0..4: nearest step, halves up, clamped
        { "int norm 0.5",    intRange (0, 4), normalised (0.5f),   2, 2, true,  "2", 0.5f },
        { "int norm 0.375",  intRange (0, 4), normalised (0.375f), 2, 2, true,  "2", 0.5f },
        { "int norm 0.1",    intRange (0, 4), normalised (0.1f),   0, 0, false, "0", 0.0f },
        { "int norm -1",     intRange (0, 4, 3), normalised (-1),  0, 0, false, "0", 0.0f },
        { "int norm 7",      intRange (0, 4), normalised (7),      4, 4, true,  "4", 1.0f },
        { "int norm NaN",    intRange (0, 4, 3), normalised (notANumber), 0, 0, false, "0", 0.0f },
        { "int float 2.9",   intRange (0, 4), asFloat (2.9f),      2, 2, true,  "2", 0.5f },
        { "int float -0.5",  intRange (0, 4, 3), asFloat (-0.5f),  0, 0, false, "0", 0.0f },
        { "int float huge",  intRange (0, 4), asFloat (1e30f),     4, 4, true,  "4", 1.0f },
        { "int float NaN",   intRange (-2, 4, 3), asFloat (notANumber),  -2, -2, false, "-2", 0.0f },
        { "int bool true",   intRange (-3, 4), asBool (true),      4, 4, true,  "4", 1.0f },
        { "int bool false",  intRange (-3, 4, 2), asBool (false), -3, -3, false, "-3", 0.0f },
        { "int text 12abc",  intRange (-20, 20), asText (" 12abc"), 12, 12, true, "12", 0.8f },
        { "int text -3",     intRange (-20, 20), asText ("-3"),    -3, -3, true, "-3", 0.425f },
        { "int text none",   intRange (-20, 20, 5), asText ("x1"),  0, 0, true,  "0", 0.5f },
        { "int text big",    intRange (-20, 20), asText ("99999999999"), 20, 20, true, "20", 1.0f },
        { "int wide norm",   intRange (std::numeric_limits<int>::min(), std::numeric_limits<int>::max()), normalised (1.0f),
                             (float) std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), true, "2147483647", 1.0f },

        // FloatParameter: bool is the upper half including the midpoint
        { "float 0.5",       floatRange (0, 1), asFloat (0.5f),    0.5f, 0, true,  "0.5", 0.5f },
        { "float 0.4999",    floatRange (0, 1), asFloat (0.4999f), 0.4999f, 0, false, "0.499900013", 0.4999f },
        { "float norm",      floatRange (-10, 30), normalised (0.25f), 0.0f, 0, false, "0", 0.25f },
        { "float norm >1",   floatRange (-10, 30), normalised (2),  30, 30, true,  "30", 1.0f },
        { "float 1000",      floatRange (0, 2000), asFloat (1000),  1000, 1000, true, "1000", 0.5f },
        { "float -2.7 int",  floatRange (-5, 5), asFloat (-2.7f),  -2.7f, -2, false, "-2.70000005", 0.23f },
        { "float NaN",       floatRange (-5, 5, 1), asFloat (notANumber),  -5, -5, false, "-5", 0.0f },
        { "float +inf",      floatRange (-5, 5), asFloat (inf),     5, 5, true,  "5", 1.0f },
        { "float norm NaN",  floatRange (-5, 5, 1), normalised (notANumber), -5, -5, false, "-5", 0.0f },
        { "float int",       floatRange (0, 10), asInt (12),        10, 10, true, "10", 1.0f },
        { "float bool",      floatRange (2, 10, 5), asBool (false), 2, 2, false, "2", 0.0f },
        { "float text",      floatRange (0, 10), asText ("  2.5e0x"), 2.5f, 2, false, "2.5", 0.25f },
        { "float text junk", floatRange (-1, 1, 0.5f), asText ("abc"), 0, 0, true, "0", 0.5f },
        { "float text inf",  floatRange (-1, 1, 0.5f), asText ("inf"), 0, 0, true, "0", 0.5f },
        { "float text 1e99", floatRange (-1, 1), asText ("1e999"),   1, 1, true, "1", 1.0f },
        { "float small",     floatRange (0, 1), asFloat (1.5e-7f), 1.5e-7f, 0, false, "1.50000005e-07", 1.5e-7f },

        // BoolParameter: keywords are case-sensitive, other text is a normalised number
        { "bool YES",        boolean ("true"), asText ("YES"),   0, 0, false, "false", 0 },
        { "bool 0.7",        boolean (), asText ("0.7"),         1, 1, true,  "true", 1 },
        { "bool on",         boolean (), asText ("on"),          1, 1, true,  "true", 1 },
        { "bool no",         boolean ("yes"), asText ("no"),     0, 0, false, "false", 0 },
        { "bool norm 0.5",   boolean (), normalised (0.5f),      1, 1, true,  "true", 1 },
        { "bool norm 0.49",  boolean ("1"), normalised (0.49f),  0, 0, false, "false", 0 },
        { "bool float -2",   boolean (), asFloat (-2),           1, 1, true,  "true", 1 },
        { "bool int 7",      boolean (), asInt (7),              1, 1, true,  "true", 1 },

        { "state ON",        state(), asText ("ON"),             1, 1, true,  "on", 1 },
        { "state Off",       state ("on"), asText ("Off"),       0, 0, false, "off", 0 },
        { "state yes",       state(), asText ("yes"),            1, 1, true,  "on", 1 },
        { "logic 1",         logic(), asText ("1"),              1, 1, true,  "1", 1 },
        { "logic true",      logic(), asText ("true"),           1, 1, true,  "1", 1 },
        { "answer Yes",      answer ("yes"), asText ("Yes"),     0, 0, false, "no", 0 },
        { "answer yes",      answer(), asText ("yes"),           1, 1, true,  "yes", 1 },
        { "answer default",  answer ("on"), nothing(),           1, 1, true,  "yes", 1 },

        // EnumParameter
        { "enum Slow",       enumOf ("Off;Slow;Fast"), asText ("Slow"), 1, 1, true, "Slow", 0.5f },
        { "enum 0.9",        enumOf ("Off;Slow;Fast"), asText ("0.9"),  2, 2, true, "Fast", 1.0f },
        { "enum slow",       enumOf ("Off;Slow;Fast", "Fast"), asText ("slow"), 0, 0, false, "Off", 0.0f },
        { "enum default",    enumOf ("Off;Slow;Fast", "Fast"), nothing(), 2, 2, true, "Fast", 1.0f },
        { "enum empty piece", enumOf ("A;;C"), asInt (1),        1, 1, true,  "", 0.5f },
        { "enum no names",   enumOf (""), asInt (1),             1, 1, true,  "", 1.0f },
        { "enum one name",   enumOf ("Only"), normalised (1),    0, 0, false, "Only", 0.0f },

        // NoteParameter
        { "note 1.0",        note ("C-5"), asText ("1.0"),       127, 127, true, "G-H", 1.0f },
        { "note D#5",        note ("C-0"), asText ("D#5"),       63, 63, true, "D#5", 63.0f / 127.0f },
        { "note bad default", note ("xyz"), nothing(),           0, 0, false, "C-0", 0.0f },
        { "note default",    note ("A-5"), nothing(),            69, 69, true, "A-5", 69.0f / 127.0f },

        // StringParameter: bool is "leading integer is 0"
        { "string 1",        text ("1"), nothing(),              1, 1, false, "1", 1 },
        { "string 0",        text ("0"), nothing(),              0, 0, true,  "0", 0 },
        { "string empty",    text (""), nothing(),               0, 0, true,  "", 0 },
        { "string float",    text (""), asFloat (0.25f),         0.25f, 0, true, "0.25", 0.25f },
        { "string 6 digits", text (""), asFloat (1234567),       1234570, 1, false, "1.23457e+06", 1 },
        { "string int",      text (""), asInt (-42),             -42, -42, false, "-42", 0 },
        { "string bool",     text (""), asBool (true),           0, 0, true,  "true", 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // A new parameter for each row, so no value is left over from another. Some rows pass a
        // start value, such as 3 before normalised (-1), because an ignored call would then read 3
        // and not 0.
        auto p = row.make();
        row.act (*p);
        EXPECT_FLOAT_EQ (p->getFloatValue(), row.floatValue);
        EXPECT_EQ (p->getIntValue(), row.intValue);
        EXPECT_EQ (p->getBoolValue(), row.boolValue);
        // Exact, digits included. A float prints up to nine significant digits, so 0.4999f reads
        // 0.499900013. A string set from a float keeps six, so 1234567 becomes 1.23457e+06 and
        // reads back as 1234570; its int value is 1, since integer parsing stops at the point.
        EXPECT_EQ (p->getText(), juce::String (row.text));
        EXPECT_NEAR (p->getNormalisedValue(), row.normalised, 1.0e-6f);
    }
}

// The range of an enum follows from its names: 0 to their number minus 1, so three names give
// 0..2.
TEST (ParameterConversion, EnumRanges)
{
    EnumParameter threeNames (1, "e", "Off;Slow;Fast", "");
    EXPECT_EQ (threeNames.getMinimum(), 0);
    EXPECT_EQ (threeNames.getMaximum(), 2);

    // With no names the maximum is 1 and not -1, which would lie below the minimum. An index
    // within the range therefore needn't have a name.
    EnumParameter empty (1, "e", "", "");
    EXPECT_EQ (empty.getMaximum(), 1);
    EXPECT_EQ (empty.getNames().size(), 0);

    // Three separators make four pieces. Empty ones are kept, because dropping one would shift the
    // names after it: A has to stay at index 1.
    EnumParameter gaps (1, "e", ";A;;", "");
    EXPECT_EQ (gaps.getNames(), juce::StringArray ({ "", "A", "", "" }));
    EXPECT_EQ (gaps.getMaximum(), 3);

    // Fewer names pull the value back into the new range.
    threeNames.setIntValue (2);
    // The value 2 would point past the last name once the range shrinks to 0..1, so it is clamped
    // to 1 and the enum now reads B.
    threeNames.setNames ("A;B");
    EXPECT_EQ (threeNames.getMaximum(), 1);
    EXPECT_EQ (threeNames.getIntValue(), 1);
}

TEST (ParameterConversion, IntRangeMoves)
{
    IntParameter p (1, "i", 0, 10, 8);
    // Moving an end clamps the stored value at once, without a setter call: 8 becomes 5.
    p.setMaximum (5);
    EXPECT_EQ (p.getIntValue(), 5);
    p.setMinimum (6);  // would pass the maximum: ignored
    EXPECT_EQ (p.getMinimum(), 0);
    // 3 is below the maximum of 5 and is accepted. The value 5 still fits; setting 0 next shows
    // that later calls use the moved minimum.
    p.setMinimum (3);
    p.setIntValue (0);
    EXPECT_EQ (p.getIntValue(), 3);
}

TEST (ParameterConversion, CloneKeepsClassRangeValueAndFlag)
{
    std::vector<std::unique_ptr<Parameter>> sources;
    sources.push_back (std::make_unique<FloatParameter> (1, "f", -2.0f, 2.0f, 1.5f));
    sources.push_back (std::make_unique<IntParameter> (1, "i", -3, 9, 7));
    sources.push_back (std::make_unique<EnumParameter> (1, "e", "A;B;C", "B"));
    sources.push_back (std::make_unique<NoteParameter> (1, "n", "D#5"));
    sources.push_back (std::make_unique<BoolParameter> (1, "b", "true"));
    sources.push_back (std::make_unique<StateParameter> (1, "s", "on"));
    sources.push_back (std::make_unique<LogicParameter> (1, "l", "1"));
    sources.push_back (std::make_unique<AnswerParameter> (1, "a", "yes"));
    sources.push_back (std::make_unique<StringParameter> (1, "t", "hello"));

    for (auto& source : sources)
    {
        SCOPED_TRACE (source->getName());
        source->setAutomatable (true);
        // clone() returns a raw pointer that the caller owns, hence the unique_ptr.
        std::unique_ptr<Parameter> copy (source->clone (77, "copy"));

        EXPECT_EQ (copy->getIndex(), 77);
        EXPECT_EQ (copy->getName(), juce::String ("copy"));
        EXPECT_TRUE (copy->isAutomatable());
        // Dereferenced, typeid gives the dynamic class of a polymorphic object; on the pointers it
        // would compare two static types.
        EXPECT_EQ (typeid (*copy), typeid (*source));
        EXPECT_EQ (copy->getText(), source->getText());

        // Same range: the ends read back alike.
        for (const float x : { 0.0f, 1.0f })
        {
            // A clone with a wrong range shows at the ends: the float -2..2 reads -2 and 2, where
            // a copy left at 0..1 would read 0 and 1.
            source->setNormalisedValue (x);
            copy->setNormalisedValue (x);
            EXPECT_EQ (copy->getText(), source->getText());
        }
    }
}

TEST (ParameterConversion, SetFromParameterUsesTheTargetsRule)
{
    FloatParameter f (1, "f", 0.0f, 10.0f, 7.6f);
    IntParameter i (2, "i", 0, 5, 0);
    BoolParameter b (3, "b", "false");
    StringParameter s (4, "s", "");

    i.setFromParameter (f);  // int value 7, clamped
    EXPECT_EQ (i.getIntValue(), 5);
    b.setFromParameter (f);  // upper half
    EXPECT_TRUE (b.getBoolValue());
    // Takes the source's text, not its float value: setFloatValue on a string keeps six digits and
    // would give 7.6.
    s.setFromParameter (f);
    EXPECT_EQ (s.getText(), juce::String ("7.5999999"));
    // Has to come last, as it overwrites the 7.6 that the other targets read. i has held 5 since
    // the first step, so the clamped value comes back.
    f.setFromParameter (i);
    EXPECT_FLOAT_EQ (f.getFloatValue(), 5.0f);
}
