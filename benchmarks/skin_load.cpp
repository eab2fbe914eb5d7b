#include <benchmark/benchmark.h>

#include "gui/skin/GFXPanel.h"
#include "gui/skin/Skin.h"
#include "tests/common/LyingImages.h"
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

// 5,000 widgets: each on a small picture of its own (argument 0), or all on one
// knob strip of 128 x 1,280 pixels (argument 1). Sharing one picture must cost
// no more than the same number of widgets on pictures of their own: the picture
// is decoded once and every widget holds the same pixels.
namespace
{
    constexpr int manyWidgets = 5000;

    juce::Image knobStrip()
    {
        constexpr int side = 128, frames = 10;
        juce::Image image (juce::Image::ARGB, side, side * frames, true);
        juce::Graphics g (image);
        juce::Random random (5000);

        for (int f = 0; f < frames; ++f)
        {
            g.setGradientFill (juce::ColourGradient (plixtest::frameColour (f), 0.0f, (float) (f * side),
                                                     juce::Colours::black, (float) side, (float) ((f + 1) * side), true));
            g.fillEllipse (4.0f, (float) (f * side + 4), side - 8.0f, side - 8.0f);
        }

        // A little grain, so the strip does not compress like a flat fill.
        for (int i = 0; i < 6000; ++i)
            image.setPixelAt (random.nextInt (side), random.nextInt (side * frames), juce::Colour (random.nextInt()).withAlpha ((juce::uint8) 255));

        return image;
    }

    struct ManyWidgetSkin
    {
        explicit ManyWidgetSkin (bool sharePicture)
        {
            plixtest::SkinPackage package;
            juce::MemoryOutputStream controls;   // appending to a String would copy it each time

            for (int i = 0; i < manyWidgets; ++i)
            {
                const auto resource = sharePicture ? juce::String ("knob.png") : "own" + juce::String (i) + ".png";
                controls << "<Panel name=\"w" << i << "\"><gfx resource=\"" << resource << "\" framesNum=\"10\"/>"
                         << "<pos left=\"" << (i % 100) * 12 << "\" top=\"" << (i / 100) * 12 << "\"/></Panel>\n";

                if (! sharePicture)
                {
                    juce::Image own (juce::Image::ARGB, 16, 160, true);
                    juce::Graphics (own).fillAll (plixtest::frameColour (i));
                    package.addImage (resource, own);
                }
            }

            if (sharePicture)
                package.addImage ("knob.png", knobStrip());

            package.addText ("skin.xml", plixtest::skinDocument ("<Panel name=\"MainPanel\"><size width=\"1200\" height=\"600\"/><controls>"
                                                                 + controls.toString() + "</controls></Panel>"));
            package.install (host, "Many");
        }

        juce::ScopedJuceInitialiser_GUI juce;
        plixtest::TestSkinHost host;
    };
}

static void BM_LoadManyWidgetSkin (benchmark::State& state)
{
    ManyWidgetSkin installed (state.range (0) != 0);

    for (auto _ : state)
    {
        Skin skin (installed.host, "Many");
        auto panel = skin.createMainPanel();

        if (panel == nullptr || panel->getNumChildComponents() != manyWidgets)
            state.SkipWithError ("the skin did not build");

        benchmark::DoNotOptimize (panel.get());
    }
}
BENCHMARK (BM_LoadManyWidgetSkin)->Arg (0)->Arg (1)->ArgName ("sharedPicture")->Unit (benchmark::kMillisecond)->Iterations (3);

// A downloaded package whose images are too large for a skin: small JPEGs whose headers
// claim 16,384 x 1,024 (argument 0), or real PNGs of 16,384 x 1,024 (argument 1), one
// widget on each. They are refused from their headers and charged to the load's pixel
// ceiling, so the skin applies in a moment, every widget drawing its plain look.
namespace
{
    struct TooLargeImageSkin
    {
        TooLargeImageSkin (bool realPngs, int numImages)
        {
            plixtest::SkinPackage package;
            package.compressionLevel = 0;
            juce::MemoryOutputStream controls;

            const auto image = realPngs ? plixtest::toPng (juce::Image (juce::Image::ARGB, 16384, 1024, true))
                                        : plixtest::withClaimedSize (plixtest::smallJpeg (16, 16, 562), 16384, 1024);

            for (int i = 0; i < numImages; ++i)
            {
                const auto name = "big" + juce::String (i) + (realPngs ? ".png" : ".jpg");
                package.add (name, image);
                controls << "<Panel name=\"w" << i << "\"><gfx resource=\"" << name << "\"/>"
                         << "<pos left=\"" << (i % 40) * 20 << "\" top=\"" << (i / 40) * 20 << "\"/></Panel>\n";
            }

            package.addText ("skin.xml", plixtest::skinDocument ("<Panel name=\"MainPanel\"><size width=\"800\" height=\"600\"/><controls>"
                                                                 + controls.toString() + "</controls></Panel>"));
            package.install (host, "TooLarge");
            packageBytes = host.getSkinPackageFile ("TooLarge").getSize();
        }

        juce::ScopedJuceInitialiser_GUI juce;
        plixtest::TestSkinHost host;
        juce::int64 packageBytes = 0;
    };
}

static void BM_LoadTooLargeImageSkin (benchmark::State& state)
{
    const int numImages = (int) state.range (1);
    TooLargeImageSkin installed (state.range (0) != 0, numImages);
    state.counters["packageKB"] = (double) installed.packageBytes / 1000.0;

    for (auto _ : state)
    {
        Skin skin (installed.host, "TooLarge");
        auto panel = skin.createMainPanel();

        if (panel == nullptr || panel->getNumChildComponents() != numImages)
            state.SkipWithError ("the skin did not build");

        benchmark::DoNotOptimize (panel.get());
    }
}
BENCHMARK (BM_LoadTooLargeImageSkin)->Args ({ 0, 1000 })->Args ({ 1, 200 })->ArgNames ({ "realPngs", "images" })
    ->Unit (benchmark::kMillisecond)->Iterations (3);

BENCHMARK_MAIN();
