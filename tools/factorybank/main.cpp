// Builds the factory preset archive from the recipe tables:
//     plix_factory_bank <recipe folder> <archive> [<folder to keep the preset files in>]
// Runs during the build; a recipe that does not fit the current parameters fails it.

#include "FactoryBankBuilder.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

namespace
{
    int fail (const juce::String& message)
    {
        std::cerr << "plix_factory_bank: " << message << std::endl;
        return 1;
    }

    int run (const juce::File& recipes, const juce::File& archive, const juce::File& staging)
    {
        FactoryRecipeBook book;

        if (const auto result = book.load (recipes); result.failed())
            return fail (result.getErrorMessage());

        // The processor reads and writes its settings and preset folders below
        // the data folder: keep them in a scratch folder, away from the user's.
        const juce::TemporaryFile scratch;
        scratch.getFile().createDirectory();
        ::setenv ("PLIX_DATA_DIR", scratch.getFile().getFullPathName().toRawUTF8(), 1);

        staging.deleteRecursively();

        {
            std::unique_ptr<MORVANTA::Morvanta> processor (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()));

            if (processor == nullptr)
                return fail ("the processor could not be created");

            FactoryBankBuilder builder (*processor);

            if (const auto result = builder.build (book, staging); result.failed())
                return fail (result.getErrorMessage());
        }

        scratch.getFile().deleteRecursively();

        if (const auto result = FactoryBankBuilder::zipFolder (staging, archive); result.failed())
            return fail (result.getErrorMessage());

        std::cout << "plix_factory_bank: " << book.presets.size() << " presets, " << book.timbres.size()
                  << " timbres, " << book.arpeggios.size() << " patterns, " << book.reverbs.size()
                  << " reverbs, " << book.delays.size() << " delays -> " << archive.getFullPathName() << std::endl;
        return 0;
    }
}

int main (int argc, char** argv)
{
    if (argc < 3)
        return fail ("usage: plix_factory_bank <recipe folder> <archive> [<staging folder>]");

    const juce::File recipes (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File archive (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const auto staging = argc > 3 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[3])
                                  : archive.getSiblingFile (archive.getFileNameWithoutExtension() + " files");

    const juce::ScopedJuceInitialiser_GUI juce;
    return run (recipes, archive, staging);
}
