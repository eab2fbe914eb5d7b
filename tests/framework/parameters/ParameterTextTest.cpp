/*
 * Checks that numbers are printed and read the same way whatever the process locale is. The same
 * set of conversions runs once in the starting locale and once inside a scope that switches C and
 * C++ to a decimal comma, and both results must match. Two tables then fix the details of printing
 * and of lenient parsing, including clamping at the limits of the number types.
 */
#include "framework/parameters/FloatParameter.h"
#include "framework/parameters/ParameterText.h"
#include "framework/parameters/StringParameter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale>

namespace
{
    // With this facet a locale-aware stream would print 1234.5 as "1.234,5": the grouping string
    // "\3" means groups of three digits.
    struct CommaDecimal : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };

    // Switches the C and C++ locales to a comma-decimal one for the scope,
    // as a host in a German or French setting would.
    class ScopedCommaLocale
    {
    public:
        ScopedCommaLocale()
            : previousCpp (std::locale())
        {
            // The returned text is copied at once because later setlocale calls may overwrite it.
            if (const char* current = std::setlocale (LC_ALL, nullptr))
                previousC = current;

            for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8" })
            {
                // Which locales are installed differs between machines, so names are tried until
                // one is accepted; with none, the C locale stays as it was.
                if (std::setlocale (LC_NUMERIC, name) != nullptr)
                {
                    char buffer[16];
                    // Acceptance of the name is not proof enough, so a real print of 0.5 decides
                    // whether the comma is in use.
                    std::snprintf (buffer, sizeof (buffer), "%.1f", 0.5);
                    cLocaleHasComma = std::strcmp (buffer, "0,5") == 0;
                    break;
                }
            }

            // The locale object owns the facet and deletes it, so the plain new does not leak.
            std::locale::global (std::locale (std::locale::classic(), new CommaDecimal));
        }

        ~ScopedCommaLocale()
        {
            // The C++ locale goes first because installing a named one also sets the C locale; the
            // saved C setting must have the last word.
            std::locale::global (previousCpp);
            std::setlocale (LC_ALL, previousC.c_str());
        }

        bool cLocaleHasComma = false;

    private:
        std::locale previousCpp;
        std::string previousC { "C" };
    };

    struct Forms
    {
        juce::String floatText, stringText;
        double read;
        int readInt;
        float parsedFloat;
    };

    Forms takeForms()
    {
        // The range is wide enough that -12.375 and 32.5 are not clamped.
        FloatParameter f (1, "f", -1000.0f, 1000.0f, 0.0f);
        f.setFloatValue (-12.375f);
        StringParameter s (2, "s", "");
        s.setFloatValue (0.0625f);
        FloatParameter parsed (3, "p", -1000.0f, 1000.0f, 0.0f);
        parsed.setText ("3.25e1");
        // The comma must end the number, giving -0.75, and "1.234" must read as 1, not as 1234
        // with a thousands separator.
        return { f.getText(), s.getText(), ParameterText::readNumber (" -7.5e-1,25"),
                 ParameterText::readInteger ("1.234"), parsed.getFloatValue() };
    }
}

TEST (ParameterText, PrintsAndReadsTheSameUnderACommaLocale)
{
    const Forms plain = takeForms();
    EXPECT_EQ (plain.floatText, juce::String ("-12.375"));
    EXPECT_EQ (plain.stringText, juce::String ("0.0625"));
    EXPECT_DOUBLE_EQ (plain.read, -0.75);
    EXPECT_EQ (plain.readInt, 1);
    EXPECT_FLOAT_EQ (plain.parsedFloat, 32.5f);

    Forms underComma;
    bool cLocaleHasComma = false;

    {
        ScopedCommaLocale comma;
        cLocaleHasComma = comma.cLocaleHasComma;
        // The forms are taken inside the scope but compared after it, when the old locales are
        // back.
        underComma = takeForms();
    }

    EXPECT_EQ (underComma.floatText, plain.floatText);
    EXPECT_EQ (underComma.stringText, plain.stringText);
    EXPECT_EQ (underComma.read, plain.read);
    EXPECT_EQ (underComma.readInt, plain.readInt);
    EXPECT_EQ (underComma.parsedFloat, plain.parsedFloat);

    if (! cLocaleHasComma)
        std::printf ("note: no comma-decimal C locale installed; only the C++ global locale was switched\n");
}

TEST (ParameterText, GeneralNotation)
{
    // The second entry is the number of significant digits. An exponent at or above it switches to
    // scientific form: with 9 digits, 123456789 (exponent 8) stays plain and 1234567890 (exponent
    // 9) does not.
    const std::tuple<double, int, const char*> cases[] = {
        { 0.5, 9, "0.5" }, { 1000.0, 9, "1000" }, { 0.25, 6, "0.25" }, { 1234567.0, 6, "1.23457e+06" },
        { 1.0e-5, 9, "1e-05" }, { 0.0, 9, "0" }, { -3.0, 6, "-3" }, { 123456789.0, 9, "123456789" },
        { 1234567890.0, 9, "1.23456789e+09" },
    };

    for (const auto& [value, digits, text] : cases)
        EXPECT_EQ (ParameterText::printNumber (value, digits), juce::String (text)) << value;
}

TEST (ParameterText, Reading)
{
    // Reading takes the longest valid start and ignores the rest: "1e" gives 1 because the
    // exponent has no digits, and "0x10" stops at the x. Text without a leading number gives 0.
    const std::pair<const char*, double> numbers[] = {
        { "0.5", 0.5 }, { "  +2", 2.0 }, { "-.5x", -0.5 }, { "1e3", 1000.0 }, { "1e", 1.0 }, { "1.5.3", 1.5 },
        { "", 0.0 }, { "abc", 0.0 }, { "nan", 0.0 }, { "inf", 0.0 }, { "0x10", 0.0 }, { ".", 0.0 }, { "-", 0.0 },
        { "0,5", 0.0 }, { "1e-999", 0.0 },
    };

    for (const auto& [text, value] : numbers)
        EXPECT_DOUBLE_EQ (ParameterText::readNumber (text), value) << text;

    // Overflow ends at the largest finite double, so no infinity reaches a caller.
    EXPECT_EQ (ParameterText::readNumber ("1e999"), std::numeric_limits<double>::max());
    EXPECT_EQ (ParameterText::readNumber ("-1e999"), -std::numeric_limits<double>::max());
    // The limits also hold without an exponent: 1 followed by 400 zeros is too large for a double,
    // and 1 after 400 decimal zeros is too small.
    EXPECT_EQ (ParameterText::readNumber ("1" + juce::String::repeatedString ("0", 400)), std::numeric_limits<double>::max());
    EXPECT_EQ (ParameterText::readNumber ("0." + juce::String::repeatedString ("0", 400) + "1"), 0.0);

    // Values beyond int are clamped, and "4.9" is cut at the point, not rounded. The exact minimum
    // has no positive counterpart in int, so it needs its own entry.
    const std::pair<const char*, int> integers[] = {
        { "12", 12 }, { " -3x", -3 }, { "+7", 7 }, { "4.9", 4 }, { "", 0 }, { "x5", 0 },
        { "99999999999", std::numeric_limits<int>::max() }, { "-99999999999", std::numeric_limits<int>::min() },
        { "-2147483648", std::numeric_limits<int>::min() },
    };

    for (const auto& [text, value] : integers)
        EXPECT_EQ (ParameterText::readInteger (text), value) << text;
}
