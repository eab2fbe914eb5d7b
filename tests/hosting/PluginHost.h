#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <memory>
#include <vector>

namespace plixtest
{
    /** The plug-in formats this build produces and the host test loads. */
    enum class PluginFormatKind { vst3, lv2 };

    juce::String toString (PluginFormatKind);
    void PrintTo (PluginFormatKind, std::ostream*); // names the format in test output


    /** What a render produced: every output channel, and how much of it was bad. */
    struct RenderResult
    {
        juce::AudioBuffer<float> audio;   // all output channels, the whole render
        int64_t nonFiniteSamples = 0;     // NaN or Inf anywhere in the output
        float peak = 0.0f;                // largest finite magnitude
    };

    /**
        A small host for the bundles this build produced, through JUCE's own
        VST3 and LV2 hosting, as a DAW would load them.

        JUCE's LV2 host searches only ~/.lv2 and the system folders, so while a
        PluginHost exists HOME points at a private folder whose .lv2 holds a link
        to the built bundle: the test never picks up a copy installed in the
        user's home, and the plug-in's own settings stay out of it too.
        Use it on the message thread (the test's main thread).
    */
    class PluginHost
    {
    public:
        PluginHost();
        ~PluginHost();

        /** The built bundle's description, or false with a reason. */
        bool describe (PluginFormatKind, juce::PluginDescription& result, juce::String& error);

        /** Creates an instance of the built bundle, or nullptr with a reason. */
        std::unique_ptr<juce::AudioPluginInstance> load (PluginFormatKind, juce::String& error,
                                                         double initialSampleRate = 48000.0, int initialBlockSize = 512);

        /** Prepares the instance the way a host does before playback (the LV2 host re-creates its instance here). */
        static void prepare (juce::AudioPluginInstance&, double sampleRate, int maxBlockSize);

        /** Called before each block with the block's first sample (e.g. to move host parameters). */
        using BlockCallback = std::function<void (int64_t blockStart, int blockSize)>;

        /**
            Renders numSamples, cycling through blockSizes for consecutive blocks,
            and feeds each MIDI event (time stamps in samples) in the block that
            holds it at its offset there.
        */
        static RenderResult render (juce::AudioPluginInstance&,
                                    const juce::MidiMessageSequence& events,
                                    int64_t numSamples,
                                    const std::vector<int>& blockSizes,
                                    const BlockCallback& beforeBlock = {});

        /** Note-ons for every note at onSample, their note-offs at offSample. */
        static juce::MidiMessageSequence chord (std::initializer_list<int> notes, int64_t onSample, int64_t offSample,
                                                juce::uint8 velocity = 100, int channel = 1);

    private:
        juce::File home;
        juce::String previousHome;
        bool hadHome = false;
        juce::AudioPluginFormatManager formats;
    };
}
