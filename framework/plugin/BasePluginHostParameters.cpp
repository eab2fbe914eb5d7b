// BasePlugin: the host's automation slots, the echo of parameter changes to
// the host, and the host parameter map with its XML form.

#include "framework/plugin/BasePlugin.h"

#include "framework/parameters/ParameterText.h"
#include "framework/plugin/HostSlotParameter.h"
#include "framework/resources/BundleResources.h"
#include "framework/resources/SafeFileWriter.h"
#include "framework/resources/XmlReader.h"

#include <cmath>

//==============================================================================
Parameter* BasePlugin::getSlotParameter (int slot) const noexcept
{
    // An out-of-range slot gives nullptr just as an empty one does, so callers that must tell the
    // two apart check the range themselves. The acquire pairs with the release store in
    // assignHostParameterToParameter.
    return isSlotInRange (slot) ? slotParameters[(size_t) slot].load (std::memory_order_acquire) : nullptr;
}

int BasePlugin::findSlotOf (const Parameter* parameter) const noexcept
{
    // 128 loads: cheaper than a locked map on the audio thread, and the table
    // itself is the only record, so it cannot disagree with another one.
    if (parameter != nullptr)
        for (int slot = 0; slot < numHostSlots; ++slot)
            if (slotParameters[(size_t) slot].load (std::memory_order_acquire) == parameter)
                return slot;

    // Also the answer for a null parameter: without the null test above, it would match the first
    // empty slot.
    return -1;
}

// The slot is not checked here, so the caller must have done it. 1.5 is stored as 1, but infinity
// and NaN both become 0, because the finite test comes before the limits.
void BasePlugin::storeHostValue (int slot, float value) noexcept
{
    // A host's stray value never turns into NaN or a value outside [0, 1] on read-back.
    const float safe = std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
    hostValues[(size_t) slot].store (safe, std::memory_order_release);
}

//==============================================================================
const juce::String BasePlugin::getParameterName (int slot)
{
    if (! isSlotInRange (slot))
        return {};

    // From here on the parameter's own index counts, not the slot: slot 0 may drive parameter 12.
    if (auto* parameter = getSlotParameter (slot))
        return getPluginParameterName (parameter->getIndex());

    // Slots count from 0 inside and from 1 for the user: slot 0 is "Parameter 1", the same
    // numbering as hostParam in the XML map.
    return "Parameter " + juce::String (slot + 1);
}

const juce::String BasePlugin::getParameterText (int slot)
{
    if (! isSlotInRange (slot))
        return {};

    if (auto* parameter = getSlotParameter (slot))
        return getPluginParameterText (parameter->getIndex());

    return ParameterText::printNumber (hostValues[(size_t) slot].load (std::memory_order_acquire), 8);
}

float BasePlugin::getParameter (int slot)
{
    if (! isSlotInRange (slot))
        return 0.0f;

    // A filled slot answers from the live parameter, so changes that did not come from the host
    // are seen too. The stored host value counts only while the slot is empty.
    if (auto* parameter = getSlotParameter (slot))
        return parameter->getNormalisedValue();

    return hostValues[(size_t) slot].load (std::memory_order_acquire);
}

float BasePlugin::getParameterDefaultValue (int slot)
{
    // An empty slot is a plain 0..1 value that starts at 0.
    if (auto* parameter = getSlotParameter (slot))
        return getParameterDefaultNormalisedValue (parameter->getIndex());

    return 0.0f;
}

float BasePlugin::getParameterDefaultNormalisedValue (int parameterIndex) const noexcept
{
    return parameterDefaults[parameterIndex];   // 0 when absent
}

// The defaults are whatever values the parameters hold at this moment, so this must run while they
// still have their starting values, before a preset or the host moves them.
void BasePlugin::captureParameterDefaults()
{
    parameterDefaults.clear();
    parameterManager.forEachParameter ([this] (const Parameter& parameter)
    {
        parameterDefaults.set (parameter.getIndex(), parameter.getNormalisedValue());
    });
}

// True for empty slots as well, so the answer stays the same however the map changes.
bool BasePlugin::isParameterAutomatable (int slot) const
{
    return isSlotInRange (slot);
}

void BasePlugin::setParameter (int slot, float value)
{
    if (! isSlotInRange (slot))
        return;

    // Stored even for a filled slot: the parameter is set from this limited value below, and the
    // slot falls back to it once it is emptied.
    storeHostValue (slot, value);

    // Read once into a local: another thread may empty the slot between the test and the use.
    auto* parameter = getSlotParameter (slot);

    if (parameter == nullptr)
        return;

    // The flag tells the echo (run inside the setter, on this thread) that the
    // host already knows this value.
    auto& fromHost = fromHostFlags[(size_t) slot];
    fromHost.store (1, std::memory_order_release);
    parameter->setNormalisedValue (hostValues[(size_t) slot].load (std::memory_order_acquire), true);
    // While the flag is up, parameterValueChanged drops the echo for this slot. Left at 1, it
    // would keep later changes from the editor or a preset from reaching the host.
    fromHost.store (0, std::memory_order_release);
}

juce::String BasePlugin::getPluginParameterText (int parameterIndex)
{
    if (auto* parameter = parameterManager.getParameter (parameterIndex))
        return getPluginParameterTextFor (*parameter);

    return {};
}

juce::String BasePlugin::getPluginParameterTextFor (const Parameter& valueHolder)
{
    return valueHolder.getText();
}

// The text is set on the scratch parameter and read back as a normalised value, so the parameter
// in use is not moved. The scratch is overwritten; getSlotValueForText holds its lock during the
// call.
float BasePlugin::getPluginParameterValueForText (Parameter& scratch, const juce::String& text)
{
    scratch.setText (text, false);
    return scratch.getNormalisedValue();
}

juce::String BasePlugin::getSlotText (int slot, float normalisedValue)
{
    auto* parameter = getSlotParameter (slot);

    if (parameter == nullptr)
        return ParameterText::printNumber (normalisedValue, 8);

    // For the value the parameter has now, the live parameter gives the text, with no lock taken.
    // Any other value has to be tried on the slot's copy.
    if (normalisedValue == parameter->getNormalisedValue())
        return getParameterText (slot);

    // The copy is changed under its lock; a copy of a parameter that just left the
    // slot is not used.
    const juce::SpinLock::ScopedLockType lock (slotScratchLocks[(size_t) slot]);
    auto* scratch = slotScratch[(size_t) slot].get();

    // An assignment publishes the new parameter first and swaps the copy in later. In between, the
    // copy still has the old index, and the text of the current value is given instead of the one
    // asked for.
    if (scratch == nullptr || scratch->getIndex() != parameter->getIndex())
        return getParameterText (slot);

    scratch->setNormalisedValue (normalisedValue, false);
    return getPluginParameterTextFor (*scratch);
}

float BasePlugin::getSlotValueForText (int slot, const juce::String& text)
{
    if (auto* parameter = getSlotParameter (slot))
    {
        const juce::SpinLock::ScopedLockType lock (slotScratchLocks[(size_t) slot]);
        auto* scratch = slotScratch[(size_t) slot].get();

        if (scratch != nullptr && scratch->getIndex() == parameter->getIndex())
        {
            // The copy may still hold a value from an earlier call. It starts again from the live
            // parameter, so the result does not depend on what was asked before.
            scratch->setFromParameter (*parameter, false);
            return getPluginParameterValueForText (*scratch, text);
        }

        // Without a matching copy the current value is returned, so applying the result moves
        // nothing.
        return parameter->getNormalisedValue();
    }

    // An empty slot has no units, so the text is read as a plain number: "0.25" gives 0.25 and "3"
    // gives 1.
    const auto value = ParameterText::readFloat (text);
    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
}

juce::String BasePlugin::getPluginParameterName (int parameterIndex)
{
    return parameterManager.getParameterName (parameterIndex);
}

//==============================================================================
void BasePlugin::parameterValueChanged (Parameter* parameter)
{
    const int slot = findSlotOf (parameter);

    // The flag belongs to one slot: if the host sets slot 3 and that moves the parameter in slot 5
    // as well, slot 5 is still echoed.
    if (slot < 0 || fromHostFlags[(size_t) slot].load (std::memory_order_acquire) != 0)
        return;

    hostSlots[(size_t) slot]->echoToHost (parameter->getNormalisedValue());
}

void BasePlugin::announceHostSlotValues()
{
    // Empty slots are announced too, with their stored host value, as getParameter covers both
    // kinds.
    for (int slot = 0; slot < numHostSlots; ++slot)
        hostSlots[(size_t) slot]->echoToHost (getParameter (slot));
}

void BasePlugin::parameterChangeGestureBegin (Parameter* parameter)
{
    const int slot = findSlotOf (parameter);

    if (slot >= 0)
        hostSlots[(size_t) slot]->beginChangeGesture();
}

void BasePlugin::parameterChangeGestureEnd (Parameter* parameter)
{
    const int slot = findSlotOf (parameter);

    if (slot >= 0)
        hostSlots[(size_t) slot]->endChangeGesture();
}

//==============================================================================
void BasePlugin::notifyHostOfMapChange()
{
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withParameterInfoChanged (true));
    hostMapBroadcaster.sendChangeMessage();

    // A slot that now drives another parameter has that parameter's value.
    if (wrapperType == wrapperType_LV2)
        announceHostSlotValues();
}

void BasePlugin::assignHostParameterToParameter (int slot, Parameter* parameter, bool notify)
{
    if (parameter == nullptr)
    {
        clearHostParameter (slot);
        return;
    }

    // A parameter never holds two slots: it leaves its old one first.
    if (const int oldSlot = findSlotOf (parameter); oldSlot >= 0 && oldSlot != slot)
        clearHostParameter (oldSlot);

    // Tested after the old slot was left: a call with a slot out of range still takes the
    // parameter out of the map. This is why loadHostParametersMap checks the number before it
    // calls.
    if (! parameter->isAutomatable() || ! isSlotInRange (slot))
        return;

    {
        // mapLock only orders the writers; readers rely on the atomic entries. The block ends
        // before the clone below, so nothing is allocated under the lock.
        const juce::ScopedLock sl (mapLock);
        auto& entry = slotParameters[(size_t) slot];

        // Already in place: the copy is kept and nobody is notified.
        if (entry.load (std::memory_order_acquire) == parameter)
            return;

        entry.store (parameter, std::memory_order_release);
    }

    // Made here, on the message thread, so that no text of a value allocates a copy.
    std::unique_ptr<Parameter> scratch (parameter->clone (parameter->getIndex(), parameter->getName()));

    {
        // Only pointers are swapped under the spin lock. The old copy ends up in the local
        // variable and is deleted when the method returns, after the lock is released, so a
        // waiting reader is held up only briefly.
        const juce::SpinLock::ScopedLockType lock (slotScratchLocks[(size_t) slot]);
        std::swap (slotScratch[(size_t) slot], scratch);
    }

    if (notify)
        notifyHostOfMapChange();
}

void BasePlugin::assignHostParameter (int slot, int parameterIndex, bool notify)
{
    // If the index yields no parameter, the null empties the slot.
    assignHostParameterToParameter (slot, parameterManager.getParameter (parameterIndex), notify);
}

void BasePlugin::clearHostParameter (int slot)
{
    if (! isSlotInRange (slot))
        return;

    {
        const juce::ScopedLock sl (mapLock);

        // The exchange tests and empties in one step, and an already empty slot sends no message.
        // The old copy stays in slotScratch, where it is not reached until the next assignment
        // replaces it.
        if (slotParameters[(size_t) slot].exchange (nullptr, std::memory_order_acq_rel) == nullptr)
            return;
    }

    hostMapBroadcaster.sendChangeMessage();
}

int BasePlugin::getHostParameterAssignment (int slot) const
{
    auto* parameter = getSlotParameter (slot);
    // -1 stands for an empty slot and for one out of range.
    return parameter != nullptr ? parameter->getIndex() : -1;
}

void BasePlugin::clearHostParametersMap()
{
    {
        const juce::ScopedLock sl (mapLock);

        for (auto& entry : slotParameters)
            entry.store (nullptr, std::memory_order_release);
    }

    // One message for the whole map, where clearing slot by slot would send one for each filled
    // slot.
    hostMapBroadcaster.sendChangeMessage();
}

//==============================================================================
bool BasePlugin::isHostParametersMapXml (const juce::XmlElement* element) const
{
    return XmlReader::hasTag (element, "HostParametersMap")
        && XmlReader::getAttribute (*element, "name").equalsIgnoreCase (getPluginName());
}

void BasePlugin::loadHostParametersMap (const juce::XmlElement* element)
{
    // Tested before anything is cleared, so a map of another plugin leaves the present one as it
    // is.
    if (! isHostParametersMapXml (element))
        return;

    // The map is replaced, not merged: slots the XML does not name end up empty.
    clearHostParametersMap();

    for (auto* assign : element->getChildIterator())
    {
        if (! XmlReader::hasTag (assign, "assign"))
            continue;

        // A slot number outside 1..128 is skipped whole: it does not move its parameter either.
        // Checked before counting from 0: the reader saturates, so -2147483648 may come back.
        const int number = XmlReader::parseLeadingInt (XmlReader::getAttribute (*assign, "hostParam"));

        if (number < 1 || number > numHostSlots)
            continue;

        // hostParam="5" is slot 4; createHostParametersMapXml adds the 1 back.
        const int slot = number - 1;

        // Later entries win: a parameter named twice keeps its last slot, and a slot named twice
        // its last parameter. A name that yields no parameter empties its slot.
        auto* parameter = parameterManager.getParameterByName (XmlReader::getAttribute (*assign, "pluginParam"));
        assignHostParameterToParameter (slot, parameter, false);
    }

    // One refresh for the whole map, also when it emptied slots.
    notifyHostOfMapChange();
}

std::unique_ptr<juce::XmlElement> BasePlugin::createHostParametersMapXml() const
{
    auto root = std::make_unique<juce::XmlElement> ("HostParametersMap");
    root->setAttribute ("name", getPluginName());

    for (int slot = 0; slot < numHostSlots; ++slot)
    {
        // Empty slots are left out, which is enough because loading clears the map first.
        // Parameters are written by name, so renaming one breaks its entry in saved maps.
        if (auto* parameter = getSlotParameter (slot))
        {
            auto* assign = root->createNewChildElement ("assign");
            assign->setAttribute ("hostParam", slot + 1);
            assign->setAttribute ("pluginParam", parameter->getName());
        }
    }

    return root;
}

// Returns an empty string on success and otherwise a message for the user. Both refusals come
// before the map is touched.
juce::String BasePlugin::loadHostParametersMapFile (const juce::File& file, bool nameInFull)
{
    XmlReader::Failure failure {};
    const auto root = XmlReader::parseFile (file, false, &failure, XmlReader::hostParametersMap);
    const auto shownName = nameInFull ? file.getFullPathName() : file.getFileName();

    if (root == nullptr)
        return XmlReader::describeFile (shownName, failure, XmlReader::hostParametersMap);

    // loadHostParametersMap makes the same test but returns silently; it is made here to have
    // something to say.
    if (! isHostParametersMapXml (root.get()))
        return "'" + shownName + "' is not a host parameters map of " + getPluginName() + ".";

    loadHostParametersMap (root.get());
    return {};
}

bool BasePlugin::saveHostParametersMapFile (const juce::File& file) const
{
    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;

    const auto root = createHostParametersMapXml();
    return SafeFileWriter::writeXml (file, *root, format);
}

juce::String BasePlugin::getDefaultHostParametersMapResourceName() const
{
    // A short name of "Abc" gives "default.abchpmap": only the part after "default" needs
    // lowering.
    return "default" + ("." + getPluginShortName() + "hpmap").toLowerCase();
}

void BasePlugin::loadHostParametersMapAtStart()
{
    // With this set, the chosen file is the only source: if it fails, the problem is reported and
    // the bundled map is not tried.
    if (hostMapLoadAtStart)
    {
        // Named in full: the file was named in the settings, perhaps long ago.
        if (const auto problem = loadHostParametersMapFile (hostMapFile, true); problem.isNotEmpty())
            reportUnreadableInput ("Default host parameters map: " + problem);

        return;
    }

    // Without such a resource the map stays as it is, and nothing is reported.
    if (const auto root = getBundleResourceAsXml (getDefaultHostParametersMapResourceName()))
        loadHostParametersMap (root.get());
}
