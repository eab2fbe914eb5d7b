/*
 * Makes the plug-in and starts it before any wrapper can touch it.
 */
#include "framework/plugin/PluginCreation.h"

#include "framework/plugin/BasePlugin.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* plugin = MORVANTA::createMorvantaProcessor();

    if (plugin != nullptr)
        plugin->startUp();

    return plugin;
}
