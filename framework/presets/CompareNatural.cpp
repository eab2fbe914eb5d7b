#include "framework/presets/CompareNatural.h"

namespace
{
    bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

    // Punctuation and spaces, then digits, then letters.
    int classOf (juce::juce_wchar c) noexcept
    {
        if (isDigit (c))
            return 1;

        return juce::CharacterFunctions::isLetterOrDigit (c) ? 2 : 0;
    }

    juce::juce_wchar fold (juce::juce_wchar c) noexcept { return juce::CharacterFunctions::toUpperCase (c); }

    int sign (juce::int64 value) noexcept { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

    // One digit run: its zeros skipped in front and the significant digits after them.
    struct Number
    {
        int leadingZeros = 0;
        juce::String::CharPointerType digits { nullptr };
        int numDigits = 0;
    };

    Number readNumber (juce::String::CharPointerType& p)
    {
        Number number;

        while (*p == '0')
        {
            ++number.leadingZeros;
            ++p;
        }

        number.digits = p;

        while (isDigit (*p))
        {
            ++number.numDigits;
            ++p;
        }

        return number;
    }

    int compareNumbers (const Number& a, const Number& b)
    {
        // A run of zeros alone: fewer zeros is the greater.
        if (a.numDigits == 0 && b.numDigits == 0)
            return sign ((juce::int64) b.leadingZeros - a.leadingZeros);

        if (a.numDigits != b.numDigits)
            return a.numDigits > b.numDigits ? 1 : -1;

        auto da = a.digits, db = b.digits;

        for (int i = 0; i < a.numDigits; ++i, ++da, ++db)
            if (*da != *db)
                return sign ((juce::int64) *da - (juce::int64) *db);

        return 0;
    }
}

int compareNatural (const juce::String& a, const juce::String& b)
{
    auto pa = a.getCharPointer();
    auto pb = b.getCharPointer();

    // Step over the common part (letters without regard to case) up to a digit.
    while (! pa.isEmpty() && ! pb.isEmpty() && ! isDigit (*pa) && ! isDigit (*pb) && fold (*pa) == fold (*pb))
    {
        ++pa;
        ++pb;
    }

    if (pa.isEmpty())
        return pb.isEmpty() ? 0 : -1;

    if (pb.isEmpty())
        return 1;

    // Judged on the folded characters only, so that names equal above stay equal here.
    const auto ca = fold (*pa), cb = fold (*pb);
    const int classA = classOf (ca), classB = classOf (cb);

    if (classA != classB)
        return classA < classB ? -1 : 1;

    if (classA != 1)
        return sign ((juce::int64) ca - (juce::int64) cb);

    const auto numberA = readNumber (pa);
    const auto numberB = readNumber (pb);
    return compareNumbers (numberA, numberB);
}

int compareFileOrder (const juce::File& a, const juce::File& b)
{
    // A folder named a.b sorts as a, like a file.
    const auto nameA = a.getFileNameWithoutExtension();
    const auto nameB = b.getFileNameWithoutExtension();

    if (const int natural = compareNatural (nameA, nameB); natural != 0)
        return natural;

    if (const int folded = nameA.compareIgnoreCase (nameB); folded != 0)
        return folded;

    if (const int exact = nameA.compare (nameB); exact != 0)
        return exact;

    return a.getFullPathName().compare (b.getFullPathName());
}
