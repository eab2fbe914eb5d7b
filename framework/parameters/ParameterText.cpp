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
}

double ParameterText::readNumber (const juce::String& text) noexcept
{
    // Numbers are plain ASCII, so the UTF-8 bytes can be scanned directly.
    const char* p = text.toRawUTF8();

    while (isSpace (*p))
        ++p;

    bool negative = false;

    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');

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
        // Tell an overflow from an underflow by the exponent's sign.
        const char* e = p;

        while (e < result.ptr && *e != 'e' && *e != 'E')
            ++e;

        const bool tiny = (e < result.ptr && e[1] == '-');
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

    while (isSpace (*p))
        ++p;

    bool negative = false;

    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');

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
