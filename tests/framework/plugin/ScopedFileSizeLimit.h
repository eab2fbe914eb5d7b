#pragma once

#include <csignal>
#include <sys/resource.h>

namespace plixtest
{
    /** While it lives, no file of this process may grow beyond a few bytes (root
        included), so every write fails after its first bytes, as on a full disk. */
    class ScopedFileSizeLimit
    {
    public:
        explicit ScopedFileSizeLimit (rlim_t maxBytes = 64)
        {
            getrlimit (RLIMIT_FSIZE, &saved);
            oldHandler = std::signal (SIGXFSZ, SIG_IGN);
            struct rlimit small = saved;
            small.rlim_cur = maxBytes;
            setrlimit (RLIMIT_FSIZE, &small);
        }

        ~ScopedFileSizeLimit()
        {
            setrlimit (RLIMIT_FSIZE, &saved);
            std::signal (SIGXFSZ, oldHandler);
        }

    private:
        struct rlimit saved {};
        void (*oldHandler) (int) = nullptr;
    };
}
