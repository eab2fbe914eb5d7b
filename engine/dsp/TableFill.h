#pragma once

#include <cmath>
#include <vector>

/** How the lookup tables are filled: entry i is (float) (valueAt (i) + added). */
namespace TableFill
{
    constexpr double offset = 1.0e-20;

    template <typename Function>
    void fill (std::vector<float>& table, int size, double added, Function&& valueAt)
    {
        table.resize ((size_t) size);
        for (int i = 0; i < size; ++i)
            table[(size_t) i] = (float) (valueAt (i) + added);
    }

    // exp(x ln b) in place of pow(b, x): the tables need float precision, and pow costs three times as much.
    constexpr double ln10 = 2.302585092994045684017991454684;
    inline double powerOfTen (double x) { return std::exp (x * ln10); }
}
