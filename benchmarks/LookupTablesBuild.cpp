#include <benchmark/benchmark.h>

#include "engine/dsp/OscillatorStep.h"
#include "engine/dsp/LookupTables.h"

// Start-up cost of the shared tables: the first engine of a process computes them (the step
// table is compiled in; its builder is timed on its own), later engines copy them, and a
// prepare at a new rate brings the rate tables.

static void BM_OscillatorStepGenerate (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (OscillatorStep::generate());
}
BENCHMARK (BM_OscillatorStepGenerate)->Unit (benchmark::kMillisecond);

// What the first engine of the process pays.
static void BM_LookupTablesCompute (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto tables = LookupTables::compute();
        benchmark::DoNotOptimize (tables.noteFrequency.data());
    }
}
BENCHMARK (BM_LookupTablesCompute)->Unit (benchmark::kMillisecond);

// A private copy (engines share one object per process and rate instead; tests make copies).
static void BM_LookupTablesConstruct (benchmark::State& state)
{
    LookupTables first;
    for (auto _ : state)
    {
        LookupTables tables;
        benchmark::DoNotOptimize (tables.noteFrequency.data());
    }
}
BENCHMARK (BM_LookupTablesConstruct)->Unit (benchmark::kMillisecond);

static void BM_LookupTablesPrepare (benchmark::State& state)
{
    LookupTables tables;
    const double rates[] = { 48000.0, 96000.0, 22050.0 };
    const double rate = rates[state.range (0)];
    for (auto _ : state)
    {
        tables.prepare (rate);
        tables.prepare (44100.0);
        benchmark::DoNotOptimize (tables.coarseDecay.data());
    }
    state.SetLabel ("prepare(rate) + prepare(44100)");
}
BENCHMARK (BM_LookupTablesPrepare)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
