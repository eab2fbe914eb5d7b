// One view switch of the synthesizer's editor, as the user clicks a view
// button: the views and buttons are switched, the tick's work runs, and the
// whole editor is repainted with JUCE's software renderer. The skin is the
// test fixture with every element the editor binds and full-size views; a
// switch should repaint well inside one 60 Hz frame (16 ms).

#include "editor/MorvantaEditor.h"
#include "editor/ProductSkinFixture.h"   // tests/editor

#include <benchmark/benchmark.h>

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
            productskin::installProductSkin (*plugin, "Bench", productskin::productControls());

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
}

BENCHMARK (viewSwitchRepaint)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
