#pragma once

#include "framework/plugin/BasePlugin.h"
#include "framework/plugin/PluginCreation.h"

namespace MORVANTA
{
    /** The synthesizer's audio processor: what the host creates, feeds and renders. */
    class Morvanta : public BasePlugin
    {
    public:
        static constexpr int numOutputPairs = 11;
        static constexpr int numOutputChannels = numOutputPairs * 2;

        Morvanta();
        ~Morvanta() override;

        //==============================================================================
        juce::String getPluginName() const override      { return "Plix-562"; }
        juce::String getPluginShortName() const override { return "MV"; }

        int getRealtimeQualityParameterIndex() const override        { return 253; }
        int getOfflineQualityParameterIndex() const override         { return 254; }
        int getDefaultRealtimeQualityParameterIndex() const override { return 263; }
        int getDefaultOfflineQualityParameterIndex() const override  { return 264; }

        /** "MV" followed by the channel number from 1, without separator. */
        juce::String getOutputChannelNameFor (int channelIndex) const;

        bool isBusesLayoutSupported (const BusesLayout&) const override;

        void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
        void releaseResources() override;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
        using juce::AudioProcessor::processBlock;

        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return true; }
        bool isMidiEffect() const override { return false; }

    private:
        static BusesProperties makeBuses();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Morvanta)
    };
}
