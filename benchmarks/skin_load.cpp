#include <benchmark/benchmark.h>

#include "gui/skin/GFXPanel.h"
#include "gui/skin/Skin.h"
#include "tests/common/SkinPackageBuilder.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Opening the editor builds the skin: a package of 300 widgets drawn from
// 200 images of 100 x 100 is opened, verified, parsed and built into a
// widget tree. It should stay far below what a user notices (150 ms).

namespace
{
    constexpr int numImages = 200, numWidgets = 300;

    juce::String benchSkinDocument()
    {
        juce::String controls;

        for (int i = 0; i < numWidgets; ++i)
            controls << "<Panel name=\"w" << i << "\"><gfx resource=\"img" << (i % numImages) << ".png\"/>"
                     << "<pos left=\"" << (i % 20) * 40 << "\" top=\"" << (i / 20) * 40 << "\"/></Panel>\n";

        return plixtest::skinDocument ("<Panel name=\"MainPanel\"><size width=\"800\" height=\"600\"/><controls>"
                                       + controls + "</controls></Panel>");
    }

    struct InstalledSkin
    {
        InstalledSkin()
        {
            plixtest::SkinPackage package;
            package.addText ("skin.xml", benchSkinDocument());

            for (int i = 0; i < numImages; ++i)
            {
                juce::Image image (juce::Image::ARGB, 100, 100, true);
                juce::Graphics g (image);
                g.setGradientFill (juce::ColourGradient (plixtest::frameColour (i), 0, 0, juce::Colours::black, 100, 100, true));
                g.fillEllipse (5.0f, 5.0f, 90.0f, 90.0f);
                package.addImage ("img" + juce::String (i) + ".png", image);
            }

            package.install (host, "Bench");
        }

        juce::ScopedJuceInitialiser_GUI juce;
        plixtest::TestSkinHost host;
    };
}

static void BM_LoadPackageSkin (benchmark::State& state)
{
    InstalledSkin installed;

    for (auto _ : state)
    {
        Skin skin (installed.host, "Bench");
        auto panel = skin.createMainPanel();

        if (panel == nullptr || panel->getNumChildComponents() != numWidgets)
            state.SkipWithError ("the skin did not build");

        benchmark::DoNotOptimize (panel.get());
    }
}
BENCHMARK (BM_LoadPackageSkin)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
