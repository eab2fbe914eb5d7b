#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class BasePlugin;

namespace MORVANTA
{
    /** The product's factory: a new, constructed but not yet started processor, or null. */
    BasePlugin* createMorvantaProcessor();
}

/** The plug-in creation function that JUCE's wrappers call: the product's
    factory, then the start-up (BasePlugin::startUp). Null when the factory gives none. */
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
