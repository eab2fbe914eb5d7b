// A sequence of host blocks with their MIDI (MidiBlocksFormat.h), rendered by the processor.
// Audio that is not finite ends the run as a crash would: the fuzzer keeps the input.

#include "FuzzSupport.h"
#include "MidiBlocksFormat.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& plugin = plixfuzz::sharedPlugin();
    const auto input = plixfuzz::MidiBlocks::decode (data, size);

    // Prepared afresh, so no voice of an earlier input sounds on: an input replays alike alone.
    plugin.prepareToPlay (input.rate, input.preparedSize);

    static juce::AudioBuffer<float> buffer (plixfuzz::Morvanta::numOutputChannels, plixfuzz::MidiBlocks::maxBlockSize);
    juce::MidiBuffer midi;

    for (const auto& block : input.blocks)
    {
        buffer.setSize (plixfuzz::Morvanta::numOutputChannels, block.size, false, false, true);
        buffer.clear();
        plixfuzz::MidiBlocks::fill (midi, block);
        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < block.size; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    std::abort();
    }
    return 0;
}
