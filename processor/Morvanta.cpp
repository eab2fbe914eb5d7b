#include "processor/Morvanta.h"

namespace MORVANTA
{
    // Eleven stereo output buses (one per output pair), all enabled, so every
    // host sees the same 22 channels; no audio input.
    juce::AudioProcessor::BusesProperties Morvanta::makeBuses()
    {
        BusesProperties buses;
        for (int pair = 0; pair < numOutputPairs; ++pair)
            buses = buses.withOutput ("MV" + juce::String (pair * 2 + 1) + "-" + juce::String (pair * 2 + 2),
                                      juce::AudioChannelSet::stereo(), true);
        return buses;
    }

    Morvanta::Morvanta() : juce::AudioProcessor (makeBuses()) {}

    Morvanta::~Morvanta() = default;

    const juce::String Morvanta::getName() const { return "Plix-562"; }

    juce::String Morvanta::getOutputChannelNameFor (int channelIndex) const
    {
        return getPluginShortName() + juce::String (channelIndex + 1);
    }

    bool Morvanta::isBusesLayoutSupported (const BusesLayout& layouts) const
    {
        if (! layouts.inputBuses.isEmpty())
            return false;

        for (int i = 0; i < layouts.outputBuses.size(); ++i)
        {
            const auto& set = layouts.outputBuses.getReference (i);
            // The first pair must stay; the others may be switched off by the host.
            if (set != juce::AudioChannelSet::stereo() && ! (i > 0 && set.isDisabled()))
                return false;
        }
        return true;
    }

    void Morvanta::prepareToPlay (double, int) {}

    void Morvanta::releaseResources() {}

    void Morvanta::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
    {
        juce::ScopedNoDenormals noDenormals;
        buffer.clear();
    }

    juce::AudioProcessor* createMorvantaProcessor() { return new Morvanta(); }
}

// The plug-in creation function that JUCE's wrappers call.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return MORVANTA::createMorvantaProcessor();
}
