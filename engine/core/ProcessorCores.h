#pragma once

namespace MORVANTA
{

/** The number of processor cores this process may run on: its affinity mask where the system
    has one (a host started under taskset, a container limited to some CPUs), otherwise every
    core of the machine. Sizes the worker pool: a worker per core it can never use only waits. */
int getAvailableProcessorCores() noexcept;

} // namespace MORVANTA
