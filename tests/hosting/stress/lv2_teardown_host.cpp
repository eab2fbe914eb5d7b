// The built LV2 freed by a lilv host at chosen moments of the work it does for
// its editor, as Ardour frees it when the user removes the plug-in: the UI was
// embedded and closed, so JUCE's own message thread is dispatching again, and
// the instance is freed on another thread in the middle of
//   - the first-run install of the factory presets ("Start" clicked in the
//     UI with the X server's pointer), after a chosen number of its files;
//   - the rescans of the preset collections that end the install;
//   - a restored state whose host parameter map the editor's pages show.
// Another instance lives all along, so the message thread keeps running after
// each freed one, as in a session. Every round must end cleanly (the sanitizer
// builds turn any fault into a failure) and leave none of the freed instance's
// threads behind. The moments come from a seeded generator.
//
// usage: lv2_teardown_host [rounds] [seed]      (exit 77: no X display)

#include "common/PrepareXDisplay.h"
#include "hosting/lv2ui/EmbeddedUi.h"

#include <lv2/state/state.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

namespace
{
    namespace fs = std::filesystem;
    using namespace lilvhost;

    const char* const kindFolders[] { "Presets", "Timbres", "Arpe", "Reverb", "Delay" };

    enum Scenario { duringInstall, duringRescan, duringMapChange, numScenarios };
    const char* const scenarioNames[] { "install", "rescan", "map change" };

    int fail (const std::string& what)
    {
        std::fprintf (stderr, "lv2_teardown_host: %s\n", what.c_str());
        return 1;
    }

    /** Files and folders in the kind folders, hidden ones included (the installer's temporary files are). */
    struct FolderCount
    {
        int entries = 0, presets = 0, temporaries = 0;
    };

    FolderCount countBelow (const fs::path& userFolder)
    {
        FolderCount count;

        for (const char* kind : kindFolders)
        {
            std::error_code error;

            for (fs::recursive_directory_iterator it (userFolder / kind, error), end; ! error && it != end; it.increment (error))
            {
                ++count.entries;

                if (it->is_regular_file (error))
                    ++(it->path().filename().string().rfind (".", 0) == 0 ? count.temporaries : count.presets);
            }
        }

        return count;
    }

    /** Threads of this process whose name begins so (the system keeps 15 characters). */
    int countThreads (const std::string& prefix)
    {
        int count = 0;
        std::error_code error;

        for (fs::directory_iterator it ("/proc/self/task", error), end; ! error && it != end; it.increment (error))
        {
            std::string name;
            std::getline (std::ifstream (it->path() / "comm"), name);
            count += name.rfind (prefix.substr (0, 15), 0) == 0 ? 1 : 0;
        }

        return count;
    }

    /** Polls until the condition holds, at most about 30 s. */
    bool waitFor (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 30000; ++i)
        {
            if (condition())
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        return condition();
    }

    /** The size of the UI's own window inside the host's, and where (W / 2, y) lies on the screen. */
    bool findUiWindow (EmbeddedUi& ui, int& width, int& height)
    {
        Window root = 0, parentOfParent = 0, *children = nullptr;
        unsigned int numChildren = 0;

        if (XQueryTree (ui.display, ui.parent, &root, &parentOfParent, &children, &numChildren) == 0)
            return false;

        bool found = false;

        if (numChildren > 0)
        {
            XWindowAttributes attributes {};

            if (XGetWindowAttributes (ui.display, children[0], &attributes) != 0 && attributes.map_state == IsViewable)
            {
                width = attributes.width;
                height = attributes.height;
                found = width > 0 && height > 0;
            }
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }

    /** Clicks the first-run box's "Start" until the installer has made something below the user folder. */
    bool startInstall (EmbeddedUi& ui, const fs::path& userFolder)
    {
        int width = 0, height = 0;

        for (int i = 0; i < 2000 && ! findUiWindow (ui, width, height); ++i)
        {
            ui.idle();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        if (width <= 0)
            return false;

        // The box (420 x 200) sits centred over the skin, above the 16-pixel status
        // line, its button centred at its foot.
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (ui.display, ui.parent, DefaultRootWindow (ui.display), width / 2,
                               (height - 16) / 2 + 100 - 22, &x, &y, &child);
        const int before = countBelow (userFolder).entries;

        for (int click = 0; click < 40; ++click)
        {
            ui.click (x, y);

            for (int turn = 0; turn < 20; ++turn)
            {
                ui.idle();

                if (countBelow (userFolder).entries > before)
                    return true;

                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        }

        return false;
    }

    void spin (int turns)
    {
        for (int i = 0; i < turns; ++i)
            std::this_thread::yield();
    }

    void ignoreWrite (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}
}

int main (int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 6;
    const unsigned seed = argc > 2 ? (unsigned) std::strtoul (argv[2], nullptr, 10) : 76u;

    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::printf ("lv2_teardown_host: no X display, the plug-in's UI needs one: skipped\n");
        return 77;
    }

    // Before the plug-in's JUCE opens the display (the first instance does).
    prepareXDisplayForWindows();
    const auto dataFolder = fs::path (PLIX_TEST_DATA_DIR) / ("teardown-" + std::to_string (::getpid()));
    fs::remove_all (dataFolder);
    // The shared data: the built skins and factory presets.
    const auto common = dataFolder / "common";
    fs::create_directories (common);
    fs::copy (PLIX_SKINS_DIR, common / "Skins");
    fs::copy (PLIX_FACTORY_ARCHIVE, common / fs::path (PLIX_FACTORY_ARCHIVE).filename());
    const auto userFolder = dataFolder / "user" / "Qir Group" / "Plix-562";

    int status = 0;
    {
        Host host (dataFolder.c_str());

        if (host.plugin == nullptr)
            return fail ("plug-in not found");

        // Lives through every round: the plug-in's message thread keeps running.
        Instance keeper (host, 48000.0);

        if (! keeper.valid())
            return fail ("instantiation failed");

        keeper.runBlock();
        std::mt19937 random (seed);
        int done[numScenarios] {}, freedMidInstall = 0, freedAfterInstall = 0;

        for (int round = 0; round < rounds && status == 0; ++round)
        {
            const auto scenario = (Scenario) (round % numScenarios);

            // Empty preset folders: the editor offers the factory presets again.
            for (const char* kind : kindFolders)
                fs::remove_all (userFolder / kind);

            const int installerThreads = countThreads ("InstallFactoryPresetsThread");
            const int engineThreads = countThreads ("Plix Thread No.");
            auto instance = std::make_unique<Instance> (host, 48000.0);

            if (! instance->valid())
                return fail ("instantiation failed in round " + std::to_string (round));

            instance->runBlock();
            LilvState* state = scenario == duringMapChange
                ? lilv_state_new_from_instance (host.plugin, instance->get(), &host.urids.mapFeature, nullptr, nullptr,
                                                nullptr, nullptr, noPortValue, nullptr, 0, host.features)
                : nullptr;

            {
                EmbeddedUi ui (host, *instance, ignoreWrite, nullptr);

                if (! ui.valid())
                    return fail ("the UI could not be made");

                if (scenario != duringMapChange && ! startInstall (ui, userFolder))
                    return fail ("\"Start\" started no install in round " + std::to_string (round));
            }

            // The UI is closed, the persistent editor lives on; now the moment.
            if (scenario == duringInstall)
            {
                const int target = countBelow (userFolder).entries + std::uniform_int_distribution<int> (0, 60) (random);
                waitFor ([&] { const auto c = countBelow (userFolder); return c.entries >= target || c.presets > 0; });
            }
            else if (scenario == duringRescan)
            {
                if (! waitFor ([&] { return countBelow (userFolder).presets > 0; }))
                    return fail ("the install put no preset in place in round " + std::to_string (round));

                spin (std::uniform_int_distribution<int> (0, 3000) (random));
            }
            else
            {
                lilv_state_restore (state, instance->get(), nullptr, nullptr, 0, host.features);
                spin (std::uniform_int_distribution<int> (0, 3000) (random));
            }

            const auto atFree = countBelow (userFolder);
            freedMidInstall += scenario != duringMapChange && atFree.presets == 0 ? 1 : 0;
            freedAfterInstall += scenario != duringMapChange && atFree.presets > 0 ? 1 : 0;

            // Freed on a host thread of its own, as Ardour's GUI thread frees it
            // while the plug-in's message thread dispatches.
            std::thread ([&instance] { instance.reset(); }).join();

            if (state != nullptr)
                lilv_state_free (state);

            if (countThreads ("InstallFactoryPresetsThread") != installerThreads
                 || countThreads ("Plix Thread No.") != engineThreads)
                status = fail ("a thread of the freed instance still runs after round " + std::to_string (round));

            ++done[scenario];
        }

        std::printf ("lv2_teardown_host: %d rounds (seed %u): freed during an install %d (%d before any preset was in place, "
                     "%d during its rescans), during a map change %d\n",
                     done[duringInstall] + done[duringRescan] + done[duringMapChange], seed,
                     done[duringInstall] + done[duringRescan], freedMidInstall, freedAfterInstall, done[duringMapChange]);
    }

    fs::remove_all (dataFolder);
    return status;
}
