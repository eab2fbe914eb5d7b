/*
 * Builds the parameters from XML definitions and routes calls to them. loadDefinitions empties the
 * manager, then passes each usable element through createParameter and addParameter, which enters
 * the result in the lookup before the owning list. Calls for a single parameter go straight to the
 * lookup without listLock, while list changes and walks over all parameters hold it. Setters here
 * pass notify as true, so the listeners of a changed parameter run on the calling thread before
 * the call returns.
 */
#include "framework/parameters/ParameterManager.h"

#include "framework/parameters/AnswerParameter.h"
#include "framework/parameters/BoolParameter.h"
#include "framework/parameters/EnumParameter.h"
#include "framework/parameters/FloatParameter.h"
#include "framework/parameters/IntParameter.h"
#include "framework/parameters/LogicParameter.h"
#include "framework/parameters/NoteParameter.h"
#include "framework/parameters/ParameterText.h"
#include "framework/parameters/StateParameter.h"
#include "framework/parameters/StringParameter.h"
#include "framework/presets/Preset.h"
#include "framework/resources/BundleResources.h"
#include "framework/resources/XmlReader.h"

namespace
{
    // True when the first non-blank character is one of 1, y, Y, t, T.
    bool readAutomatable (const juce::String& text)
    {
        // Blank text yields the terminating null character, which matches none of these, so the
        // answer is false.
        const auto first = text.trimStart()[0];
        return first == '1' || first == 'y' || first == 'Y' || first == 't' || first == 'T';
    }

    // The fallback stands in only for an absent attribute; one that is present goes through the
    // text parser, whatever it contains.
    float readNumber (const juce::XmlElement& definition, const char* attribute, float fallback)
    {
        return XmlReader::hasAttribute (definition, attribute)
                 ? ParameterText::readFloat (XmlReader::getAttribute (definition, attribute))
                 : fallback;
    }

    int readInteger (const juce::XmlElement& definition, const char* attribute, int fallback)
    {
        return XmlReader::hasAttribute (definition, attribute)
                 ? ParameterText::readInteger (XmlReader::getAttribute (definition, attribute))
                 : fallback;
    }
}

ParameterManager::~ParameterManager()
{
    clear();
}

//==============================================================================
void ParameterManager::loadDefinitionsFromResource (const juce::String& resourceFileName)
{
    // The temporary that owns the XML lives until the end of this statement, so the raw pointer
    // stays valid for the whole call.
    loadDefinitions (getBundleResourceAsXml (resourceFileName).get());
}

void ParameterManager::loadDefinitions (const juce::XmlElement* root)
{
    clear();

    if (root == nullptr)
        return;

    // Read before the tag check, so a root with another tag still sets the application name but
    // creates no parameters.
    applicationName = XmlReader::getAttribute (*root, "application");

    if (! XmlReader::hasTag (root, "PluginParameters"))
        return;

    for (auto* definition : root->getChildIterator())
    {
        if (! XmlReader::hasTag (definition, "param"))
            continue;

        const int index = readInteger (*definition, "index", -1);
        const auto name = XmlReader::getAttribute (*definition, "name");

        // -1 marks a missing index here and is also what getParameterIndex answers for an unknown
        // name, so no definition may use it.
        if (index == -1 || name.isEmpty())
            continue;

        if (auto* parameter = createParameter (*definition, index, name))
        {
            // Set before addParameter, which may delete the object and otherwise makes it visible
            // to readers on other threads.
            parameter->setAutomatable (readAutomatable (XmlReader::getAttribute (*definition, "auto")));
            addParameter (parameter);
        }
    }
}

// The caller receives ownership. An absent type means "float", and an unknown type gives null,
// which loadDefinitions skips. Without limits in the definition, float and int parameters both
// range from 0 to 1.
Parameter* ParameterManager::createParameter (const juce::XmlElement& definition, int index, const juce::String& name)
{
    const auto type = XmlReader::getAttribute (definition, "type", "float");
    const auto value = XmlReader::getAttribute (definition, "value");

    if (type == "float")
    {
        return new FloatParameter (index, name, readNumber (definition, "min", 0.0f),
                                   readNumber (definition, "max", 1.0f), ParameterText::readFloat (value));
    }

    if (type == "int")
    {
        return new IntParameter (index, name, readInteger (definition, "min", 0),
                                 readInteger (definition, "max", 1), ParameterText::readInteger (value));
    }

    if (type == "string")  return new StringParameter (index, name, value);
    if (type == "bool")    return new BoolParameter (index, name, value);
    if (type == "state")   return new StateParameter (index, name, value);
    if (type == "logic")   return new LogicParameter (index, name, value);
    if (type == "answer")  return new AnswerParameter (index, name, value);
    if (type == "enum")    return new EnumParameter (index, name, XmlReader::getAttribute (definition, "enum"), value);
    if (type == "note")    return new NoteParameter (index, name, value);

    return nullptr;
}

void ParameterManager::clear()
{
    const juce::ScopedLock sl (listLock);
    // The lookup is emptied first, so that it never points to parameters the next line has
    // deleted.
    lookup.clear();
    parameters.clear();
}

// A false result can mean that the object is gone, so the caller must not use the pointer
// afterwards unless it knows that the parameter was already listed.
bool ParameterManager::addParameter (Parameter* parameter)
{
    if (parameter == nullptr)
        return false;

    const juce::ScopedLock sl (listLock);
    const int index = parameter->getIndex();
    const auto name = parameter->getName();

    // Listed exactly when entered in the maps: a constant-time membership test.
    if (lookup.findByIndex (index) == parameter)
        return false;

    // The order of the tests matters: insert does not look for duplicates itself, so both keys are
    // checked before it runs. It also refuses once 8192 entries are stored, and that parameter is
    // deleted as well.
    if (lookup.findByIndex (index) != nullptr || lookup.findByName (name) != nullptr
         || ! lookup.insert (parameter, index, name))
    {
        delete parameter;
        return false;
    }

    // Appending keeps the order of the definitions, which is the order of the walks below.
    parameters.add (parameter);
    return true;
}

//==============================================================================
Parameter* ParameterManager::getParameter (int index) const noexcept
{
    return lookup.findByIndex (index);
}

Parameter* ParameterManager::getParameterByName (const juce::String& name) const noexcept
{
    return lookup.findByName (name);
}

// Answers -1 for an unknown name; the modulation matrix stores this value in assignments whose
// parameter it cannot find.
int ParameterManager::getParameterIndex (const juce::String& name) const noexcept
{
    auto* parameter = lookup.findByName (name);
    return parameter != nullptr ? parameter->getIndex() : -1;
}

juce::String ParameterManager::getParameterName (int index) const
{
    auto* parameter = lookup.findByIndex (index);
    return parameter != nullptr ? parameter->getName() : juce::String();
}

//==============================================================================
float ParameterManager::getNormalisedValue (int index) const
{
    auto* parameter = lookup.findByIndex (index);
    return parameter != nullptr ? parameter->getNormalisedValue() : 0.0f;
}

int ParameterManager::getIntValue (int index) const
{
    auto* parameter = lookup.findByIndex (index);
    return parameter != nullptr ? parameter->getIntValue() : 0;
}

bool ParameterManager::getBoolValue (int index) const
{
    auto* parameter = lookup.findByIndex (index);
    return parameter != nullptr && parameter->getBoolValue();
}

juce::String ParameterManager::getText (int index) const
{
    auto* parameter = lookup.findByIndex (index);
    return parameter != nullptr ? parameter->getText() : juce::String();
}

void ParameterManager::setIntValue (int index, int value)
{
    if (auto* parameter = lookup.findByIndex (index))
        parameter->setIntValue (value, true);
}

void ParameterManager::setBoolValue (int index, bool value)
{
    if (auto* parameter = lookup.findByIndex (index))
        parameter->setBoolValue (value, true);
}

void ParameterManager::setText (int index, const juce::String& text)
{
    if (auto* parameter = lookup.findByIndex (index))
        parameter->setText (text, true);
}

void ParameterManager::setFromParameter (int index, const Parameter* source)
{
    auto* parameter = lookup.findByIndex (index);

    if (parameter != nullptr && source != nullptr)
        parameter->setFromParameter (*source, true);
}

// A vacant source index passes null on, and setFromParameter then leaves the destination as it
// was.
void ParameterManager::copyValue (int destinationIndex, int sourceIndex)
{
    setFromParameter (destinationIndex, lookup.findByIndex (sourceIndex));
}

//==============================================================================
void ParameterManager::forEachParameter (const std::function<void (const Parameter&)>& function) const
{
    // Held while the callbacks run. The lock is re-entrant, so a callback would not be stopped
    // from adding or clearing parameters, but it must not do so, because the loop is walking that
    // very list.
    const juce::ScopedLock sl (listLock);

    for (auto* parameter : parameters)
        function (*parameter);
}

// Reaches only the parameters present now; those added later need their own call.
void ParameterManager::addListenerToAll (Parameter::Listener* listener)
{
    const juce::ScopedLock sl (listLock);

    for (auto* parameter : parameters)
        parameter->addListener (listener);
}

// Registers without showing anything: unlike ParameterController::attachToParameter, it makes no
// first call, so the controller hears nothing until a value changes or sendAllValuesChanged runs.
void ParameterManager::addControllerToAll (Parameter::Listener* controller)
{
    const juce::ScopedLock sl (listLock);

    for (auto* parameter : parameters)
        parameter->addController (controller);
}

// Needed before a controller registered with all parameters is destroyed, because they keep raw
// pointers to it.
void ParameterManager::removeControllerFromAll (Parameter::Listener* controller)
{
    const juce::ScopedLock sl (listLock);

    for (auto* parameter : parameters)
        parameter->removeController (controller);
}

void ParameterManager::addListener (int index, Parameter::Listener* listener)
{
    if (auto* parameter = lookup.findByIndex (index))
        parameter->addListener (listener);
}

void ParameterManager::addController (int index, Parameter::Listener* controller)
{
    if (auto* parameter = lookup.findByIndex (index))
        parameter->addController (controller);
}

void ParameterManager::removeController (int index, Parameter::Listener* controller)
{
    if (auto* parameter = lookup.findByIndex (index))
        parameter->removeController (controller);
}

void ParameterManager::sendAllValuesChanged()
{
    // The listeners run inside this lock, so another thread that adds or clears parameters waits
    // until they have all returned.
    const juce::ScopedLock sl (listLock);

    for (auto* parameter : parameters)
        parameter->sendValueChangedAsync();
}

void ParameterManager::storeToPreset (Preset& preset, const juce::SparseSet<int>& indices) const
{
    // Emptied first, so values of indices outside the given set do not survive from an earlier
    // store.
    preset.clearValues();

    for (int r = 0; r < indices.getNumRanges(); ++r)
    {
        const auto range = indices.getRange (r);

        // 64-bit walk: a range may end at the top of the int range.
        for (juce::int64 i = range.getStart(); i < (juce::int64) range.getEnd(); ++i)
            preset.addValueFromParameter (lookup.findByIndex ((int) i));
    }

    // Sorted once, after the last value has been added.
    preset.sortParameters();
}
