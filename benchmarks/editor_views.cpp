// One view switch of the synthesizer's editor, as the user clicks a view
// button: the views and buttons are switched, the tick's work runs, and the
// whole editor is repainted with JUCE's software renderer. The skin is the
// test fixture with every element the editor binds and full-size views; a
// switch should repaint well inside one 60 Hz frame (16 ms).
//
// One 25 ms tick of the editor in each view while all eight layers play (a
// block is rendered between ticks, outside the timing, so every meter moves):
// the tick should stay far below 0.5 ms, so that the message thread of a
// host with several instances open keeps up.

#include "editor/MorvantaEditor.h"
#include "editor/ProductSkinFixture.h"   // tests/editor

#include "gui/skin/GFXAnimation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

#include <cstdlib>

namespace
{
    /** The skins list of the GUI page: the fixture alone. */
    class OneSkinPage : public GUISettingsPage
    {
    public:
        juce::Component& getPageComponent() override                { return page; }
        void addListener (Listener*) override                       {}
        void removeListener (Listener*) override                    {}
        juce::StringArray getSkinNames() const override             { return { "Bench" }; }
        juce::String getSelectedDefaultSkin() const override        { return "Bench"; }
        juce::String getSelectedCurrentSkin() const override        { return "Bench"; }
        void selectDefaultSkin (const juce::String&) override       {}
        void selectCurrentSkin (const juce::String&) override       {}

    private:
        juce::Component page;
    };

    struct OpenEditor
    {
        OpenEditor()
        {
            dataFolder.createDirectory();
            ::setenv ("PLIX_DATA_DIR", dataFolder.getFullPathName().toRawUTF8(), 1);
            plugin.reset (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()));
            productskin::installProductSkin (*plugin, "Bench", productskin::productControlsWithFrames());

            MORVANTA::MorvantaEditor::WindowFactories factories;
            factories.guiPage = [] (MORVANTA::MorvantaEditor&) { return std::make_unique<OneSkinPage>(); };
            editor = std::make_unique<MORVANTA::MorvantaEditor> (*plugin, factories);
            editor->initialise();
        }

        ~OpenEditor()
        {
            editor.reset();
            plugin.reset();
            dataFolder.deleteRecursively();
        }

        juce::ScopedJuceInitialiser_GUI juce;
        juce::File dataFolder { juce::File::createTempFile ("plix-bench-data") };
        std::unique_ptr<MORVANTA::Morvanta> plugin;
        std::unique_ptr<MORVANTA::MorvantaEditor> editor;
    };

    void viewSwitchRepaint (benchmark::State& state)
    {
        OpenEditor open;
        auto& editor = *open.editor;

        if (editor.getNumBoundSkinElements() == 0)
            state.SkipWithError ("the fixture skin did not bind");

        juce::Image target (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
        int view = 0;

        for (auto _ : state)
        {
            view = (view + 1) % MORVANTA::MorvantaEditor::numViews;
            editor.handleEditorEvent (nullptr, view);
            juce::Graphics g (target);
            editor.paintEntireComponent (g, true);
            benchmark::ClobberMemory();
        }

        state.counters["pixels"] = (double) editor.getWidth() * editor.getHeight();
    }

    void tickInView (benchmark::State& state)
    {
        OpenEditor open;
        auto& editor = *open.editor;
        auto& plugin = *open.plugin;
        auto& parameters = plugin.getParameterManager();

        if (editor.getNumBoundSkinElements() == 0)
            state.SkipWithError ("the fixture skin did not bind");

        constexpr int blockSize = 128;
        plugin.prepareToPlay (44100.0, blockSize);
        juce::AudioBuffer<float> buffer (MORVANTA::Morvanta::numOutputChannels, blockSize);
        juce::MidiBuffer midi;

        // Every layer on (they all listen on every channel), one chord for all; in the
        // synthesis view layer 1 is arpeggiated, so that its step lights run.
        const int view = (int) state.range (0);

        for (int layer = 0; layer < MORVANTA::Morvanta::numLayers; ++layer)
            parameters.setIntValue (1000 * (layer + 1) + 5, 1);

        if (view == MORVANTA::MorvantaEditor::synthesisView)
            parameters.setIntValue (1000 + 132, 1);

        for (int note = 48; note < 60; note += 3)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);

        plugin.processBlock (buffer, midi);
        editor.handleEditorEvent (nullptr, view);

        // Which meters the ticks moved: all sixteen in the mixer, none elsewhere.
        const auto& skin = editor.getSkinElements();
        std::array<int, 16> lastFrames {};
        std::array<bool, 16> moved {};
        editor.timerTick();

        for (size_t i = 0; i < 16; ++i)
            if (auto* meter = i < 8 ? skin.leftMeters[i] : skin.rightMeters[i - 8])
                lastFrames[i] = meter->getFrame();

        int block = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            midi.clear();

            // The chord is released and struck again now and then: levels fall and rise.
            if (++block % 250 == 0)
                for (int note = 48; note < 60; note += 3)
                    midi.addEvent (block % 500 == 0 ? juce::MidiMessage::noteOn (1, note, 1.0f)
                                                    : juce::MidiMessage::noteOff (1, note), 0);

            plugin.processBlock (buffer, midi);

            for (size_t i = 0; i < 16; ++i)
            {
                auto* meter = i < 8 ? skin.leftMeters[i] : skin.rightMeters[i - 8];
                moved[i] = moved[i] || (meter != nullptr && meter->getFrame() != lastFrames[i]);
                lastFrames[i] = meter != nullptr ? meter->getFrame() : 0;
            }

            state.ResumeTiming();

            editor.timerTick();
        }

        state.counters["metersMoved"] = (double) std::count (moved.begin(), moved.end(), true);
        plugin.releaseResources();
        state.SetLabel (juce::StringArray { "synthesis", "matrix", "mixer" }[view].toStdString());
    }
}

BENCHMARK (viewSwitchRepaint)->Unit (benchmark::kMillisecond);
// A fixed count: each tick needs a rendered block, which is not timed but takes long.
BENCHMARK (tickInView)->DenseRange (0, 2)->Iterations (2000)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
