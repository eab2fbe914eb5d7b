#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace MORVANTA
{
    /** The synthesizer's audio processor: what the host creates, feeds and renders. */
    class Morvanta : public juce::AudioProcessor
    {
    public:
        static constexpr int numOutputPairs = 11;
        static constexpr int numOutputChannels = numOutputPairs * 2;

        Morvanta();
        ~Morvanta() override;

        //==============================================================================
        const juce::String getName() const override;
        juce::String getPluginShortName() const { return "MV"; }

        /** "MV" followed by the channel number from 1, without separator. */
        juce::String getOutputChannelNameFor (int channelIndex) const;

        bool isBusesLayoutSupported (const BusesLayout&) const override;

        void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
        void releaseResources() override;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
        using juce::AudioProcessor::processBlock;

        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return true; }
        bool isMidiEffect() const override { return false; }

        bool hasEditor() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }

        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}

        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

    private:
        static BusesProperties makeBuses();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Morvanta)
    };

    /** Allocates and constructs one processor. */
    juce::AudioProcessor* createMorvantaProcessor();
}
