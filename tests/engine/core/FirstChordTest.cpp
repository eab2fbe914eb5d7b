#include <gtest/gtest.h>

#include <sys/resource.h>

#include "tests/common/AllocationCounter.h"
#include "tests/engine/core/ShippedPatch.h"

using MORVANTA::MorvantaCore;

// The first big chord after a preset change touches no memory for the first time: every
// page of the voices, the layers and the effects' long lines was touched when the engine was
// prepared, also on an instance that has never played.
namespace
{
    long minorFaultsOfThisThread()
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    }
}

TEST (FirstChord, SixtyFourVoicesAfterAPresetChangeNeitherAllocateNorPageFault)
{
    for (const double rate : { 48000.0, 192000.0 })
    {
        MorvantaCore core (1);
        core.prepare (256, rate);
        plixtest::applyFullLoadPatch (core);
        for (int fx : { 215, 227, 242 })
            core.setGlobalParameter (fx, 1.0f);

        // A chord has run every piece of code, and the effects have filled their lines, as in
        // a session that has played a while; the new chord's layers have never played.
        plixtest::CoreOutputs outputs (256);
        plixtest::holdChord (core, 0, 32);
        for (int block = 0; block < DelayEffect::lineSize / 256 + 50; ++block)
            core.renderSingleThreaded (outputs.pointers, 256);
        core.resetAll();                              // what a global preset does

        plixtest::holdChord (core, 2, 32);
        plixtest::holdChord (core, 3, 32);

        const long faultsBefore = minorFaultsOfThisThread();
        const plixtest::ScopedAllocationCounter allocations;
        core.renderSingleThreaded (outputs.pointers, 256);
        const long faults = minorFaultsOfThisThread() - faultsBefore;

        EXPECT_EQ (allocations.count(), 0u) << rate;
        EXPECT_LE (faults, 8) << rate;
    }
}

TEST (FirstChord, AFreshInstancesFirstSecondsWithItsEffectsFillingTakeNoPageFault)
{
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer maps its shadow of the lines as they first fill";
   #endif
    MorvantaCore core (1);
    core.prepare (256, 48000.0);
    plixtest::applyFullLoadPatch (core);
    for (int fx : { 215, 227, 242 })
        core.setGlobalParameter (fx, 1.0f);

    // A few blocks run the code for the first time (its pages map in too); then every line
    // goes round once. Lines mapped as they fill would take thousands of faults here.
    plixtest::CoreOutputs outputs (256);
    plixtest::holdChord (core, 0, 32);
    for (int block = 0; block < 8; ++block)
        core.renderSingleThreaded (outputs.pointers, 256);
    const long faultsBefore = minorFaultsOfThisThread();
    for (int block = 0; block < DelayEffect::lineSize / 256 + 50; ++block)
        core.renderSingleThreaded (outputs.pointers, 256);
    EXPECT_LE (minorFaultsOfThisThread() - faultsBefore, 32);
}
