#include <gtest/gtest.h>

#include "common/AllocationCounter.h"
#include "processor/Morvanta.h"

#include <cmath>
#include <memory>

namespace
{
    using MORVANTA::Morvanta;

    std::unique_ptr<Morvanta> makeStartedProcessor()
    {
        return std::unique_ptr<Morvanta> (dynamic_cast<Morvanta*> (createPluginFilter()));
    }

    juce::Array<int> definedIndices()
    {
        juce::Array<int> indices;
        auto definitions = juce::parseXML (juce::File (PLIX_SOURCE_DIR).getChildFile ("resources/parameters.xml"));
        if (definitions != nullptr)
            for (auto* definition : definitions->getChildWithTagNameIterator ("param"))
                indices.add (definition->getIntAttribute ("index"));
        return indices;
    }

    void expectFiniteBlock (Morvanta& plugin, int numSamples)
    {
        juce::AudioBuffer<float> buffer (Morvanta::numOutputChannels, numSamples);
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < numSamples; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "channel " << ch << " sample " << i;
    }
}

// Every defined identifier, and every layer's copy of the view, at 0, 0.5 and 1.
TEST (MorvantaDispatchSweep, EveryIdentifierAtZeroHalfAndOneKeepsTheEngineFinite)
{
    auto plugin = makeStartedProcessor();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (44100.0, 256);
    auto& manager = plugin->getParameterManager();

    auto indices = definedIndices();
    ASSERT_EQ (indices.size(), 297);
    for (int l = 0; l < Morvanta::numLayers; ++l)
        for (int k = 3; k <= 192; ++k)
            indices.add (Morvanta::getLayerParameterBase (l) + k);

    for (const float value : { 0.0f, 0.5f, 1.0f })
    {
        for (const int index : indices)
        {
            auto* parameter = manager.getParameter (index);
            if (parameter == nullptr)
                continue;   // the debug parameters exist only in debug mode

            parameter->setNormalisedValue (value);
            ASSERT_TRUE (std::isfinite (parameter->getNormalisedValue())) << index << " at " << value;
        }

        EXPECT_EQ (plugin->getNumNonFiniteEngineValues(), 0) << "at " << value;
        expectFiniteBlock (*plugin, 256);
    }

    // The sweep left the view and the current layer agreeing.
    const int base = plugin->getCurrentLayerParameterBase();
    for (int k = 3; k <= 192; ++k)
        EXPECT_EQ (manager.getText (k), manager.getText (base + k)) << k;
}

// MIDI learn dispatches on the audio thread inside the sample walk, which holds
// the main lock and all eight arpeggiator locks; the dispatch takes them again.
TEST (MorvantaDispatchSweep, ALearnedControllerInsideTheSampleWalkDoesNotHang)
{
    auto plugin = makeStartedProcessor();
    auto& manager = plugin->getParameterManager();
    auto* arpeggioOctaves = manager.getParameter (Morvanta::getLayerParameterBase (0) + 133);
    auto* arpeggioMode = manager.getParameter (Morvanta::getLayerParameterBase (2) + 132);
    auto* syncMode = manager.getParameter (1);
    ASSERT_TRUE (arpeggioOctaves != nullptr && arpeggioMode != nullptr && syncMode != nullptr);

    auto& learn = plugin->getMidiControl();
    learn.assign (20, arpeggioOctaves, false);
    learn.assign (21, arpeggioMode, false);
    ASSERT_EQ (learn.getParameterOfController (20), arpeggioOctaves);

    {
        const juce::ScopedLock mainLock (plugin->getMainLock());
        juce::OwnedArray<juce::ScopedLock> arpeggiatorLocks;
        for (int l = 0; l < Morvanta::numLayers; ++l)
            arpeggiatorLocks.add (new juce::ScopedLock (plugin->getArpeggiator (l).getLock()));

        for (const int value : { 127, 0, 64 })
        {
            learn.handleMidiMessage (juce::MidiMessage::controllerEvent (1, 20, value));
            learn.handleMidiMessage (juce::MidiMessage::controllerEvent (1, 21, value));
            // The sync mode cannot be learned (not automatable); it takes the same road.
            syncMode->setNormalisedValue ((float) value / 127.0f);
        }

        arpeggiatorLocks.clear (true);
    }

    // The controllers' last values arrived, and the view of layer 1 followed.
    std::unique_ptr<Parameter> expected (arpeggioOctaves->clone (-1, "expected"));
    expected->setNormalisedValue (64.0f / 127.0f, false);
    EXPECT_EQ (arpeggioOctaves->getIntValue(), expected->getIntValue());
    EXPECT_EQ (manager.getIntValue (133), expected->getIntValue());
    EXPECT_GT (arpeggioMode->getIntValue(), 0);
    EXPECT_EQ (plugin->getArpeggioSyncMode(), 1);
    EXPECT_EQ (plugin->getSyncGroup (Morvanta::commonSyncGroup).getNumMembers(), 8);
}

// What a bound controller dispatches on the audio thread allocates nothing.
TEST (MorvantaDispatchSweep, ControllerDrivenChangesAllocateNothing)
{
    auto plugin = makeStartedProcessor();
    auto& manager = plugin->getParameterManager();
    const int base = Morvanta::getLayerParameterBase (0);
    const int ids[] = { base + 20, base + 86, base + 133, base + 136, base + 150, base + 10, base + 3, 0, 220, 258, 259 };

    // Once first, so that lazily made things (async updaters) exist.
    for (int id : ids)
        manager.getParameter (id)->setNormalisedValue (0.3f);

    plixtest::ScopedAllocationCounter counter;
    for (const float value : { 0.9f, 0.1f, 0.6f })
        for (int id : ids)
            manager.getParameter (id)->setNormalisedValue (value);

    EXPECT_EQ (counter.count(), 0u);
}
