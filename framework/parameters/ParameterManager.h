#pragma once

#include "framework/parameters/Parameter.h"
#include "framework/parameters/ParameterLookup.h"

#include <juce_core/juce_core.h>

#include <functional>

class Preset;

/**
    Owns every parameter of one plug-in instance, creates them from the
    definition file "parameters.xml" and finds them by index or by name.

    Lookups and by-index value access come from any thread, the audio thread
    included: they take no lock and allocate nothing (see ParameterLookup).
    Loading, adding and clearing happen on the message thread at start-up;
    clearing must not race with readers, since it deletes the parameters.
*/
class ParameterManager
{
public:
    ParameterManager() = default;
    virtual ~ParameterManager();

    //==============================================================================
    /** Reads the named bundle resource and loads it; a missing or unparsable file leaves the manager empty. */
    void loadDefinitionsFromResource (const juce::String& resourceFileName);

    /** Clears, then creates one parameter per valid "param" child of a "PluginParameters" root. */
    void loadDefinitions (const juce::XmlElement* root);

    void clear();

    /** Takes ownership. Refused (and deleted, unless it is already in the list) when the
        object, its index or its name is already registered: the first definition wins. */
    bool addParameter (Parameter* parameter);

    const juce::String& getApplicationName() const noexcept { return applicationName; }
    int getNumParameters() const noexcept                   { return parameters.size(); }

    //==============================================================================
    Parameter* getParameter (int index) const noexcept;
    Parameter* getParameterByName (const juce::String& name) const noexcept;
    int getParameterIndex (const juce::String& name) const noexcept;
    juce::String getParameterName (int index) const;

    //==============================================================================
    // A vacant index changes nothing and reads as 0, false or empty text.
    float getNormalisedValue (int index) const;
    int getIntValue (int index) const;
    bool getBoolValue (int index) const;
    juce::String getText (int index) const;

    void setIntValue (int index, int value);
    void setBoolValue (int index, bool value);
    void setText (int index, const juce::String& text);
    void setFromParameter (int index, const Parameter* source);
    void copyValue (int destinationIndex, int sourceIndex);

    //==============================================================================
    /** Calls the function for every parameter, in the order they were added (message thread). */
    void forEachParameter (const std::function<void (const Parameter&)>& function) const;

    void addListenerToAll (Parameter::Listener* listener);
    void addControllerToAll (Parameter::Listener* controller);
    void removeControllerFromAll (Parameter::Listener* controller);

    void addListener (int index, Parameter::Listener* listener);
    void addController (int index, Parameter::Listener* controller);
    void removeController (int index, Parameter::Listener* controller);

    /** Every parameter tells its listeners its value now and its controllers later. */
    void sendAllValuesChanged();

    /** Replaces the preset's values by the current values of the given indices, sorted by index. */
    void storeToPreset (Preset& preset, const juce::SparseSet<int>& indices) const;

private:
    static Parameter* createParameter (const juce::XmlElement& definition, int index, const juce::String& name);

    juce::OwnedArray<Parameter> parameters;
    juce::String applicationName;
    ParameterLookup lookup;
    // Serialises the writers (add, clear) and the walks over the list.
    juce::CriticalSection listLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterManager)
};
