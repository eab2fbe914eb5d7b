#include "framework/plugin/LV2SlotPortWriter.h"

#include "framework/plugin/BasePlugin.h"
#include "framework/plugin/HostSlotParameter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
    constexpr float unknown = std::numeric_limits<float>::quiet_NaN();

    // A host port value this close to the plug-in's is the same value: a
    // parameter's normalised value read back after a host write may differ
    // from the written one in its last bits.
    constexpr float sameValueTolerance = 1.0e-5f;

    // The editor's refresh rate: a knob's drag reaches the host as smoothly as it is drawn.
    constexpr int writeIntervalMs = 25;

    bool isSameValue (float a, float b) noexcept
    {
        return std::abs (a - b) <= sameValueTolerance;   // false if either is NaN
    }

    bool onMessageThread() noexcept
    {
        return juce::MessageManager::existsAndIsCurrentThread();
    }
}

LV2SlotPortWriter::LV2SlotPortWriter (BasePlugin& pluginIn, uint32_t firstSlotPort, const LV2Instances::SlotPortsSeen* seenIn,
                                      WritePort writeIn, TouchPort touchIn)
    : plugin (pluginIn), firstPort (firstSlotPort), seen (seenIn), write (std::move (writeIn)), touch (std::move (touchIn))
{
    static_assert (BasePlugin::numHostSlots == numSlots);

    const auto& parameters = plugin.getParameters();
    parameterSlots.assign ((size_t) parameters.size(), -1);

    for (int i = 0; i < parameters.size(); ++i)
        if (auto* slot = dynamic_cast<const HostSlotParameter*> (parameters[i]))
            parameterSlots[(size_t) i] = slot->getSlotIndex();

    hostValues.fill (unknown);

    for (auto& values : recentWrites)
        values.fill (unknown);

    plugin.addListener (this);
    startTimer (writeIntervalMs);
}

LV2SlotPortWriter::~LV2SlotPortWriter()
{
    stopTimer();
    plugin.removeListener (this);
}

int LV2SlotPortWriter::slotOfParameter (int parameterIndex) const noexcept
{
    return (size_t) parameterIndex < parameterSlots.size() ? parameterSlots[(size_t) parameterIndex] : -1;
}

void LV2SlotPortWriter::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    // Any thread, the audio thread included: a flag, nothing else.
    if (const int slot = slotOfParameter (parameterIndex); slot >= 0 && slot < numSlots)
        changed[(size_t) slot].store (true, std::memory_order_release);
}

void LV2SlotPortWriter::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    touchSlot (slotOfParameter (parameterIndex), true);
}

void LV2SlotPortWriter::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    touchSlot (slotOfParameter (parameterIndex), false);
}

void LV2SlotPortWriter::touchSlot (int slot, bool grabbed)
{
    // Gestures come from the editor; one on another thread has no touch to tell.
    if (slot < 0 || slot >= numSlots || ! onMessageThread())
        return;

    // On a grab, what changed before it is not part of the gesture; on a
    // release, the gesture's last value reaches the host while the control is
    // still held.
    writeSlot (slot);

    if (touch)
        touch (firstPort + (uint32_t) slot, grabbed);
}

void LV2SlotPortWriter::portChangedByHost (uint32_t port, float value)
{
    if (port < firstPort || port - firstPort >= (uint32_t) numSlots || ! std::isfinite (value))
        return;

    // The echo of one of our writes (possibly older than the last) says nothing new.
    if (const auto slot = (size_t) (port - firstPort); ! isRecentWrite (slot, value))
        hostValues[slot] = value;
}

bool LV2SlotPortWriter::isRecentWrite (size_t slot, float value) const noexcept
{
    const auto& values = recentWrites[slot];
    return std::find (values.begin(), values.end(), value) != values.end();
}

void LV2SlotPortWriter::writeSlot (int slot)
{
    const auto index = (size_t) slot;
    changed[index].store (false, std::memory_order_relaxed);
    const float value = plugin.getParameter (slot);

    if (isSameValue (value, hostValues[index]))   // false while not known
        return;

    hostValues[index] = value;
    recentWrites[index][nextRecentWrite[index]] = value;
    nextRecentWrite[index] = (nextRecentWrite[index] + 1) % numRecentWrites;
    write (firstPort + (uint32_t) slot, value);
}

bool LV2SlotPortWriter::isPortBehind (size_t slot) const noexcept
{
    if (seen == nullptr)
        return false;

    // In this order: run() stores the applied value before the port value, so
    // a port value read here never pairs with the plug-in's value from before
    // it was applied (which would write that old value back over the host's).
    const float portValue = (*seen)[slot].portValue.load (std::memory_order_acquire);
    const float appliedValue = (*seen)[slot].appliedValue.load (std::memory_order_acquire);
    const float value = plugin.getParameter ((int) slot);

    // A port run() has not seen yet says nothing (a map of the user's own at start).
    return std::isfinite (portValue) && ! isSameValue (value, portValue) && ! isSameValue (value, appliedValue);
}

void LV2SlotPortWriter::writeChangedSlots()
{
    for (int slot = 0; slot < numSlots; ++slot)
        if (changed[(size_t) slot].exchange (false, std::memory_order_acquire) || isPortBehind ((size_t) slot))
            writeSlot (slot);
}
