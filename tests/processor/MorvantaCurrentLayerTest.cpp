#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/MorvantaCore.h"
#include "processor/Morvanta.h"

// The current layer (256, "1".."8") reaches the engine as the same layer, so the test tone (257)
// sounds on the layer the user chose.
TEST (MorvantaCurrentLayer, TestToneSoundsOnTheChosenLayer)
{
    std::unique_ptr<MORVANTA::Morvanta> plugin (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()));
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (plugin->getCore(), nullptr);
    auto& manager = plugin->getParameterManager();
    auto& core = *plugin->getCore();

    for (int userLayer = 1; userLayer <= 8; ++userLayer)
    {
        manager.setIntValue (256, userLayer);
        EXPECT_EQ (core.getCurrentLayer(), userLayer - 1);
        manager.setIntValue (257, 1);
        for (int l = 0; l < MORVANTA::MorvantaCore::numLayers; ++l)
            EXPECT_EQ (core.getLayer (l).getStrip().isTestToneOn(), l == userLayer - 1) << "layer " << userLayer;
        manager.setIntValue (257, 0);
    }
}

// A knob on the view (the current layer's parameters) holds the host's control of the current
// layer's twin while it is dragged, so a host in touch mode records the drag.
TEST (MorvantaCurrentLayer, GestureOnTheViewIsOneOnTheCurrentLayersSlot)
{
    struct GestureRecorder : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int slot) override { events.push_back (slot + 1); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int slot) override { events.push_back (-(slot + 1)); }
        std::vector<int> events;   // slot number, negative for an end
    };

    std::unique_ptr<MORVANTA::Morvanta> plugin (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()));
    ASSERT_NE (plugin, nullptr);
    auto& manager = plugin->getParameterManager();
    auto* view = manager.getParameterByName ("Cutoff");
    ASSERT_NE (view, nullptr);

    GestureRecorder recorder;
    plugin->addListener (&recorder);

    // The shipped map: slots 7, 22 and 112 hold Layer 1, 2 and 8 Cutoff; no slot holds the view itself.
    const struct { int userLayer; std::vector<int> events; } cases[] { { 1, { 7, -7 } }, { 2, { 22, -22 } }, { 8, { 112, -112 } } };

    for (const auto& c : cases)
    {
        manager.setIntValue (256, c.userLayer);
        recorder.events.clear();
        view->sendGestureBegin();
        view->sendGestureEnd();
        EXPECT_EQ (recorder.events, c.events) << "layer " << c.userLayer;
    }

    plugin->removeListener (&recorder);
}
