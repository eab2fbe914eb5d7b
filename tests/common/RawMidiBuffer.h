#pragma once

// Host MIDI buffers of any size built in one pass: juce::MidiBuffer::addEvent searches
// from the start for each event, which makes a crowded test block cost minutes.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

namespace plixtest
{
    /** Appends an event after all others, in the buffer's own layout (32-bit position,
        16-bit size, the bytes), sorted or not: the caller decides the order. */
    inline void appendRawMidi (juce::MidiBuffer& midi, const juce::uint8* bytes, int numBytes, int position)
    {
        const auto size = (juce::uint16) numBytes;
        juce::uint8 header[sizeof (position) + sizeof (size)];
        std::memcpy (header, &position, sizeof (position));
        std::memcpy (header + sizeof (position), &size, sizeof (size));
        midi.data.addArray (static_cast<const juce::uint8*> (header), (int) sizeof (header));
        midi.data.addArray (bytes, numBytes);
    }

    inline void appendRawMidi (juce::MidiBuffer& midi, const juce::MidiMessage& message, int position)
    {
        appendRawMidi (midi, message.getRawData(), message.getRawDataSize(), position);
    }
}
