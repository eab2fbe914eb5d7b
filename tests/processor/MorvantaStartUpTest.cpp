/*
 * Starts the plug-in through createPluginFilter, the entry point a host uses, and checks what a
 * host sees first: names, host parameter slots, the editor and the starting quality. The second
 * test writes through a host slot and reads the value back from the parameter behind it.
 */
#include <gtest/gtest.h>

#include "framework/plugin/AudioProcessorEditorWrapper.h"
#include "processor/Morvanta.h"

#include <memory>

TEST (MorvantaStartUp, TheCreationFunctionGivesAStartedProcessor)
{
    // This pointer owns the processor; the cast below only gives a typed view, null if the factory
    // made another type.
    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    auto* plugin = dynamic_cast<MORVANTA::Morvanta*> (created.get());
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Plix-562");
    EXPECT_EQ (plugin->getDefaultHostParametersMapResourceName(), "default.mvhpmap");

    // The shipped map fills the host slots by parameter name.
    EXPECT_EQ (plugin->getParameters().size(), 128);
    EXPECT_EQ (plugin->getParameters()[0]->getName (100), "Master Level");
    EXPECT_EQ (plugin->getParameters()[1]->getName (100), "FX 1 Level");

    ASSERT_TRUE (plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<AudioProcessorEditorWrapper*> (window.get()), nullptr);
    EXPECT_GT (window->getWidth(), 0);
    // JUCE requires an editor to be deleted before its processor.
    window.reset();

    // The processing quality starts at its stored default.
    auto& manager = plugin->getParameterManager();
    EXPECT_EQ (manager.getText (253), manager.getText (263));
    EXPECT_EQ (manager.getText (254), manager.getText (264));
}

TEST (MorvantaStartUp, AHostWriteReachesTheMappedParameter)
{
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    auto* master = dynamic_cast<BasePlugin&> (*plugin).getParameterManager().getParameterByName ("Master Level");
    ASSERT_NE (master, nullptr);

    // Slot 0 is mapped to "Master Level", so 0.25 must show on both sides.
    plugin->getParameters()[0]->setValue (0.25f);
    EXPECT_FLOAT_EQ (master->getNormalisedValue(), 0.25f);
    EXPECT_FLOAT_EQ (plugin->getParameters()[0]->getValue(), 0.25f);
}
