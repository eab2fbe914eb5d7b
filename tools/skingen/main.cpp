// Builds the skin packages from the layout table: run by the build with the
// parameters file and an output folder; writes <out>/Skins/*.qirskin and the
// pictures of every view to <out>/previews.

#include "SkinPackageWriter.h"

#include <iostream>

namespace
{
    struct SkinSize
    {
        // Serves as the skin's name, the package's file name and the start of each preview's name,
        // so it must be unique and valid in a file name. A dot in it would cost the package name
        // its tail, because withFileExtension replaces what follows the last dot.
        const char* name;
        float scale;
    };

    // The compact skin fits a 1366 x 768 screen with the host's window around it;
    // the large one is for 1920 x 1080 and up.
    const SkinSize sizes[] = { { "Plix-562 Compact", 1.0f }, { "Plix-562 Large", 1.4f } };

    // Walks the panel tree depth first and reports each widget bound to an unknown parameter, so
    // one run lists them all. Widgets with an empty param are passed over.
    bool checkBindings (const skingen::Panel& panel, const skingen::ParameterTable& parameters)
    {
        bool ok = true;
        for (const auto& w : panel.widgets)
            if (w.param.isNotEmpty() && ! parameters.exists (w.param))
            {
                std::cerr << "skingen: " << w.name << " names no parameter: " << w.param << "\n";
                ok = false;
            }
        // The recursive call stands before "&& ok": the other way round, an earlier failure would
        // short-circuit it and hide the errors of the nested panels.
        for (const auto& p : panel.panels)
            ok = checkBindings (*p, parameters) && ok;
        return ok;
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // FileOutputStream appends to an existing file, so without the delete a second run would
        // leave the old picture at the front.
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

// Returns 2 for wrong usage, 1 for any failed check or write, and 0 once all is written.
int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: plix_skingen <parameters.xml> <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File parametersFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    const skingen::ParameterTable parameters (parametersFile);
    if (! parameters.isValid())
    {
        std::cerr << "skingen: cannot read " << parametersFile.getFullPathName() << "\n";
        return 1;
    }

    using namespace skingen;
    // 4.5 is the WCAG AA minimum contrast for normal text. Checked before anything is written.
    for (auto background : { Palette::section, Palette::background, Palette::topBar, Palette::titleBar })
        if (Palette::contrast (Palette::label, background) < 4.5)
        {
            std::cerr << "skingen: label colour too faint against " << background.toString() << "\n";
            return 1;
        }

    // The writers below keep references to the layout and the parameters, so both must outlive the
    // loop.
    const auto layout = buildLayout (parameters);
    if (! checkBindings (*layout, parameters))
        return 1;

    const auto skins = out.getChildFile ("Skins");
    const auto previews = out.getChildFile ("previews");
    skins.createDirectory();
    previews.createDirectory();

    // Indexed by composeView's view number, so the order must match.
    const char* viewNames[] = { "synthesis", "matrix", "mixer" };
    for (const auto& size : sizes)
    {
        const SkinPackageWriter writer (*layout, parameters, size.name, size.scale);
        if (! writer.writePackage (skins.getChildFile (size.name).withFileExtension (".qirskin")))
        {
            std::cerr << "skingen: cannot write the package " << size.name << "\n";
            return 1;
        }

        for (int view = 0; view < 3; ++view)
            for (bool keyboard : { true, false })
            {
                auto image = writer.composeView (view, keyboard);
                // Crops from the top left, which removes the rows at the bottom.
                if (! keyboard)
                    image = image.getClippedImage ({ 0, 0, image.getWidth(), writer.getHeightWithoutKeyboard() });
                // For example "Plix-562 Compact - matrix - no keyboard.png".
                const auto name = juce::String (size.name) + " - " + viewNames[view] + (keyboard ? "" : " - no keyboard") + ".png";
                if (! writePng (image, previews.getChildFile (name)))
                    return 1;
            }
    }
    return 0;
}
