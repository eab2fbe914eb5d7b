#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <vector>

namespace skingen
{
    /** How a widget is drawn; one painter per kind (SkinArt). */
    enum class Art
    {
        knob, smallKnob, selector, toggle, stepGate, stepTie, lengthStep, button, tabButton, layerButton,
        padlock, led, meter, textDisplay, numericDisplay, noteDisplay, channelDisplay, bender, modWheel,
        keyboard, matrix, panel
    };

    /** One skin element: the skin.xml tag and name, its place in its panel (in the
        units of the compact skin), its bindings and how it looks. */
    struct Widget
    {
        juce::String tag, name;
        juce::Rectangle<int> bounds;
        juce::String param;                                   // bound parameter name, empty when none
        std::vector<std::pair<juce::String, juce::String>> actions;  // action type, event name
        Art art = Art::knob;
        juce::String label;                                   // printed on the panel under the widget
        juce::String text;                                    // printed on the widget itself (buttons)
        juce::StringArray states;                             // texts of the states (selectors, buttons), or one per frame (lights)
        int digits = 0;                                       // numeric displays
        int minValue = 0, maxValue = 0;
        /** Widgets of one group share a place: only one of them shows at a time. */
        juce::String alternateGroup;
    };

    /** A titled frame drawn on a panel's background behind its widgets. */
    struct Section
    {
        juce::Rectangle<int> bounds;
        juce::String title;
    };

    struct Panel
    {
        juce::String name;
        juce::Rectangle<int> bounds;                  // inside its parent panel
        std::vector<Section> sections;
        std::vector<std::pair<juce::Rectangle<int>, juce::String>> notes;  // free texts on the background
        std::vector<std::pair<juce::Rectangle<int>, juce::String>> pictures;  // small drawings: "saws", "envelope", "insert"
        std::vector<Widget> widgets;
        std::vector<std::unique_ptr<Panel>> panels;   // nested panels, written before the widgets
        /** Panels of one group share a place (the views, the insert effects, the bottom strips). */
        juce::String alternateGroup;
        /** Drawn as the top bar (the main panel) rather than as a plain view. */
        bool isMain = false;
    };

    /** The parameters' definitions: names, kinds, ranges, option names and defaults. */
    class ParameterTable
    {
    public:
        explicit ParameterTable (const juce::File& parametersXml);

        bool isValid() const noexcept { return ! byName.empty(); }
        bool exists (const juce::String& name) const;
        /** Option names of an enum, or the values of an int; empty for other kinds. */
        juce::StringArray getStates (const juce::String& name) const;
        /** The default value on the 0..1 scale the widgets show. */
        float getDefaultNormalised (const juce::String& name) const;
        juce::String getType (const juce::String& name) const;
        std::pair<int, int> getIntRange (const juce::String& name) const;

    private:
        const juce::XmlElement* find (const juce::String& name) const;

        std::unique_ptr<juce::XmlElement> document;
        std::map<juce::String, const juce::XmlElement*> byName;
    };

    /** The design size of the compact skin; the no-keyboard strip ends at 0.677 of its height. */
    constexpr int designWidth = 1280;
    constexpr int designHeight = 690;
    constexpr int keyboardStripTop = 452;
    constexpr int noKeyboardStripHeight = 15;

    /** The whole skin in compact units: the main panel with the top bar, the three
        views, the insert-effect panels and the two bottom strips. */
    std::unique_ptr<Panel> buildLayout (const ParameterTable& parameters);
}
