#pragma once

#include "framework/plugin/LV2Instances.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class BasePlugin;

/** Keeps an LV2 host's slot control ports at the values the plug-in holds.

    JUCE's LV2 UI reaches the plug-in directly and never writes a port, so a
    change the plug-in makes itself (the editor, a preset, MIDI learn, undo)
    would leave the host's control, its automation and its saved port value
    behind. This writes each such change to the slot's port through the UI's
    write function, on the message thread: changes made on the audio thread
    only raise an atomic flag that the timer picks up. A change that came from
    the host (its port, read by the plug-in in run()) raises no flag, so it is
    never written back; neither is a value the host was last told.

    What the plug-in changed while no UI was open raised no flag. For that,
    each pass also compares every slot with what run() last saw of its port:
    a slot whose value is neither that port value nor what applying it gave
    is one the host's port has not caught up with. That needs no port event
    from the host, so the catch-up does not depend on when the host sends its
    port values, and a late, stale port event cannot undo it.

    Lives as long as the plug-in's LV2 UI; everything but the flags is used on
    the message thread only. */
class LV2SlotPortWriter : private juce::AudioProcessorListener,
                          private juce::Timer
{
public:
    /** Writes one port's new value to the host (the UI's write function). */
    using WritePort = std::function<void (uint32_t port, float value)>;
    /** Tells the host that the user grabbed (true) or let go of a port's control. */
    using TouchPort = std::function<void (uint32_t port, bool grabbed)>;

    /** touch may be empty (a host without the touch feature); seen is what
        the instance's run() saw of the ports (null: unknown, only flagged
        changes are written). */
    LV2SlotPortWriter (BasePlugin& plugin, uint32_t firstSlotPort, const LV2Instances::SlotPortsSeen* seen,
                       WritePort write, TouchPort touch);
    ~LV2SlotPortWriter() override;

    /** The host's value of one of its ports (its port event); ports other
        than the slots' are ignored. Message thread. */
    void portChangedByHost (uint32_t port, float value);

    /** Writes every slot the plug-in changed since the last call, or whose
        port is behind the plug-in's value, to the host, unless the host was
        last told that value. The timer calls it. */
    void writeChangedSlots();

private:
    static constexpr int numSlots = 128;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void timerCallback() override { writeChangedSlots(); }

    int slotOfParameter (int parameterIndex) const noexcept;
    /** Whether the port, as run() last saw it, holds another value than the plug-in's. */
    bool isPortBehind (size_t slot) const noexcept;
    /** Writes the slot's pending change, then tells the host of the grab or release. */
    void touchSlot (int slot, bool grabbed);
    /** Writes the slot unless the host holds its value already. */
    void writeSlot (int slot);
    bool isRecentWrite (size_t slot, float value) const noexcept;

    BasePlugin& plugin;
    const uint32_t firstPort;
    const LV2Instances::SlotPortsSeen* const seen;
    const WritePort write;
    const TouchPort touch;

    // A host may echo each write as a port event, late: the last few values
    // written to each slot are known as ours, not as the host's news.
    static constexpr size_t numRecentWrites = 4;

    std::vector<int> parameterSlots;                           // JUCE's parameter index -> slot, or -1
    std::array<std::atomic<bool>, numSlots> changed {};        // raised on any thread
    std::array<float, numSlots> hostValues {};                 // the port's value in the host; NaN: not known
    std::array<std::array<float, numRecentWrites>, numSlots> recentWrites {};
    std::array<size_t, numSlots> nextRecentWrite {};

    JUCE_DECLARE_NON_COPYABLE (LV2SlotPortWriter)
};
