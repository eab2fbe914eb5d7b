#include <gtest/gtest.h>

#include <memory>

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
