#pragma once

// The input of the MIDI target: a sequence of host blocks as bytes, so the fuzzer can change
// block sizes, event positions (before, inside and far beyond a block, in any order) and the
// events' bytes (any length, running status, broken system exclusive).
//
//   rate (1 byte: 44,100, 48,000, 96,000 or 22,050), prepared block size (2 bytes, 1 to 4,096),
//   then per block: its size (2 bytes, 0 to 16,384), its event count (2 bytes), and per event:
//   its length (1 byte), position (2 bytes, signed: -32,768 to 32,767, 32,767 meaning the
//   largest int), its bytes.
// Numbers are little-endian; what is missing at the end counts as zero bytes. The blocks of
// one input render at most maxSamples in all, so a slow input is slow for its events.

#include "common/RawMidiBuffer.h"   // tests/common

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace plixfuzz
{
    struct MidiBlocks
    {
        static constexpr double rates[] { 44100.0, 48000.0, 96000.0, 22050.0 };
        static constexpr int maxPreparedSize = 4096, maxBlockSize = 16384, maxSamples = 1 << 18;

        struct Event
        {
            int position = 0;
            std::vector<std::uint8_t> bytes;
        };

        struct Block
        {
            int size = 0;
            std::vector<Event> events;
        };

        double rate = 48000.0;
        int preparedSize = 512;
        std::vector<Block> blocks;

        static MidiBlocks decode (const std::uint8_t* data, std::size_t size)
        {
            std::size_t at = 0;
            const auto byte = [&]() -> int { return at < size ? data[at++] : 0; };
            const auto word = [&]() -> int { const int low = byte(); return low | (byte() << 8); };

            MidiBlocks result;
            result.rate = rates[byte() % 4];
            result.preparedSize = 1 + word() % maxPreparedSize;

            for (int samples = 0; at < size && samples < maxSamples;)
            {
                Block block;
                block.size = word() % (maxBlockSize + 1);
                samples += block.size;

                for (int n = word(); --n >= 0 && at < size;)
                {
                    Event event;
                    const int length = byte();
                    const int position = (std::int16_t) word();
                    event.position = position == std::numeric_limits<std::int16_t>::max() ? std::numeric_limits<int>::max() : position;

                    for (int i = 0; i < length; ++i)
                        event.bytes.push_back ((std::uint8_t) byte());

                    block.events.push_back (std::move (event));
                }

                result.blocks.push_back (std::move (block));
            }

            return result;
        }

        std::vector<std::uint8_t> encode() const
        {
            std::vector<std::uint8_t> out;
            const auto word = [&out] (int value) { out.push_back ((std::uint8_t) (value & 0xff)); out.push_back ((std::uint8_t) ((value >> 8) & 0xff)); };

            int rateIndex = 0;
            for (int i = 0; i < 4; ++i)
                if (rates[i] == rate)
                    rateIndex = i;

            out.push_back ((std::uint8_t) rateIndex);
            word (preparedSize - 1);

            for (const auto& block : blocks)
            {
                word (block.size);
                word ((int) block.events.size());

                for (const auto& event : block.events)
                {
                    out.push_back ((std::uint8_t) event.bytes.size());
                    word (event.position > std::numeric_limits<std::int16_t>::max() ? std::numeric_limits<std::int16_t>::max() : event.position);
                    out.insert (out.end(), event.bytes.begin(), event.bytes.end());
                }
            }

            return out;
        }

        /** The block's events in the host buffer's layout, in the order given. */
        static void fill (juce::MidiBuffer& midi, const Block& block)
        {
            midi.clear();

            for (const auto& event : block.events)
                plixtest::appendRawMidi (midi, event.bytes.data(), (int) event.bytes.size(), event.position);
        }
    };
}
