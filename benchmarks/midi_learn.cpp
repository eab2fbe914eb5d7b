// Cost of the audio-thread paths of MIDI learn and the modulation matrix:
// a controller message setting its bound parameter (with one listener),
// a source value, and the modulated value the processor asks for.

#include "framework/midi/MidiControl.h"
#include "framework/parameters/FloatParameter.h"
#include "framework/parameters/ParameterManager.h"
#include "framework/parameters/ParameterModulationMatrix.h"

#include <benchmark/benchmark.h>

namespace
{
    struct NullListener : Parameter::Listener
    {
        void parameterValueChanged (Parameter* p) override { benchmark::DoNotOptimize (p); }
    };

    void controllerMessage (benchmark::State& state)
    {
        ParameterManager manager;
        auto* parameter = new FloatParameter (1005, "Cutoff", 0.0f, 1.0f, 0.0f);
        parameter->setAutomatable (true);
        manager.addParameter (parameter);
        NullListener listener;
        parameter->addListener (&listener);

        MidiControl midi (manager);
        midi.assign (74, parameter);
        int value = 0;

        for (auto _ : state)
        {
            midi.handleMidiMessage (juce::MidiMessage::controllerEvent (1, 74, value));
            value = (value + 1) & 127;
        }
    }

    void modulatedValue (benchmark::State& state)
    {
        ParameterModulationMatrix matrix;

        for (int i = 0; i < 16; ++i)
            matrix.insertAssignment ({ i % ParameterModulationMatrix::numSources, 1003 + i, 0.5f }, -1, false);

        float v = 0.0f;

        for (auto _ : state)
        {
            matrix.setSourceValue (ParameterModulationMatrix::modulationSource, v);
            benchmark::DoNotOptimize (matrix.getModulatedValue (1009, 0.25f));
            v = v > 1.0f ? 0.0f : v + 0.001f;
        }
    }
}

BENCHMARK (controllerMessage);
BENCHMARK (modulatedValue);
BENCHMARK_MAIN();
