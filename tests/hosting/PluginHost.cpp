/*
 * Loads the built bundles through JUCE's format hosts and renders MIDI through the instances
 * offline. The constructor points HOME at a temporary folder holding a link to the LV2 bundle, and
 * the destructor puts HOME back. Loading goes through describe, whose description
 * createPluginInstance then needs. A caller prepares the instance and hands a sequence timed in
 * samples, such as one from chord, to render, which cuts it into blocks and collects audio, peak
 * and non-finite count.
 */
#include "hosting/PluginHost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace plixtest
{
    // Must equal the names JUCE's formats report, because describe picks the format by comparing
    // getName() with this text.
    juce::String toString (PluginFormatKind kind)
    {
        return kind == PluginFormatKind::vst3 ? "VST3" : "LV2";
    }

    // GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to
    // stay in the enum's namespace.
    void PrintTo (PluginFormatKind kind, std::ostream* out)
    {
        *out << toString (kind);
    }

    namespace
    {
        juce::File builtBundle (PluginFormatKind kind)
        {
            return juce::File (kind == PluginFormatKind::vst3 ? PLIX_VST3_BUNDLE : PLIX_LV2_BUNDLE);
        }

        juce::String identifierFor (PluginFormatKind kind)
        {
            // JUCE's LV2 host identifies plug-ins by URI, its VST3 host by bundle path.
            return kind == PluginFormatKind::vst3 ? builtBundle (kind).getFullPathName() : juce::String (PLIX_LV2_URI);
        }
    }

    // HOME belongs to the whole process, so hosts that overlap in time must be destroyed in
    // reverse order of creation for the right value to come back.
    PluginHost::PluginHost()
    {
        if (const char* h = std::getenv ("HOME"))
        {
            // The flag keeps an unset HOME distinct from an empty one, and the text is copied
            // because a later setenv may invalidate the pointer from getenv.
            hadHome = true;
            previousHome = h;
        }

        // mkdtemp, because CTest runs several of these processes at once.
        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and the path is valid
        // only after the call.
        std::string pattern = temp.getChildFile ("plix-hosting-home-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) != nullptr)
            home = juce::File (pattern);
        else
            home = temp.getNonexistentChildFile ("plix-hosting-home-" + juce::String (::getpid()), {}, false);
        home.createDirectory();
        const auto lv2Folder = home.getChildFile (".lv2");
        lv2Folder.createDirectory();
        const auto bundle = builtBundle (PluginFormatKind::lv2);
        // The LV2 host looks plug-ins up by URI rather than by path, so the bundle has to be
        // discoverable in a folder it searches.
        bundle.createSymbolicLink (lv2Folder.getChildFile (bundle.getFileName()), true);
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        // The formats read HOME when they are created.
        formats.addFormat (new juce::VST3PluginFormat());
        formats.addFormat (new juce::LV2PluginFormat());
    }

    PluginHost::~PluginHost()
    {
        if (hadHome)
            ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");

        home.deleteRecursively (false); // the link goes, the bundle it points at stays
    }

    // On failure, error says which step failed and result is left untouched. On success, error is
    // not cleared.
    bool PluginHost::describe (PluginFormatKind kind, juce::PluginDescription& result, juce::String& error)
    {
        const auto bundle = builtBundle (kind);
        if (! bundle.exists())
        {
            error = "the " + toString (kind) + " bundle was not built: " + bundle.getFullPathName();
            return false;
        }

        for (auto* format : formats.getFormats())
        {
            if (format->getName() != toString (kind))
                continue;

            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, identifierFor (kind));
            if (found.isEmpty())
            {
                error = "JUCE's " + toString (kind) + " host found no plug-in in " + identifierFor (kind);
                return false;
            }
            // Copied because found owns the descriptions and deletes them on return. If a bundle
            // holds several plug-ins, the first is taken.
            result = *found.getFirst();
            return true;
        }

        error = "no " + toString (kind) + " host format";
        return false;
    }

    // Returns null with error filled in when the bundle cannot be described; otherwise JUCE
    // creates the instance and reports through the same string.
    std::unique_ptr<juce::AudioPluginInstance> PluginHost::load (PluginFormatKind kind, juce::String& error,
                                                                 double initialSampleRate, int initialBlockSize)
    {
        juce::PluginDescription description;
        if (! describe (kind, description, error))
            return nullptr;

        return formats.createPluginInstance (description, initialSampleRate, initialBlockSize, error);
    }

    // Releasing first lets one instance be prepared again and again for different rates and block
    // sizes.
    void PluginHost::prepare (juce::AudioPluginInstance& plugin, double sampleRate, int maxBlockSize)
    {
        plugin.releaseResources();
        plugin.setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
        plugin.prepareToPlay (sampleRate, maxBlockSize);
    }

    // The plug-in must already be prepared for the largest entry in blockSizes. Every size must be
    // positive, since the loop advances by it, and events must be in time order with timestamps in
    // samples. Events at or after numSamples are never sent.
    RenderResult PluginHost::render (juce::AudioPluginInstance& plugin,
                                     const juce::MidiMessageSequence& events,
                                     int64_t numSamples,
                                     const std::vector<int>& blockSizes,
                                     const BlockCallback& beforeBlock)
    {
        jassert (! blockSizes.empty());
        const int outputs = plugin.getTotalNumOutputChannels();
        const int maxBlock = *std::max_element (blockSizes.begin(), blockSizes.end());

        RenderResult result;
        result.audio.setSize (outputs, (int) numSamples);
        result.audio.clear();

        juce::AudioBuffer<float> buffer (juce::jmax (outputs, plugin.getTotalNumInputChannels()), maxBlock);
        juce::MidiBuffer midi;
        int nextEvent = 0;
        size_t nextSize = 0;

        for (int64_t start = 0; start < numSamples;)
        {
            // The last block is cut to what remains: 48000 samples in blocks of 4096 end with one
            // of 2944.
            const int n = (int) juce::jmin ((int64_t) blockSizes[nextSize], numSamples - start);
            nextSize = (nextSize + 1) % blockSizes.size();

            if (beforeBlock)
                beforeBlock (start, n);

            midi.clear();
            // nextEvent carries on from block to block, so each event is sent once. With blocks of
            // 512, a note-off at 24000 goes into the block starting at 23552, at offset 448; an
            // event exactly on a block's end waits for the next block.
            for (; nextEvent < events.getNumEvents(); ++nextEvent)
            {
                const auto& message = events.getEventPointer (nextEvent)->message;
                const auto time = (int64_t) message.getTimeStamp();
                if (time >= start + n)
                    break;
                midi.addEvent (message, (int) juce::jmax ((int64_t) 0, time - start));
            }

            // The buffer was allocated for the largest block, so with avoidReallocating set this
            // only changes the visible length. The plug-in sees exactly n samples.
            buffer.setSize (buffer.getNumChannels(), n, false, false, true);
            // Inputs and outputs share this buffer, so clearing it feeds silence in and removes
            // the previous block's output.
            buffer.clear();
            plugin.processBlock (buffer, midi);

            for (int ch = 0; ch < outputs; ++ch)
            {
                const float* samples = buffer.getReadPointer (ch);
                for (int i = 0; i < n; ++i)
                {
                    // Counted per channel and sample, and kept out of the peak so that one
                    // infinity or NaN cannot distort it.
                    if (! std::isfinite (samples[i]))
                        ++result.nonFiniteSamples;
                    else
                        result.peak = juce::jmax (result.peak, std::abs (samples[i]));
                }
                result.audio.copyFrom (ch, (int) start, buffer, ch, 0, n);
            }
            start += n;
        }
        return result;
    }

    // Both positions are absolute sample counts stored as timestamps, the unit render expects. An
    // offSample beyond the rendered length simply leaves the notes held.
    juce::MidiMessageSequence PluginHost::chord (std::initializer_list<int> notes, int64_t onSample, int64_t offSample,
                                                 juce::uint8 velocity, int channel)
    {
        juce::MidiMessageSequence sequence;
        for (int note : notes)
        {
            sequence.addEvent (juce::MidiMessage::noteOn (channel, note, velocity), (double) onSample);
            sequence.addEvent (juce::MidiMessage::noteOff (channel, note), (double) offSample);
        }
        sequence.sort();
        return sequence;
    }
}
