/*
 * Counts the CPUs in the calling thread's affinity mask on Linux, falling back to JUCE's count
 * elsewhere or when the query fails.
 */
#include "engine/core/ProcessorCores.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
 #include <sched.h>
#endif

namespace MORVANTA
{

int getAvailableProcessorCores() noexcept
{
   #if JUCE_LINUX
    cpu_set_t set;
    CPU_ZERO (&set);
    if (sched_getaffinity (0, sizeof (set), &set) == 0)
    {
        const int n = CPU_COUNT (&set);
        if (n > 0)
            return n;
    }
   #endif
    return juce::SystemStats::getNumCpus();
}

} // namespace MORVANTA
