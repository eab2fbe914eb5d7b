/*
 * Measures opening a long list column and jumping about in it, painting included, because each
 * pass draws a snapshot into an image at once. Both benchmarks build a Scene, which starts JUCE
 * and a browser with its root column, and open a second column of 5,000 rows beside it. The
 * opening benchmark closes that column again outside the timing; the scrolling one keeps it open
 * throughout.
 */
#include <benchmark/benchmark.h>

#include "gui/ColumnBrowser.h"
#include "gui/DefaultLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A column of 5,000 rows must open and scroll at once: the list builds a row
// component only for the rows in view, so neither costs more than a screenful.
// Opening should stay well under 20 ms.

namespace
{
    constexpr int numRows = 5000;

    class BigColumn : public ColumnBrowser::ListColumn
    {
    public:
        BigColumn (ColumnBrowser* owner, bool isRoot) : ListColumn (owner), root (isRoot) {}

        // Only the long column lies within another, and only within the root. The cast result is
        // used unchecked, so every column compared must be a BigColumn.
        bool isWithin (const Column* other) const override { return ! root && dynamic_cast<const BigColumn*> (other)->root; }
        bool isChildOf (const Column* other) const override { return isWithin (other); }
        int getNumItems() override { return root ? 3 : numRows; }
        juce::String getItemText (int row) override { return "Preset " + juce::String (row); }
        // All three root rows are containers; in the long column rows 0, 9, 18 and so on are.
        bool isItemContainer (int row) override { return root || row % 9 == 0; }

        const bool root;
    };

    class Browser : public ColumnBrowser
    {
    public:
        Column* createRootColumn() override { return new BigColumn (this, true); }
    };

    struct Scene
    {
        Scene()
        {
            browser.setLookAndFeel (&lookAndFeel);
            browser.setSize (800, 400);
            browser.refresh();
        }

        ~Scene() { browser.setLookAndFeel (nullptr); }

        // Members are destroyed in reverse order, so JUCE starts before the browser exists and
        // shuts down after it is gone.
        juce::ScopedJuceInitialiser_GUI juce;
        DefaultLookAndFeel lookAndFeel;
        Browser browser;
    };
}

static void BM_OpenColumnOf5000Rows (benchmark::State& state)
{
    Scene scene;

    for (auto _ : state)
    {
        scene.browser.openColumnsFrom (new BigColumn (&scene.browser, false));
        auto image = scene.browser.createComponentSnapshot (scene.browser.getLocalBounds());
        benchmark::DoNotOptimize (image);

        // Closing stays untimed, and each pass starts again from the root alone. Running the
        // message loop here keeps closed columns from piling up over the iterations.
        state.PauseTiming();
        scene.browser.openColumnsFrom (scene.browser.getColumn (0));   // closes it again
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);   // closed columns go on the next message
        state.ResumeTiming();
    }
}
BENCHMARK (BM_OpenColumnOf5000Rows)->Unit (benchmark::kMillisecond);

static void BM_ScrollAndRepaintColumnOf5000Rows (benchmark::State& state)
{
    Scene scene;
    scene.browser.openColumnsFrom (new BigColumn (&scene.browser, false));
    auto& list = dynamic_cast<ColumnBrowser::ListColumn*> (scene.browser.getColumn (1))->getListBox();
    // The fixed seed repeats the same sequence of rows, 0 to 4999, on every run.
    juce::Random random (1);

    for (auto _ : state)
    {
        list.scrollToEnsureRowIsOnscreen (random.nextInt (numRows));
        auto image = list.createComponentSnapshot (list.getLocalBounds());
        benchmark::DoNotOptimize (image);
    }
}
BENCHMARK (BM_ScrollAndRepaintColumnOf5000Rows)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
