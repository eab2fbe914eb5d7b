// Cost of one full repaint of the GUI gallery's options window (each of its
// three pages), on one core with JUCE's software renderer.

#include "gallery/GalleryScenes.h"

#include <benchmark/benchmark.h>

namespace
{
    void optionsWindowRepaint (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        Gallery::Scene scene;
        scene.showOptions ((int) state.range (0));
        auto& window = scene.getOptions();

        juce::Image target (juce::Image::ARGB, window.getWidth(), window.getHeight(), true, juce::SoftwareImageType());

        for (auto _ : state)
        {
            juce::Graphics g (target);
            window.paintEntireComponent (g, true);
            benchmark::ClobberMemory();
        }

        state.counters["pixels"] = (double) window.getWidth() * window.getHeight();
    }
}

BENCHMARK (optionsWindowRepaint)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
