#pragma once

// Work that, when the code under test is wrong, would wait forever (opening a
// pipe) or read until memory runs out (a device without end): run in a child
// process with its memory capped, so the fault fails one test instead of
// holding or starving the whole run.

#include <csignal>
#include <cstdio>
#include <chrono>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined (__SANITIZE_ADDRESS__)
 #define PLIX_GUARDED_CHILD_UNDER_ASAN 1
#elif defined (__has_feature)
 #if __has_feature (address_sanitizer)
  #define PLIX_GUARDED_CHILD_UNDER_ASAN 1
 #endif
#endif

namespace plixtest
{
    /** Runs work in a forked child and gives true when it returned true. A child still running
        once the generous allowance is spent is killed and counts as false: the allowance only
        ends a hang, it measures nothing. Outside the address sanitizer (which reserves its
        memory up front) the child may allocate 1 GiB more than it holds when forked. */
    inline bool finishesInChild (const std::function<bool()>& work, int allowanceSeconds = 120)
    {
        std::fflush (nullptr);
        const pid_t child = ::fork();

        if (child < 0)
            return false;

        if (child == 0)
        {
           #if ! PLIX_GUARDED_CHILD_UNDER_ASAN
            long pages = 0;

            if (auto* statm = std::fopen ("/proc/self/statm", "r"))
            {
                if (std::fscanf (statm, "%ld", &pages) != 1)
                    pages = 0;

                std::fclose (statm);
            }

            if (pages > 0)
            {
                const auto held = (rlim_t) pages * (rlim_t) ::sysconf (_SC_PAGESIZE);
                struct rlimit cap { held + ((rlim_t) 1 << 30), held + ((rlim_t) 1 << 30) };
                ::setrlimit (RLIMIT_AS, &cap);
            }
           #endif

            bool passed = false;

            try
            {
                passed = work();
            }
            catch (...)
            {
                std::fprintf (stderr, "the guarded work threw\n");
            }

            std::fflush (nullptr);
            ::_exit (passed ? 0 : 1);
        }

        int status = 0;

        for (int waited = 0; waited < allowanceSeconds * 100; ++waited)
        {
            if (::waitpid (child, &status, WNOHANG) == child)
                return WIFEXITED (status) && WEXITSTATUS (status) == 0;

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        std::fprintf (stderr, "the guarded work did not finish: killed\n");
        ::kill (child, SIGKILL);
        ::waitpid (child, &status, 0);
        return false;
    }
}
