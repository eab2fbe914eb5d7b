// Renders the GUI toolkit's windows and dialogs over a mock editor page to PNG
// files, for people to look at: plix_gui_gallery <output folder>.

#include "gallery/GalleryScenes.h"

#include "common/PrepareXDisplay.h"
#include "common/StrictXErrors.h"

#include <iostream>

namespace
{
    // Returns false, with a message on stderr, when the file can't be opened or the encoder fails,
    // so the caller can note it and carry on with the other images.
    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // An existing file has to go first: FileOutputStream starts at the end of one, so a second
        // run would append the new PNG behind the old.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return false;
        }

        std::cout << file.getFullPathName() << "\n";
        return true;
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: plix_gui_gallery <output folder>\n";
        return 2;
    }

    prepareXDisplayForWindows();
    strictxerrors::install();
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory; an absolute path replaces it.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    bool ok = true;

    {
        // This block destroys the scene before the X error count is read, so errors counted during
        // its teardown fail the run too.
        Gallery::Scene scene;

        // &= does not short-circuit: after a failed write the remaining images are still drawn,
        // while ok stays false.
        ok &= writePng (scene.render(), folder.getChildFile ("editor-backdrop.png"));

        const char* const tabFiles[] = { "options-processing.png", "options-inputs-outputs.png", "options-skin.png" };

        // tab selects both the options page and its file name, so tabFiles must keep the order of
        // the tabs.
        for (int tab = 0; tab < 3; ++tab)
        {
            scene.showOptions (tab);
            ok &= writePng (scene.render(), folder.getChildFile (tabFiles[tab]));
        }

        scene.showAlert();
        ok &= writePng (scene.render(), folder.getChildFile ("alert-save-overwrite-discard.png"));

        scene.showNameEntry();
        ok &= writePng (scene.render(), folder.getChildFile ("text-editor-window.png"));

        scene.hideAll();
        auto& status = scene.getBackdrop().getStatusBar();
        ok &= writePng (status.createComponentSnapshot (status.getLocalBounds()), folder.getChildFile ("status-bar.png"));

        ok &= writePng (Gallery::renderIconSheet (scene.getLookAndFeel()), folder.getChildFile ("icons.png"));
    }

    // Any X error fails the gallery, as it would end a GTK host.
    return ok && strictxerrors::errorCount() == 0 ? 0 : 1;
}
