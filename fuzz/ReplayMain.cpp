// Stands in for libFuzzer where the targets are built with the project's own compiler: feeds
// every file of the given files and folders (recursively, in name order) to the target once.
// A crash, a sanitizer's report or a hang (CTest's time-out) fails the replay; the time and
// memory each input took are only printed, never judged: its time, and the process's peak
// resident set during it above what it held before (scripts/fuzz.sh quotes them).
//
//   plix_fuzz_<target> FILE_OR_FOLDER...

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
    long statusKilobytes (const std::string& field)
    {
        std::ifstream status ("/proc/self/status");

        for (std::string line; std::getline (status, line);)
            if (line.compare (0, field.size() + 1, field + ":") == 0)
                return std::stol (line.substr (field.size() + 1));

        return 0;
    }

    /** Starts the kernel's peak count afresh, with freed heap given back first; the baseline. */
    long resetPeak()
    {
        ::malloc_trim (0);
        const int fd = ::open ("/proc/self/clear_refs", O_WRONLY);

        if (fd >= 0)
        {
            if (::write (fd, "5", 1) != 1)
                std::cerr << "the peak resident set could not be reset" << std::endl;
            ::close (fd);
        }

        return statusKilobytes ("VmRSS");
    }
}

int main (int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> inputs;

    for (int i = 1; i < argc; ++i)
    {
        const fs::path path (argv[i]);
        std::error_code error;

        if (fs::is_directory (path, error))
        {
            for (const auto& entry : fs::recursive_directory_iterator (path, error))
                if (entry.is_regular_file())
                    inputs.push_back (entry.path());
        }
        else if (fs::is_regular_file (path, error))
        {
            inputs.push_back (path);
        }
        else if (argv[i][0] != '-')   // libFuzzer's options are ignored, so the same command lines replay
        {
            std::cerr << "no such file or folder: " << path << std::endl;
            return 2;
        }
    }

    std::sort (inputs.begin(), inputs.end());

    // Untimed: the first call makes the plug-in and JUCE's singletons, which no input should be charged.
    LLVMFuzzerTestOneInput (nullptr, 0);

    double slowest = 0.0;
    long slowestKilobytes = 0, mostKilobytes = 0;
    fs::path slowestInput, largestInput;

    for (const auto& path : inputs)
    {
        std::ifstream in (path, std::ios::binary);
        const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        std::cout << "input " << path.string() << " (" << bytes.size() << " bytes)" << std::flush;

        const long baseline = resetPeak();
        const auto start = std::chrono::steady_clock::now();
        LLVMFuzzerTestOneInput (reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size());
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        const long kilobytes = statusKilobytes ("VmHWM") - baseline;
        std::cout << ": " << seconds << " s, peak +" << kilobytes / 1024.0 << " MB" << std::endl;

        if (seconds >= slowest)
        {
            slowest = seconds;
            slowestKilobytes = kilobytes;
            slowestInput = path;
        }

        if (kilobytes >= mostKilobytes)
        {
            mostKilobytes = kilobytes;
            largestInput = path;
        }
    }

    std::cout << inputs.size() << " inputs replayed; slowest " << slowest << " s, peak +" << slowestKilobytes / 1024.0
              << " MB: " << slowestInput.string() << "; largest peak +" << mostKilobytes / 1024.0 << " MB: "
              << largestInput.string() << std::endl;
    return inputs.empty() ? 1 : 0;
}
