/*
 * Keeps two maps in step so that event names resolve to numbers and numbers back to names. Pairs
 * from XML and from the built-in list both go in through addEvent, so the same rule on duplicates
 * covers them. Lookups only read the maps and report a miss by -1 or an empty string.
 */
#include "framework/events/EventsRegistry.h"

#include "framework/resources/BundleResources.h"
#include "framework/resources/XmlReader.h"

bool EventsRegistry::addEvent (int number, const juce::String& name)
{
    // Both halves are checked before either map is touched, so a refused pair leaves no one-sided
    // entry behind.
    if (numberByName.count (name) != 0 || nameByNumber.count (number) != 0)
        return false;

    numberByName.emplace (name, number);
    nameByNumber.emplace (number, name);
    return true;
}

void EventsRegistry::registerBuiltInEvents()
{
    static const char* const names[] = {
        "Options", "About", "Select next preset", "Select previous preset", "Browse presets",
        "Save preset", "Save preset as", "Copy current preset", "Paste copied preset",
        "Store current preset", "Toggle Midi Learn",
    };

    int number = firstBuiltInEvent;

    // The number advances even when a pair is refused, so each name keeps its place in the list:
    // "Save preset" is offered as 1005 whether or not 1000 was free.
    for (const char* name : names)
        registerEvent (name, number++);
}

int EventsRegistry::getEventId (const juce::String& name) const
{
    const auto found = numberByName.find (name);
    return found != numberByName.end() ? found->second : -1;
}

juce::String EventsRegistry::getEventName (int number) const
{
    const auto found = nameByNumber.find (number);
    return found != nameByNumber.end() ? found->second : juce::String();
}

juce::String EventsRegistry::getEventDisplayName (int number) const
{
    const juce::String name = getEventName (number);

    if (name.isEmpty())
        return {};

    return name.substring (0, 1).toUpperCase() + name.substring (1).toLowerCase();
}

void EventsRegistry::clear()
{
    numberByName.clear();
    nameByNumber.clear();
}

void EventsRegistry::loadFromXml (const juce::XmlElement* element)
{
    clear();

    if (! XmlReader::hasTag (element, "EventsMap"))
        return;

    // The result of addEvent is ignored: a child that repeats an earlier uid or name is skipped
    // and reading goes on.
    for (auto* event : element->getChildIterator())
        if (XmlReader::hasTag (event, "event"))
            addEvent (XmlReader::parseLeadingInt (XmlReader::getAttribute (*event, "uid")),
                      XmlReader::getAttribute (*event, "name"));
}

void EventsRegistry::loadFromResource (const juce::String& resourceName)
{
    if (const auto xml = getBundleResourceAsXml (resourceName))
        loadFromXml (xml.get());
}
