// Linked into every benchmark program. Many of them make the plug-in, which keeps
// its settings and preset folders in its data folder: unless PLIX_DATA_DIR already
// names one, a run keeps them in a scratch folder of its own, never the user's.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{
    // Plain C++ and POSIX only: this runs before main, when JUCE's statics may not exist yet.
    struct ScratchDataFolder
    {
        ScratchDataFolder()
        {
            if (std::getenv ("PLIX_DATA_DIR") != nullptr)
                return;

            std::error_code error;
            auto pattern = (std::filesystem::temp_directory_path (error) / "plix-bench-data-XXXXXX").string();

            if (! error && ::mkdtemp (pattern.data()) != nullptr)
            {
                path = pattern;
                ::setenv ("PLIX_DATA_DIR", path.c_str(), 1);
            }
        }

        ~ScratchDataFolder()
        {
            std::error_code error;

            if (! path.empty())
                std::filesystem::remove_all (path, error);
        }

        std::string path;
    };

    const ScratchDataFolder scratchDataFolder;
}
