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

    Morvanta::Morvanta() : BasePlugin (makeBuses()) {}

    Morvanta::~Morvanta()
    {
        // The settings are written while the editor still exists (its settings go with them).
        saveUserSettingsAndSetFlag();
        deleteEditorComponent();
    }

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

    void Morvanta::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
    {
        BasePlugin::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    }

    void Morvanta::releaseResources() {}

    void Morvanta::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        juce::ScopedNoDenormals noDenormals;
        BasePlugin::processBlock (buffer, midi);
        buffer.clear();
    }

    BasePlugin* createMorvantaProcessor() { return new Morvanta(); }
}
