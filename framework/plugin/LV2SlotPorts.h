#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

/** The host's automation slots as LV2 control input ports, after the ports of
    JUCE's LV2 wrapper. Most LV2 hosts show, automate and store control ports
    themselves, but keep their own copy of a float property's value and never
    learn the plug-in's; as ports the slots show real values and defaults.
    LV2Entry.cpp runs them; this describes them. */
namespace LV2SlotPorts
{
    /** JUCE's wrapper numbers the audio inputs, the audio outputs, then five
        ports of its own (atom in and out, latency, free-wheeling, enabled). */
    inline uint32_t getFirstIndex (const juce::AudioProcessor& processor) noexcept
    {
        return (uint32_t) (processor.getTotalNumInputChannels() + processor.getTotalNumOutputChannels() + 5);
    }

    /** Rewrites the "dsp.ttl" that JUCE wrote beside the plug-in's library:
        the slots become control ports (name, default and steps of the slot's
        parameter in the shipped map, range 0..1), and the plug-in no longer
        lists them as writable and readable properties too: a host would show
        each slot twice, and keep the property copy at a value of its own.
        (JUCE's wrapper still takes a patch:Set of a slot, and its state
        carries every value.) Run at build time, by the bundle's description
        step.
        Fails, leaving the file as it was, unless JUCE's last port sits just
        before the first slot's index. */
    juce::Result addToDescription (juce::AudioProcessor& processor, const juce::File& dspTtl);

    /** Removes from JUCE's "manifest.ttl" the presets it writes for programs
        without a name: a host would list an empty entry that changes nothing. */
    juce::Result removeUnnamedPrograms (const juce::File& manifestTtl);
}
