#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class BasePlugin;

/** One of the host's automation slots as JUCE's wrappers see it: a parameter
    with the stable ID "slot" + three-digit n (n from 1) whose name, value and text are
    those of whatever plug-in parameter the host parameter map puts there. */
class HostSlotParameter : public juce::AudioProcessorParameterWithID
{
public:
    HostSlotParameter (BasePlugin& owner, int slotIndex);

    /** "slot001".."slot128": padded so that hosts that sort IDs as text list the slots in order. */
    static juce::String getSlotID (int slotIndex) { return "slot" + juce::String (slotIndex + 1).paddedLeft ('0', 3); }

    int getSlotIndex() const noexcept { return slot; }

    /** From the host (any thread): the host write of the slot. */
    void setValue (float newValue) override;
    float getValue() const override;
    /** The mapped parameter's default; 0 for an empty slot. */
    float getDefaultValue() const override;
    /** Choices, whole numbers and switches are stepped; the rest, and an empty slot, are not. */
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;

    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override { return {}; }
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override;

    /** Tells the host of a value the plug-in itself changed, without passing it
        back through the host write (which would set the parameter again). */
    void echoToHost (float newValue);

private:
    BasePlugin& plugin;
    const int slot;

    JUCE_DECLARE_NON_COPYABLE (HostSlotParameter)
};
