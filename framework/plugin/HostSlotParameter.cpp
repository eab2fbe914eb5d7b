/*
 * Passes the host's calls for one automation slot on to the owning BasePlugin, adding the slot
 * index. It keeps no value of its own, so reads reflect whatever the plug-in currently has in that
 * slot. Host changes enter through setValue, and the plug-in's own changes leave through
 * echoToHost. The plug-in is held by reference and must outlive this object.
 */
#include "framework/plugin/HostSlotParameter.h"

#include "framework/parameters/BoolParameter.h"
#include "framework/parameters/IntParameter.h"
#include "framework/plugin/BasePlugin.h"

#include <limits>

// ID and default name depend on the index alone (index 0 gives "slot001" and "Parameter 1"), so
// saved automation still finds its slot when the mapping changes.
HostSlotParameter::HostSlotParameter (BasePlugin& owner, int slotIndex)
    : juce::AudioProcessorParameterWithID (juce::ParameterID (getSlotID (slotIndex), 1),
                                           "Parameter " + juce::String (slotIndex + 1)),
      plugin (owner),
      slot (slotIndex)
{
}

void HostSlotParameter::setValue (float newValue)
{
    plugin.setParameter (slot, newValue);
}

float HostSlotParameter::getValue() const
{
    return plugin.getParameter (slot);
}

float HostSlotParameter::getDefaultValue() const
{
    return plugin.getParameterDefaultValue (slot);
}

// A range of 0 to 127 gives 128 steps. The count is computed in 64 bits because a full int range
// has more steps than an int can hold; it is then limited to the largest int.
int HostSlotParameter::getNumSteps() const
{
    auto* parameter = plugin.getSlotParameter (slot);

    if (dynamic_cast<BoolParameter*> (parameter) != nullptr)
        return 2;

    // Enums and notes are IntParameters too.
    if (auto* integer = dynamic_cast<IntParameter*> (parameter))
        return (int) juce::jlimit<juce::int64> (1, std::numeric_limits<int>::max(),
                                                 (juce::int64) integer->getMaximum() - integer->getMinimum() + 1);

    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool HostSlotParameter::isDiscrete() const
{
    // Must name the same types as getNumSteps, or the host would be told of steps for a continuous
    // parameter. An empty slot's null pointer fails both casts.
    auto* parameter = plugin.getSlotParameter (slot);
    return dynamic_cast<BoolParameter*> (parameter) != nullptr || dynamic_cast<IntParameter*> (parameter) != nullptr;
}

bool HostSlotParameter::isBoolean() const
{
    return dynamic_cast<BoolParameter*> (plugin.getSlotParameter (slot)) != nullptr;
}

juce::String HostSlotParameter::getName (int maximumStringLength) const
{
    return plugin.getParameterName (slot).substring (0, maximumStringLength);
}

juce::String HostSlotParameter::getText (float normalisedValue, int maximumStringLength) const
{
    // One text for any value: the current one and an automation point read alike.
    return plugin.getSlotText (slot, normalisedValue).substring (0, maximumStringLength);
}

float HostSlotParameter::getValueForText (const juce::String& text) const
{
    return plugin.getSlotValueForText (slot, text);
}

bool HostSlotParameter::isAutomatable() const
{
    return plugin.isParameterAutomatable (slot);
}

void HostSlotParameter::echoToHost (float newValue)
{
    // Stored before the listeners are told, so a listener that calls back at once meets the new
    // host value.
    plugin.storeHostValue (slot, newValue);
    sendValueChangedMessageToListeners (newValue);
}
