#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** The two-way map between editor event names (as skins write them) and
    event numbers (as the editor dispatches them). A name and a number each
    occur at most once; the first registration wins. */
class EventsRegistry
{
public:
    EventsRegistry() = default;

    /** Adds the pair unless its number or its name is taken (then false). */
    bool addEvent (int number, const juce::String& name);
    void registerEvent (const juce::String& name, int number) { addEvent (number, name); }

    /** Registers the editor's own events 1000 to 1010, each unless its number
        or name is already used. Call after reading the file, which empties the registry. */
    void registerBuiltInEvents();

    /** The number of a name (case counts), -1 when absent. */
    int getEventId (const juce::String& name) const;
    int findEventId (const juce::String& name) const { return getEventId (name); }

    /** The name of a number, empty when absent. */
    juce::String getEventName (int number) const;

    /** The name with its first character in upper case and the rest in lower case. */
    juce::String getEventDisplayName (int number) const;

    int getNumEvents() const noexcept { return (int) numberByName.size(); }

    /** Empties the registry, then reads the "event" children of an "EventsMap"
        element (a foreign element leaves it empty). */
    void loadFromXml (const juce::XmlElement* element);

    /** Reads the named bundle resource; a missing or unparsable one changes nothing. */
    void loadFromResource (const juce::String& resourceName);

    void clear();

    static constexpr int firstBuiltInEvent = 1000;

private:
    std::map<juce::String, int> numberByName;
    std::map<int, juce::String> nameByNumber;

    JUCE_DECLARE_NON_COPYABLE (EventsRegistry)
};
