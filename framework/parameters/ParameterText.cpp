#include "framework/parameters/ParameterText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace
{
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    bool isSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    /** Skips leading white space and an optional sign; true for a minus. */
    bool skipSpaceAndSign (const char*& p) noexcept
    {
        while (isSpace (*p))
            ++p;

        if (*p == '+' || *p == '-')
            return *p++ == '-';

        return false;
    }
}

double ParameterText::readNumber (const juce::String& text) noexcept
{
    // Numbers are plain ASCII, so the UTF-8 bytes can be scanned directly.
    const char* p = text.toRawUTF8();
    const bool negative = skipSpaceAndSign (p);

    // Only a digit or a point followed by a digit starts a number: no "inf",
    // "nan" or hexadecimal forms sneak in.
    if (! (isDigit (p[0]) || (p[0] == '.' && isDigit (p[1]))))
        return 0.0;

    const char* end = p;

    while (*end != 0)
        ++end;

    double value = 0.0;
    const auto result = std::from_chars (p, end, value, std::chars_format::general);

    if (result.ec == std::errc::result_out_of_range)
    {
        // An underflow has a negative exponent, or no exponent and no
        // non-zero digit before the point; everything else overflowed.
        const char* e = p;
        bool wholePartIsZero = true;

        for (; e < result.ptr && *e != '.' && *e != 'e' && *e != 'E'; ++e)
            wholePartIsZero = wholePartIsZero && *e == '0';

        while (e < result.ptr && *e != 'e' && *e != 'E')
            ++e;

        const bool hasExponent = e < result.ptr;
        const bool tiny = hasExponent ? e[1] == '-' : wholePartIsZero;
        value = tiny ? 0.0 : std::numeric_limits<double>::max();
    }
    else if (result.ec != std::errc())
    {
        return 0.0;
    }

    return negative ? -value : value;
}

float ParameterText::readFloat (const juce::String& text) noexcept
{
    const double limit = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-limit, limit, readNumber (text));
}

int ParameterText::readInteger (const juce::String& text) noexcept
{
    const char* p = text.toRawUTF8();
    const bool negative = skipSpaceAndSign (p);

    long long value = 0;
    const long long limit = negative ? -(long long) std::numeric_limits<int>::min()
                                     : (long long) std::numeric_limits<int>::max();

    while (isDigit (*p))
    {
        value = value * 10 + (*p++ - '0');

        if (value >= limit)
        {
            value = limit;

            while (isDigit (*p))
                ++p;
        }
    }

    return (int) (negative ? -value : value);
}

juce::String ParameterText::printNumber (double value, int significantDigits)
{
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value,
                                       std::chars_format::general, significantDigits);

    if (result.ec != std::errc())
        return "0";

    return juce::String (buffer, (size_t) (result.ptr - buffer));
}
