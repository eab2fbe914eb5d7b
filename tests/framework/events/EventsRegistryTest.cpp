/*
 * Feeds small XML documents and the built-in set into an event registry and checks which pairs of
 * number and name survive. Reading XML empties the registry first, so the built-ins are registered
 * after it and give way wherever the file already took their number or name. The lookups then show
 * what is left: an unknown name gives -1, an unknown number an empty string.
 */
#include "framework/events/EventsRegistry.h"

#include <gtest/gtest.h>

namespace
{
    std::unique_ptr<juce::XmlElement> parse (const char* text)
    {
        return juce::parseXML (juce::String (text));
    }
}

TEST (EventsRegistry, FirstEntryWinsAndBuiltInsYieldToTheFile)
{
    EventsRegistry registry;
    registry.addEvent (500, "Stale");  // reading empties the registry first

    auto xml = parse (R"(<eventsmap>
        <event uid="1" name="Alpha"/>
        <event uid="1" name="Beta"/>
        <event uid="2" name="Alpha"/>
        <event uid="1001" name="Custom"/>
        <event uid="3" name="Options"/>
        <event name="No number"/>
        <other uid="4" name="Ignored"/>
    </eventsmap>)");

    registry.loadFromXml (xml.get());
    registry.registerBuiltInEvents();

    EXPECT_EQ (registry.getEventId ("Stale"), -1);
    EXPECT_EQ (registry.getEventName (1), juce::String ("Alpha"));
    // A pair is dropped when either half is taken: "Beta" reuses number 1 and the second "Alpha"
    // reuses the name, so number 2 stays without a name.
    EXPECT_EQ (registry.getEventId ("Beta"), -1);
    EXPECT_EQ (registry.getEventId ("Alpha"), 1);
    EXPECT_EQ (registry.getEventName (2), juce::String());
    // A missing uid reads as 0 and is stored under that number, unlike the -1 of an unknown name.
    EXPECT_EQ (registry.getEventId ("No number"), 0);
    EXPECT_EQ (registry.getEventId ("Ignored"), -1);

    // 1001 "About" and 1000 "Options" collide with the file: the file's pairs stay.
    EXPECT_EQ (registry.getEventName (1001), juce::String ("Custom"));
    EXPECT_EQ (registry.getEventId ("About"), -1);
    EXPECT_EQ (registry.getEventId ("Options"), 3);
    EXPECT_EQ (registry.getEventName (1000), juce::String());
    EXPECT_EQ (registry.getEventId ("Toggle Midi Learn"), 1010);
    EXPECT_EQ (registry.getEventId ("Select next preset"), 1002);
}

TEST (EventsRegistry, LookupsAndDisplayNames)
{
    EventsRegistry registry;
    registry.registerBuiltInEvents();
    EXPECT_EQ (registry.getNumEvents(), 11);

    // getEventId compares case exactly. The display name keeps a capital first letter and lowers
    // the rest.
    EXPECT_EQ (registry.getEventId ("toggle midi learn"), -1);
    EXPECT_EQ (registry.findEventId ("Toggle Midi Learn"), 1010);
    EXPECT_EQ (registry.getEventDisplayName (1010), juce::String ("Toggle midi learn"));
    EXPECT_EQ (registry.getEventDisplayName (42), juce::String());
    EXPECT_FALSE (registry.addEvent (1010, "Another"));
    EXPECT_FALSE (registry.addEvent (7, "About"));
    EXPECT_TRUE (registry.addEvent (7, "seven"));
    EXPECT_EQ (registry.getEventDisplayName (7), juce::String ("Seven"));
}

TEST (EventsRegistry, ForeignOrEmptyElementsLeaveItEmpty)
{
    EventsRegistry registry;

    for (const char* text : { "<EventsMap/>", "<Other><event uid='1' name='A'/></Other>" })
    {
        // Filled before each read, so a count of 0 proves that even a foreign root empties the
        // registry.
        registry.registerBuiltInEvents();
        auto xml = parse (text);
        registry.loadFromXml (xml.get());
        EXPECT_EQ (registry.getNumEvents(), 0) << text;
    }

    registry.registerBuiltInEvents();
    registry.loadFromXml (nullptr);
    EXPECT_EQ (registry.getNumEvents(), 0);
}

TEST (EventsRegistry, ShippedResourceReadsWithoutCollisions)
{
    auto xml = juce::parseXML (juce::File (PLIX_SOURCE_DIR).getChildFile ("resources/events.xml"));
    ASSERT_NE (xml, nullptr);

    EventsRegistry registry;
    registry.loadFromResource ("events.xml");
    const int fromFile = registry.getNumEvents();
    // Equal counts mean that each child element was accepted, with no number or name used twice.
    EXPECT_EQ (fromFile, xml->getNumChildElements());

    registry.registerBuiltInEvents();
    EXPECT_EQ (registry.getNumEvents(), fromFile + 11);

    // A missing resource changes nothing.
    registry.loadFromResource ("missing.xml");
    EXPECT_EQ (registry.getNumEvents(), fromFile + 11);
}
