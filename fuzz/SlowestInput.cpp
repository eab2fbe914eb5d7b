// In the libFuzzer builds, stands between libFuzzer and the target: times each input and keeps
// the slowest so far in the file PLIX_FUZZ_SLOWEST names (its time in PLIX_FUZZ_SLOWEST.txt).
// libFuzzer's own -report_slow_units counts whole seconds only.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

extern "C" int plixFuzzOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
    void keep (const char* path, const std::uint8_t* data, std::size_t size, double seconds)
    {
        const std::string file (path), temporary = file + ".tmp";

        if (auto* out = std::fopen (temporary.c_str(), "wb"))
        {
            std::fwrite (data, 1, size, out);
            std::fclose (out);
            std::rename (temporary.c_str(), file.c_str());
        }

        if (auto* out = std::fopen ((file + ".txt").c_str(), "w"))
        {
            std::fprintf (out, "%.6f s, %zu bytes\n", seconds, size);
            std::fclose (out);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const char* const path = std::getenv ("PLIX_FUZZ_SLOWEST");
    static double slowest = -1.0;
    static bool first = true;

    const auto start = std::chrono::steady_clock::now();
    const int result = plixFuzzOneInput (data, size);
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    // The first call (libFuzzer's empty input) makes the plug-in: not the input's cost.
    if (std::exchange (first, false))
        return result;

    if (seconds > slowest)
    {
        slowest = seconds;

        if (path != nullptr)
            keep (path, data, size, seconds);
    }

    return result;
}
