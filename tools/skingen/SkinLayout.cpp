/*
 * Lays out the whole skin as a tree of panels, each filled with sections, notes, pictures and
 * widgets at fixed pixel positions. ParameterTable reads the parameter XML and answers questions
 * about a parameter by name; a Builder turns a position and a parameter name into a widget and
 * appends it to the one panel it was made for. The build functions fill a block from its origin,
 * the view functions place these blocks, and buildLayout hangs views, bottom strips and top bar on
 * the main panel. The table must be loaded before building, because selectors and numeric displays
 * take their states and ranges from it when they are added. Alternatives for one place share an
 * alternateGroup, and the order in which they are added decides which lies on top.
 */
#include "SkinLayout.h"

namespace skingen
{
//==============================================================================
ParameterTable::ParameterTable (const juce::File& parametersXml)
    : document (juce::parseXML (parametersXml))
{
    // A file that is missing or does not parse leaves the map empty. Lookups then find nothing and
    // the getters give their fallbacks: an empty string, an empty list, the range 0 to 0 or the
    // default 0.
    if (document == nullptr)
        return;

    // The map holds pointers into the parsed document, so they are good only as long as the
    // document lives. If two entries carry the same name, the later one wins.
    for (auto* param : document->getChildWithTagNameIterator ("param"))
        byName[param->getStringAttribute ("name")] = param;
}

// Tries the exact name first and only then the layer form, so a parameter listed under its full
// name takes precedence over the rule for clones. Returns null when neither matches; the getters
// below all check for that.
const juce::XmlElement* ParameterTable::find (const juce::String& name) const
{
    if (auto it = byName.find (name); it != byName.end())
        return it->second;

    // The processor clones the current-layer parameters for each layer as "Layer <n> <name>".
    if (name.startsWith ("Layer ") && name.length() > 8 && juce::CharacterFunctions::isDigit (name[6]) && name[7] == ' ')
    {
        // In "Layer 3 Tune" the digit is at position 6 and the parameter's own name starts at
        // position 8, which gives layer 3 and "Tune". The length test above ensures that at least
        // one character follows the second space.
        const int layer = name[6] - '0';
        const auto* own = find (name.substring (8));

        // "Layer 0 Tune" and "Layer 9 Tune" pass the digit test but are turned down here, since
        // layers run from 1 to 8.
        if (layer >= 1 && layer <= 8 && own != nullptr)
        {
            // Only parameters with an index from 3 to 192 have layer clones, so a prefixed name
            // outside that range counts as unknown even though the plain name exists. An entry
            // without an index reads as 0 and is refused too. The clone gets the plain parameter's
            // element, and with it the same type, range and default.
            const int index = own->getIntAttribute ("index");
            return index >= 3 && index <= 192 ? own : nullptr;
        }
    }

    return nullptr;
}

// Goes through find, so the layer forms of a parameter exist as well as the names listed in the
// XML.
bool ParameterTable::exists (const juce::String& name) const { return find (name) != nullptr; }

juce::String ParameterTable::getType (const juce::String& name) const
{
    // An unknown name gives an empty type, the same answer as a known parameter without a type
    // attribute; use exists to tell the two apart.
    auto* p = find (name);
    return p != nullptr ? p->getStringAttribute ("type") : juce::String();
}

std::pair<int, int> ParameterTable::getIntRange (const juce::String& name) const
{
    // The range 0 to 0 stands for an unknown parameter, and also results when the entry has no min
    // and max attributes.
    auto* p = find (name);
    return p != nullptr ? std::pair<int, int> { p->getIntAttribute ("min"), p->getIntAttribute ("max") } : std::pair<int, int> { 0, 0 };
}

// Lists the texts a stepped parameter can show, in the order of its values. Types other than enum
// and int give an empty list, so a selector made for one of those has no states unless its caller
// passes texts.
juce::StringArray ParameterTable::getStates (const juce::String& name) const
{
    auto* p = find (name);

    if (p == nullptr)
        return {};

    const auto type = p->getStringAttribute ("type");

    if (type == "enum")
        return juce::StringArray::fromTokens (p->getStringAttribute ("enum"), ";", {});

    juce::StringArray values;

    // Both ends are included: min 1 and max 4 give "1", "2", "3", "4". A max below min gives an
    // empty list.
    if (type == "int")
        for (int v = p->getIntAttribute ("min"); v <= p->getIntAttribute ("max"); ++v)
            values.add (juce::String (v));

    return values;
}

// Maps the default onto 0 to 1 according to the parameter's type. Whatever cannot be mapped, such
// as an unknown name or an empty range, comes out as 0.
float ParameterTable::getDefaultNormalised (const juce::String& name) const
{
    auto* p = find (name);

    if (p == nullptr)
        return 0.0f;

    const auto type = p->getStringAttribute ("type");
    const auto value = p->getStringAttribute ("value");

    if (type == "state")
        return value == "on" ? 1.0f : 0.0f;

    if (type == "enum")
    {
        // The options are spread evenly from 0 to 1, so the third of five gives 2 / 4 = 0.5. A
        // default that is not among the options has index -1, which jmax raises to 0, and the size
        // test avoids dividing by zero when there is only one option.
        const auto options = getStates (name);
        return options.size() > 1 ? (float) juce::jmax (0, options.indexOf (value)) / (float) (options.size() - 1) : 0.0f;
    }

    // Linear between min and max: a default of 0 in a range from -50 to 50 gives 50 / 100 = 0.5. A
    // default outside the range is clamped to the nearer end, and a range without width gives 0.
    const double lo = p->getDoubleAttribute ("min"), hi = p->getDoubleAttribute ("max");
    return hi > lo ? (float) juce::jlimit (0.0, 1.0, (value.getDoubleValue() - lo) / (hi - lo)) : 0.0f;
}

//==============================================================================
namespace
{
    // Grid of the compact skin: a knob cell, a small knob cell (mixer), a row.
    constexpr int cell = 46, knobSize = 32, rowHeight = 54;
    // The cells are the pitch between neighbouring knobs, the knob sizes the dials inside them. A
    // dial is centred, so it has (46 - 32) / 2 = 7 pixels free on each side in a large cell and
    // (38 - 26) / 2 = 6 in a small one.
    constexpr int smallCell = 38, smallKnobSize = 26;
    constexpr int titleHeight = 17;

    juce::String compact (const juce::String& parameterName)
    {
        // Makes the stem of a widget name from a parameter name: "Chorus Dry/Wet" becomes
        // "ChorusDryWet", and its knob "ChorusDryWetKnob". Parameters that differ only in the
        // removed characters would end up with the same stem.
        return parameterName.removeCharacters (" /-.");
    }

    /** Puts widgets into one panel; every helper returns the widget so a line can adjust it. */
    class Builder
    {
    public:
        // Keeps references to both arguments, so the panel and the table have to outlive the
        // builder.
        Builder (Panel& p, const ParameterTable& t) : panel (p), parameters (t) {}

        Section& section (int x, int y, int w, int h, const juce::String& title)
        {
            // The rectangle is the outer frame with the title inside it. Blocks therefore pass a y
            // that is 20 above their first row, to leave room for the title.
            panel.sections.push_back ({ { x, y, w, h }, title });
            return panel.sections.back();
        }

        Widget& add (Widget w)
        {
            // The returned reference is meant for adjusting the widget at once. Adding another
            // widget may move the list's elements, so finish with one reference before calling a
            // helper again.
            panel.widgets.push_back (std::move (w));
            return panel.widgets.back();
        }

        /** A knob centred in the cell at (x, y), its label under it. */
        Widget& knob (int x, int y, const juce::String& param, const juce::String& label, const juce::String& name = {})
        {
            Widget w;
            w.tag = "Knob"; w.art = Art::knob; w.param = param; w.label = label;
            // The derived name is used unless the caller gives one, which is done where a widget
            // needs a name that does not follow from its parameter.
            w.name = name.isNotEmpty() ? name : compact (param) + "Knob";
            // The bounds cover the dial only, so the row height of 54 leaves 22 pixels below it
            // for the label. With x = 10 the dial starts at 17.
            w.bounds = { x + (cell - knobSize) / 2, y, knobSize, knobSize };
            return add (w);
        }

        Widget& smallKnob (int x, int y, const juce::String& param, const juce::String& label)
        {
            Widget w;
            w.tag = "Knob"; w.art = Art::smallKnob; w.param = param; w.label = label;
            w.name = compact (param) + "Knob";
            // Works like knob on the narrower grid; at x = 10 the dial starts at 16. The name
            // comes from the parameter here, with no way to pass another.
            w.bounds = { x + (smallCell - smallKnobSize) / 2, y, smallKnobSize, smallKnobSize };
            return add (w);
        }

        /** A stepped value shown as text in a small window; dragged up or down. */
        Widget& selector (int x, int y, int width, const juce::String& param, const juce::String& label,
                          const juce::String& name = {}, juce::StringArray texts = {})
        {
            Widget w;
            w.tag = "Switch"; w.art = Art::selector; w.param = param; w.label = label;
            w.name = name.isNotEmpty() ? name : compact (param) + "Switch";
            // Texts from the caller replace the parameter's own state names, and their order then
            // has to be that of the parameter's values.
            w.states = texts.isEmpty() ? parameters.getStates (param) : texts;
            // The window is moved down by 7 so that its middle, 7 + 9 = 16, is level with the
            // middle of a 32 pixel knob in the same row. Callers that want the window's top at a
            // given y pass y - 7.
            w.bounds = { x, y + 7, width, 18 };
            return add (w);
        }

        Widget& toggle (int x, int y, int width, const juce::String& param, const juce::String& text, const juce::String& name = {})
        {
            Widget w;
            w.tag = "ToggleButton"; w.art = Art::toggle; w.param = param; w.text = text;
            w.name = name.isNotEmpty() ? name : compact (param) + "Toggle";
            // Unlike a selector, a toggle sits exactly at the given y. To centre one beside a
            // knob, callers add 8 for a large dial (8 + 8 = 16) or 5 for a small one (5 + 8 = 13).
            w.bounds = { x, y, width, 16 };
            return add (w);
        }

        Widget& button (int x, int y, int width, const juce::String& name, const juce::String& text,
                        const juce::String& event, const juce::String& ctrlEvent = {}, int height = 18)
        {
            Widget w;
            w.tag = "Button"; w.art = Art::button; w.name = name; w.text = text;
            // A button is tied to no parameter and acts only through the event it sends on a
            // click. The event with Ctrl is added only when a name is given, so that no empty
            // action ends up in the list.
            w.actions.push_back ({ "onClick", event });
            if (ctrlEvent.isNotEmpty())
                w.actions.push_back ({ "onClickWithCtrl", ctrlEvent });
            w.bounds = { x, y, width, height };
            return add (w);
        }

        Widget& multiState (int x, int y, int width, int height, const juce::String& name, Art art,
                            juce::StringArray states, const juce::String& event = {})
        {
            Widget w;
            // The number of entries is the number of states, even if the texts are empty: { "", ""
            // } makes a button with two states and no text. No parameter is set here; callers that
            // need one set it on the returned widget.
            w.tag = "MultiStateButton"; w.art = art; w.name = name; w.states = std::move (states);
            if (event.isNotEmpty())
                w.actions.push_back ({ "onClick", event });
            w.bounds = { x, y, width, height };
            return add (w);
        }

        Widget& led (juce::Rectangle<int> r, const juce::String& name, int frames = 2)
        {
            Widget w;
            w.tag = "Animation"; w.art = Art::led; w.name = name;
            // The blank entries only carry the count: the list's length tells how many frames the
            // animation has, such as 2 for a light, 16 for an LFO and 24 for a meter.
            for (int i = 0; i < frames; ++i)
                w.states.add ({});
            w.bounds = r;
            return add (w);
        }

        Widget& textDisplay (juce::Rectangle<int> r, const juce::String& name, const juce::String& param)
        {
            Widget w;
            w.tag = "Display"; w.art = Art::textDisplay; w.name = name; w.param = param;
            w.bounds = r;
            return add (w);
        }

        Widget& numeric (juce::Rectangle<int> r, const juce::String& name, const juce::String& param, int digits,
                         const juce::String& label)
        {
            Widget w;
            w.tag = "NumericDisplay"; w.art = Art::numericDisplay; w.name = name; w.param = param; w.label = label;
            w.digits = digits;
            // The range is read from the table when the display is added; a parameter the table
            // does not know leaves it at 0 to 0.
            std::tie (w.minValue, w.maxValue) = parameters.getIntRange (param);
            w.bounds = r;
            return add (w);
        }

        /** Previous, next, browse and save buttons after a preset name; returns the x after them. */
        int presetButtons (int x, int y, const juce::String& prefix, const juce::String& previous, const juce::String& next,
                           const juce::String& browse, const juce::String& save, const juce::String& saveAs)
        {
            // The four buttons take 142 pixels, and the returned x leaves a gap of 4 after them:
            // starting at 406, the next control goes to 552. The prefix builds the widget names,
            // while the event names are passed in full because they follow no common pattern. SAVE
            // sends its second event when clicked with Ctrl.
            button (x, y, 22, prefix + "PreviousButton", "<", previous);
            button (x + 24, y, 22, prefix + "NextButton", ">", next);
            button (x + 50, y, 50, prefix + "BrowseButton", "BROWSE", browse);
            button (x + 102, y, 40, prefix + "SaveButton", "SAVE", save, saveAs);
            return x + 146;
        }

        Panel& panel;
        const ParameterTable& parameters;
    };

    std::unique_ptr<Panel> makePanel (const juce::String& name, juce::Rectangle<int> bounds, const juce::String& group = {})
    {
        // Panels with the same group are alternatives for one place. An empty group, the default,
        // marks a panel that stands on its own.
        auto p = std::make_unique<Panel>();
        p->name = name;
        p->bounds = bounds;
        p->alternateGroup = group;
        return p;
    }

    //==========================================================================
    void buildTopBar (Builder& b)
    {
        // Presets: the whole setup and the current layer's timbre.
        b.panel.notes.push_back ({ { 160, 12, 48, 18 }, "PRESET" });
        b.textDisplay ({ 212, 10, 190, 20 }, "GlobalPresetNameDisplay", "Preset Name");
        // The column after the preset buttons starts at 552. SETTINGS, COPY and PASTE follow at
        // 552, 614 and 658 in the timbre row, and both rows end at 702, just before the layer
        // notes at 706.
        int x = b.presetButtons (406, 11, "GlobalPreset", "Select previous preset", "Select next preset",
                                 "Browse presets", "Save preset", "Save preset as");
        b.button (x, 11, 58, "GlobalPresetSettingsButton", "SETTINGS", "Global Preset Settings");
        // The offset of 106 puts ABOUT right above PASTE, with the place above COPY left empty.
        b.button (x + 106, 11, 44, "AboutButton", "ABOUT", "About");

        b.panel.notes.push_back ({ { 160, 42, 48, 18 }, "TIMBRE" });
        b.textDisplay ({ 212, 40, 190, 20 }, "TimbreNameDisplay", "Timbre Name");
        x = b.presetButtons (406, 41, "Timbre", "Previous Timbre", "Next Timbre", "Browse Timbres",
                             "Save Timbre", "Save Timbre As");
        b.button (x, 41, 58, "TimbreSettingsButton", "SETTINGS", "Timbre Preset Settings");
        b.button (x + 62, 41, 40, "TimbreCopyButton", "COPY", "Copy Timbre");
        b.button (x + 106, 41, 44, "TimbrePasteButton", "PASTE", "Paste Timbre");

        // Layers: select buttons over their padlocks.
        b.panel.notes.push_back ({ { 706, 12, 40, 18 }, "LAYER" });
        b.panel.notes.push_back ({ { 706, 42, 40, 18 }, "LOCK" });
        for (int i = 1; i <= 8; ++i)
        {
            // Layer buttons are 34 wide at a pitch of 38, so the eighth spans 1014 to 1048 and
            // stays clear of the view tabs at 1062. Both states of a button show the layer's
            // number.
            const auto n = juce::String (i);
            b.multiState (748 + (i - 1) * 38, 10, 34, 20, "Layer" + n + "SelectButton", Art::layerButton, { n, n },
                          "Select Layer " + n);
            // The padlock has no event and no parameter, so its name is the only thing that links
            // it to a layer.
            b.multiState (748 + (i - 1) * 38, 41, 34, 18, "Layer" + n + "PadlockButton", Art::padlock, { "", "" });
        }

        // Views, MIDI learn and activity, options.
        b.multiState (1062, 10, 68, 20, "SelectViewSynthButton", Art::tabButton, { "SYNTH", "SYNTH" }, "View Synthesis");
        b.multiState (1132, 10, 68, 20, "SelectViewFMMButton", Art::tabButton, { "MATRIX", "MATRIX" }, "View Modulation Matrix");
        b.multiState (1202, 10, 68, 20, "SelectViewMixerButton", Art::tabButton, { "MIXER", "MIXER" }, "View Mixer");
        b.multiState (1062, 41, 78, 18, "MidiLearnButton", Art::tabButton, { "MIDI LEARN", "MIDI LEARN" }, "Toggle Midi Learn");
        b.led ({ 1146, 45, 10, 10 }, "MidiActivityLed");
        b.panel.notes.push_back ({ { 1158, 41, 32, 18 }, "MIDI" });
        b.button (1202, 41, 68, "OptionsButton", "OPTIONS", "Options");
    }

    //==========================================================================
    void buildOscillator (Builder& b, int x0, int y0)
    {
        // The frame starts 4 left of and 20 above the block's origin, a pattern the other blocks
        // repeat. Its width is six cells and a margin of 4 on both sides, 6 * 46 + 8 = 284; its
        // height is the title space, three rows and 4 pixels, 20 + 162 + 4 = 186.
        b.section (x0 - 4, y0 - 20, 284, 186, "OSCILLATOR  /  PITCH");
        const int r0 = y0, r1 = y0 + rowHeight, r2 = y0 + 2 * rowHeight;

        b.selector (x0 + 4, r0, 38, "Oscillator Octave", "OCTAVE");
        b.knob (x0 + cell, r0, "Fixed Pitch", "FIXED");
        b.knob (x0 + 2 * cell, r0, "Tune", "TUNE");
        // Three toggles, 16 high and 18 apart, end at 52 and so fit into one row of 54. Their 130
        // pixels start in the fourth column and stay inside the section's six cells.
        b.toggle (x0 + 3 * cell + 4, r0, 130, "Keyboard Tracking", "KEYBOARD TRACK");
        b.toggle (x0 + 3 * cell + 4, r0 + 18, 130, "Octave Moves Cutoff", "OCTAVE MOVES CUTOFF");
        b.toggle (x0 + 3 * cell + 4, r0 + 36, 130, "Oscillators Hard Restart", "HARD RESTART");

        b.knob (x0, r1, "Pulse Width", "PW");
        b.knob (x0 + cell, r1, "PWM Depth", "PWM");
        b.selector (x0 + 2 * cell, r1, 44, "PWM Source", "PWM SRC");
        b.toggle (x0 + 3 * cell + 2, r1 + 8, 42, "Hard Sync", "SYNC");
        b.knob (x0 + 4 * cell, r1, "Sync Pitch", "S.PITCH");
        b.knob (x0 + 5 * cell, r1, "Sync Mix", "S.MIX");

        b.knob (x0, r2, "Pitch Mod Depth", "MOD");
        b.selector (x0 + cell, r2, 44, "Pitch Mod Source", "MOD SRC");
        b.knob (x0 + 2 * cell, r2, "Bend Range", "BEND");
        b.knob (x0 + 3 * cell, r2, "Bend Cutoff", "B.CUT");
        b.knob (x0 + 4 * cell, r2, "Wheel Vibrato", "VIBRATO");
        b.knob (x0 + 5 * cell, r2, "Wheel Cutoff", "W.CUT");
    }

    void buildSources (Builder& b, int x0, int y0)
    {
        b.section (x0 - 4, y0 - 20, 192, 186, "SOURCES");
        const char* params[] = { "Pulse", "Saw", "Sub", "Noise" };
        for (int i = 0; i < 4; ++i)
        {
            // Each source name builds its two parameters, "Pulse Level" and "Pulse Follows Env 1"
            // for the first, so an entry in this list has to match the spelling in the parameter
            // file.
            const juce::String name (params[i]);
            b.knob (x0 + i * cell, y0, name + " Level", name.toUpperCase());
            b.toggle (x0 + i * cell + 3, y0 + rowHeight, 40, name + " Follows Env 1", "ENV1");
        }
        b.panel.notes.push_back ({ { x0, y0 + rowHeight + 18, 4 * cell, 14 }, "FOLLOW ENVELOPE 1" });
        // The row is raised by 12, which puts the windows at y0 + 103, below the note that ends at
        // y0 + 86. The two widths and the gap, 102 + 6 + 72, take 180 of the 184 pixels that four
        // cells offer.
        b.selector (x0, y0 + 2 * rowHeight - 12, 102, "Sub Mode", "SUB MODE");
        b.selector (x0 + 108, y0 + 2 * rowHeight - 12, 72, "Noise Color", "NOISE COLOUR");
    }

    void buildStack (Builder& b, int x0, int y0)
    {
        b.section (x0 - 4, y0 - 20, 100, 186, "SAW STACK");
        b.toggle (x0 + 4, y0 + 2, 84, "Saw Stack", "STACK ON");
        b.knob (x0, y0 + 30, "Stack Detune", "DETUNE");
        b.knob (x0 + cell, y0 + 30, "Stack Mix", "MIX");
        b.panel.pictures.push_back ({ { x0 + 2, y0 + 96, 88, 56 }, "saws" });
    }

    void buildFilter (Builder& b, int x0, int y0)
    {
        b.section (x0 - 4, y0 - 20, 284, 186, "FILTER");
        const int r1 = y0 + rowHeight, r2 = y0 + 2 * rowHeight;
        // The two selectors fill the first four columns, 4 * 46 = 184 pixels, so the knobs beside
        // them keep to the same grid as the rows below.
        b.selector (x0 + 2, y0, 88, "Filter Type", "TYPE");
        b.selector (x0 + 96, y0, 88, "Filter Gain", "GAIN");
        b.knob (x0 + 4 * cell, y0, "Key Follow", "KEY FOL");
        b.knob (x0 + 5 * cell, y0, "Resonance", "RESO");

        b.knob (x0, r1, "Cutoff", "CUTOFF");
        b.knob (x0 + cell, r1, "Env 1 Cutoff", "ENV1");
        b.knob (x0 + 2 * cell, r1, "Env 2 Cutoff", "ENV2");
        b.knob (x0 + 3 * cell, r1, "LFO 1 Cutoff", "LFO1");
        b.knob (x0 + 4 * cell, r1, "LFO 2 Cutoff", "LFO2");
        b.knob (x0 + 5 * cell, r1, "Env 2 Resonance", "ENV2 RES");
        // Only the outer columns of the last row are used: each resonance amount lies under the
        // other one, and the layer's filter knob under the cutoff.
        b.knob (x0 + 5 * cell, r2, "LFO 2 Resonance", "LFO2 RES");
        b.knob (x0, r2, "Layer Filter", "LAYER FLT");
    }

    void buildEnvelope (Builder& b, int x0, int y0, int number, const juce::String& title)
    {
        // The trailing space belongs to the prefix, so that "Env 1 " and "Attack" join to the
        // parameter name "Env 1 Attack".
        const auto prefix = "Env " + juce::String (number) + " ";
        b.section (x0 - 4, y0 - 20, 192, 186, title);
        b.toggle (x0 + 2, y0 + 8, 84, prefix + "Polarity", "POSITIVE");
        b.selector (x0 + 94, y0, 86, prefix + "Trigger", "TRIGGER");
        const char* stages[] = { "Attack", "Decay", "Sustain", "Release" };
        for (int i = 0; i < 4; ++i)
            b.knob (x0 + i * cell, y0 + rowHeight, prefix + stages[i], juce::String (stages[i]).toUpperCase());
        // Only envelope 2 has its third row free for the picture. For envelope 1
        // buildSynthesisView puts the amplitude source and velocity selectors there, so drawing
        // the picture for both would make them overlap.
        if (number == 2)
            b.panel.pictures.push_back ({ { x0 + 10, y0 + 2 * rowHeight + 4, 164, 40 }, "envelope" });
    }

    void buildLfo (Builder& b, int x0, int y0, int number)
    {
        const auto n = juce::String (number);
        const auto prefix = "LFO " + n + " ";
        b.section (x0 - 4, y0 - 20, 192, 184, "LFO " + n);
        // The light sits in the title bar, 16 above the block's origin, and steps through 16
        // frames instead of the usual two.
        b.led ({ x0 + 170, y0 - 16, 10, 10 }, "LFO" + n + "RateAnim", 16);
        b.selector (x0 + 2, y0, 86, prefix + "Waveform", "WAVEFORM");
        b.selector (x0 + 94, y0, 86, prefix + "Trigger", "TRIGGER");

        const int r1 = y0 + rowHeight;
        // The note rate selector and the rate knob occupy the same place and share the group
        // "lfo1rate" or "lfo2rate", which marks them as alternatives. The number in the group
        // keeps the two LFOs independent of each other.
        b.selector (x0 + 2, r1 + 1, 86, prefix + "Note Rate", {}, "LFO" + n + "NoteRateSwitch").alternateGroup = "lfo" + n + "rate";
        b.knob (x0, r1, prefix + "Rate", "RATE", "LFO" + n + "RateKnob").alternateGroup = "lfo" + n + "rate";
        b.toggle (x0 + 94, r1, 86, prefix + "Sync", "TEMPO SYNC");
        b.toggle (x0 + 94, r1 + 20, 86, prefix + "Slow Range", "SLOW RANGE");
        b.toggle (x0 + 2, y0 + 2 * rowHeight + 6, 130, prefix + "Shared Phase", "SHARED PHASE");
    }

    void buildVoice (Builder& b, int x0, int y0)
    {
        b.section (x0 - 4, y0 - 20, 284, 184, "VOICES  /  KEYS");
        const int r1 = y0 + rowHeight, r2 = y0 + 2 * rowHeight;
        // A window of 28 pixels starting at 9 is centred in a cell of 46, and 6 + 10 = 16 puts its
        // middle level with the knobs of the row. The unison display below repeats this.
        b.numeric ({ x0 + 9, y0 + 6, 28, 20 }, "PolyphonyVoicesDisplay", "Polyphony", 2, "POLY");
        b.toggle (x0 + cell + 3, y0 + 8, 46, "Mono", "MONO");
        b.knob (x0 + 2 * cell, y0, "Portamento Time", "GLIDE");
        b.selector (x0 + 3 * cell + 2, y0, 64, "Portamento Mode", "GLIDE MODE");
        b.toggle (x0 + 5 * cell - 6, y0 + 8, 52, "Sustain Pedal", "SUSTAIN");

        b.numeric ({ x0 + 9, r1 + 6, 28, 20 }, "UnisonoVoicesDisplay", "Unison Voices", 2, "UNISON");
        b.knob (x0 + cell, r1, "Unison Detune", "DETUNE");
        b.knob (x0 + 2 * cell, r1, "Unison Stereo Spread", "SPREAD");
        b.knob (x0 + 3 * cell, r1, "Unison Cutoff Spread", "CUT SPR");
        b.numeric ({ x0 + 4 * cell + 14, r1 + 6, 48, 20 }, "TransposeDisplay", "Transpose", 2, "TRANSPOSE");

        auto note = [&] (int x, const juce::String& name, const juce::String& param, const juce::String& label)
        {
            // Builder has no helper for note displays, so the widget is filled in by hand and
            // handed to add. Its top is fixed at r2 + 6, to keep the key range and the MIDI
            // channel on one line.
            Widget w;
            w.tag = "NoteDisplay"; w.art = Art::noteDisplay; w.name = name; w.param = param; w.label = label;
            w.bounds = { x, r2 + 6, 38, 20 };
            b.add (w);
        };
        note (x0 + 2, "ZoneBeginningDisplay", "Low Key", "LO KEY");
        note (x0 + cell + 2, "ZoneEndDisplay", "High Key", "HI KEY");

        Widget channel;
        channel.tag = "MidiChannelDisplay"; channel.art = Art::channelDisplay; channel.name = "MidiChannelDisplay";
        channel.param = "MIDI Channel"; channel.label = "MIDI CH";
        channel.bounds = { x0 + 2 * cell + 4, r2 + 6, 38, 20 };
        b.add (channel);

        // A selector lowers its window by 7, so r2 - 1 puts it at r2 + 6, the same top as the
        // displays to its left.
        b.selector (x0 + 3 * cell + 6, r2 - 1, 34, "Output", "OUT");
        // The empty name keeps the derived "PolyphonyModeSwitch" and is there only to reach the
        // last argument, whose short texts replace the state names of the parameter table.
        b.selector (x0 + 4 * cell, r2 - 1, 88, "Polyphony Mode", "VOICE ORDER", {}, { "FIRST / FIRST", "FIRST / LAST" });
    }

    std::unique_ptr<Panel> insertEffectPanel (const ParameterTable& t, const juce::String& name, juce::Rectangle<int> r)
    {
        // Each effect gets a panel of its own whose coordinates start at its top left corner, not
        // at that of the section. The name selects the contents by comparison, so a name without a
        // branch below gives a panel that is empty.
        auto p = makePanel (name, r, "insertfx");
        Builder b (*p, t);
        // The second row begins at 6 + 54 + 10 = 70, about half way down a panel that is 138 high.
        const int y0 = 6, r1 = y0 + rowHeight + 10;

        if (name == "BypassPanel")
        {
            // The picture is centred in the width of 192: (192 - 72) / 2 = 60.
            p->pictures.push_back ({ { 60, 22, 72, 50 }, "insert" });
            p->notes.push_back ({ { 10, 80, r.getWidth() - 20, 16 }, "NO INSERT EFFECT" });
            p->notes.push_back ({ { 10, 98, r.getWidth() - 20, 16 }, "CHOOSE ONE WITH THE NAME ABOVE" });
        }
        else if (name == "ChorusPanel")
        {
            b.selector (6, y0, 70, "Chorus Speed", "SPEED");
            b.selector (96, y0, 70, "Chorus Mode", "MODE");
            b.knob (10, r1, "Chorus Stereo", "STEREO");
            b.knob (10 + cell * 2, r1, "Chorus Dry/Wet", "DRY / WET");
        }
        else if (name == "FlangerPanel")
        {
            b.knob (0, y0, "Flanger Depth", "DEPTH");
            b.knob (cell, y0, "Flanger Rate", "RATE");
            b.knob (2 * cell, y0, "Flanger Feedback", "FEEDBACK");
            b.knob (3 * cell, y0, "Flanger Mix", "MIX");
            b.toggle (10, r1 + 8, 70, "Flanger Invert", "INVERT");
        }
        else if (name == "StringEnsemblePanel")
        {
            b.selector (6, y0, 80, "String Ensemble Mode", "MODE");
            b.knob (2 * cell, y0, "String Ensemble Stereo", "STEREO");
            b.knob (3 * cell, y0, "String Ensemble Phaser Rate", "PH.RATE");
            b.toggle (6, r1 + 2, 80, "String Ensemble Phaser", "PHASER");
            b.toggle (96, r1 + 2, 80, "String Ensemble Color", "COLOUR");
        }
        else if (name == "PhaserPanel")
        {
            b.knob (0, y0, "Phaser Speed", "SPEED");
            b.knob (cell, y0, "Phaser Stereo", "STEREO");
            b.knob (2 * cell, y0, "Phaser Feedback", "FDBK");
            b.selector (6, r1, 70, "Phaser Mode", "MODE");
        }
        else if (name == "VowelFilterPanel")
        {
            b.knob (0, y0, "Vowel Resonance", "RESO");
            b.knob (cell, y0, "Vowel LFO Rate", "RATE");
            b.knob (2 * cell, y0, "Vowel LFO Depth", "DEPTH");
            b.knob (3 * cell, y0, "Vowel Position", "POSITION");
            for (int i = 1; i <= 5; ++i)
            {
                const auto n = juce::String (i);
                // Five buttons of 22 at a pitch of 26 run from 6 to 132, and the vocal button
                // follows at 136. They look like selectors but send an event on a click.
                auto& v = b.multiState (6 + (i - 1) * 26, r1 - 4, 22, 18, "Vowel" + n + "Button", Art::selector,
                                        t.getStates ("Vowel " + n), "Next Vowel " + n);
                // The parameter has to be set afterwards because multiState does not take one;
                // without it the button would have its state texts but no link to the vowel.
                v.param = "Vowel " + n;
            }
            p->notes.push_back ({ { 6, r1 + 15, 126, 14 }, "VOWELS" });
            // The vocal type, wide enough for its longest name, under the button that opens its menu.
            b.button (136, r1 - 4, 46, "VowelVocalButton", "VOCAL", "Vocal Type Menu");
            // The window lies at 70 + 30 + 7 = 107 and ends at 125, inside the panel's height of
            // 138. It has no label of its own.
            b.selector (6, r1 + 30, 176, "Vocal Type", {});
        }
        else if (name == "DistortionPanel")
        {
            b.knob (0, y0, "Distortion Preamp", "PREAMP");
            b.knob (cell, y0, "Distortion Threshold", "THRESH");
            b.knob (2 * cell, y0, "Distortion Shape", "SHAPE");
            b.knob (3 * cell, y0, "Distortion Dynamics", "DYNAMICS");
        }
        else if (name == "DecimatorPanel")
        {
            b.knob (0, y0, "Decimator Preamp", "PREAMP");
            b.knob (cell, y0, "Decimator Frequency", "RATE");
            b.knob (2 * cell, y0, "Decimator Quantize", "BITS");
            b.toggle (10, r1 + 8, 90, "Decimator AA Mode", "ANTI-ALIAS");
        }
        else if (name == "TremoloPanel")
        {
            b.knob (0, y0, "Tremolo Rate", "RATE");
            b.knob (cell, y0, "Tremolo Depth", "DEPTH");
            b.knob (2 * cell, y0, "Tremolo Stereo Spread", "SPREAD");
            b.selector (6, r1, 80, "Tremolo Waveform", "WAVEFORM");
        }
        return p;
    }

    void buildInsertEffect (Builder& b, int x0, int y0)
    {
        // The effect panels start 2 pixels inside this frame and also end 2 pixels before its
        // right and lower edges: x0 + 190 against x0 + 192, and y0 + 162 against y0 + 164. A
        // change to one size needs the other changed too.
        b.section (x0 - 4, y0 - 20, 196, 184, "INSERT EFFECT");
        // The panel of no effect comes last, so it lies on top until the editor picks one.
        const char* panels[] = { "ChorusPanel", "FlangerPanel", "StringEnsemblePanel", "PhaserPanel",
                                 "VowelFilterPanel", "DistortionPanel", "DecimatorPanel", "TremoloPanel", "BypassPanel" };
        // All nine panels get the same rectangle and, through makePanel, the same group. They
        // become children of the panel being built, so their place is relative to that view.
        for (auto* name : panels)
            b.panel.panels.push_back (insertEffectPanel (b.parameters, name, { x0 - 2, y0 + 24, 192, 138 }));

        // The button shows the name of the current effect, taken from the parameter's states,
        // while a click sends the event for the menu. Its parameter is set on the returned widget,
        // as multiState takes none.
        auto& select = b.multiState (x0 + 2, y0, 180, 20, "InsertEffectButton", Art::selector,
                                     b.parameters.getStates ("Insert Effect"), "Insert Effect Menu");
        select.param = "Insert Effect";
    }

    void buildArpeggiator (Builder& b, int x0, int y0)
    {
        b.section (x0 - 4, y0 - 20, 388, 184, "ARPEGGIATOR");
        // The padlock lies in the title bar and ends at x0 + 380, the right edge that the rows
        // below keep to as well.
        b.multiState (x0 + 346, y0 - 19, 34, 16, "ArpePadlockButton", Art::padlock, { "", "" });
        b.textDisplay ({ x0, y0, 150, 18 }, "ArpePresetNameDisplay", "Arpeggio Name");
        // The returned x is not needed: 154 + 146 = 300 is the position at which COPY is placed
        // below.
        b.presetButtons (x0 + 154, y0, "Arpe", "Previous Arpeggio", "Next Arpeggio", "Browse Arpeggios",
                         "Save Arpeggio", "Save Arpeggio As");
        b.button (x0 + 300, y0, 38, "ArpeCopyButton", "COPY", "Copy Arpeggio");
        b.button (x0 + 340, y0, 40, "ArpePasteButton", "PASTE", "Paste Arpeggio");

        const int r1 = y0 + 20;
        int x = x0;
        // Places a selector at the running x and moves x on by its width and a gap of 4. The
        // lambda captures x by reference, so the order of the calls is the order on screen.
        auto sel = [&] (int width, const juce::String& param, const juce::String& label)
        {
            b.selector (x, r1, width, param, label);
            x += width + 4;
        };
        sel (72, "Arpeggio Mode", "MODE");
        sel (42, "Arpeggio Rate", "RATE");
        sel (58, "Arpeggio Rate Type", "FEEL");
        sel (30, "Arpeggio Octaves", "OCT");
        sel (30, "Arpeggio Repeats", "REP");
        sel (56, "Arpeggio Hold", "HOLD");
        // The toggle takes what is left of the 380 pixels. The six selectors use 288 and their
        // gaps 24, so it starts at 312 and is 68 wide; widening a selector narrows it by the same
        // amount.
        b.toggle (x, r1 + 8, 380 - (x - x0), "Arpeggio Chord", "CHORD");

        const int r2 = y0 + 62;
        b.knob (x0 - 4, r2, "Arpeggio Shuffle", "SHUFFLE");
        b.knob (x0 + cell - 4, r2, "Arpeggio Gate", "GATE");
        // Sends an event and has no parameter.
        b.multiState (x0 + 2 * cell + 4, r2 + 7, 60, 18, "ArpeLengthButton", Art::tabButton, { "LENGTH", "LENGTH" },
                      "Edit Arpeggio Length");
        b.button (x0 + 2 * cell + 68, r2 + 7, 50, "ArpeResetButton", "RESET", "Reset Arpeggio");
        b.panel.notes.push_back ({ { x0 + 2 * cell + 122, r2 + 4, 146, 24 }, "DRAG ACROSS STEPS TO PAINT" });

        // Sixteen steps: the two rows that set the length while it is edited, under the gate and tie rows.
        const int stepsX = x0 + 28, stepW = 22, gateY = y0 + 124, tieY = y0 + 144;
        // The row captions take the 28 pixels before the first step. Sixteen steps at a pitch of
        // 22 then fill 352 more and end at 380, less the gap after the last one.
        b.panel.notes.push_back ({ { x0 - 2, gateY, 28, 16 }, "GATE" });
        b.panel.notes.push_back ({ { x0 - 2, tieY, 28, 16 }, "TIE" });
        for (int row = 1; row <= 2; ++row)
            for (int s = 1; s <= 16; ++s)
            {
                const auto n = juce::String (s);
                // Row 1 gets the place of the gates and row 2 that of the ties, with the same
                // size, so the two sets cover each other exactly. Both buttons of a step send the
                // same event: either one of step 5 sends "Arpeggio Length 5".
                auto& step = b.multiState (stepsX + (s - 1) * stepW, row == 1 ? gateY : tieY, stepW - 2, 16,
                                           "ArpeLengthRow" + juce::String (row) + "Step" + n + "Button",
                                           Art::lengthStep, { "", "" }, "Arpeggio Length " + n);
                // The group is shared by the length buttons, the gates and the ties, which marks
                // the two sets as alternatives for these rows.
                step.alternateGroup = "arpsteps";
            }
        for (int s = 1; s <= 16; ++s)
        {
            const auto n = juce::String (s);
            const int sx = stepsX + (s - 1) * stepW;
            // The number is 13 high and starts 14 above the gate, which leaves one pixel between
            // them.
            b.panel.notes.push_back ({ { sx, gateY - 14, stepW - 2, 13 }, n });

            // The name is given because the derived one would be "ArpeggioStep1GateToggle". The
            // toggle helper sets the look of an ordinary toggle, so the art is replaced right
            // after, before the tie is added and the reference may go stale.
            auto& gate = b.toggle (sx, gateY, stepW - 2, "Arpeggio Step " + n + " Gate", {}, "ArpeGateStep" + n + "Button");
            gate.art = Art::stepGate; gate.alternateGroup = "arpsteps";
            auto& tie = b.toggle (sx, tieY, stepW - 2, "Arpeggio Step " + n + " Tie", {}, "ArpeTieStep" + n + "Button");
            tie.art = Art::stepTie; tie.alternateGroup = "arpsteps";
        }
    }

    std::unique_ptr<Panel> buildSynthesisView (const ParameterTable& t)
    {
        auto p = makePanel ("SynthesisPanel", { 0, 70, designWidth, 382 }, "views");
        Builder b (*p, t);
        // These are the first rows of the two bands, not the tops of their sections, which lie 20
        // higher at 4 and 194. The upper sections end at 4 + 186 = 190, so 4 pixels remain between
        // the bands.
        const int top = 24, bottom = 214;
        buildOscillator (b, 10, top);
        buildSources (b, 298, top);
        buildStack (b, 494, top);
        buildFilter (b, 598, top);
        buildEnvelope (b, 886, top, 1, "ENVELOPE 1  /  AMP");
        // These two selectors fill the third row of the first envelope, which buildEnvelope leaves
        // free. Their x positions repeat that block's origin of 886, so they have to move along
        // with it.
        b.selector (886, top + 2 * rowHeight, 88, "Amp Source", "AMP SOURCE");
        b.selector (980, top + 2 * rowHeight, 86, "Velocity Curve", "VELOCITY");
        buildEnvelope (b, 1082, top, 2, "ENVELOPE 2  /  MOD");
        buildLfo (b, 10, bottom, 1);
        buildLfo (b, 206, bottom, 2);
        buildVoice (b, 402, bottom);
        buildInsertEffect (b, 690, bottom);
        buildArpeggiator (b, 890, bottom);
        return p;
    }

    std::unique_ptr<Panel> buildMatrixView (const ParameterTable& t)
    {
        auto p = makePanel ("ModulationMatrixPanel", { 0, 70, designWidth, 382 }, "views");
        Builder b (*p, t);
        b.section (6, 4, designWidth - 12, 374, "MODULATION MATRIX  /  SELECTED LAYER");
        for (int i = 1; i <= 8; ++i)
        {
            // The eight matrices, one for each layer, lie on the same rectangle and share a group.
            // The number in the name is what tells them apart.
            Widget w;
            w.tag = "ModulationMatrix"; w.art = Art::matrix; w.name = "ModulationMatrixLayer" + juce::String (i);
            w.bounds = { 12, 26, designWidth - 24, 346 };
            w.alternateGroup = "matrix";
            b.add (w);
        }
        return p;
    }

    void buildLayerStrip (Builder& b, int layer, int x)
    {
        const auto n = juce::String (layer);
        // Names such as "Layer 3 Output" need not be listed in the XML: ParameterTable::find falls
        // back to "Output", so the output selector of each strip gets the states of the plain
        // parameter.
        const auto prefix = "Layer " + n + " ";
        b.section (x, 4, 80, 374, "LAYER " + n);
        // The inner width is 72, 4 pixels in from both edges of the frame.
        const int x0 = x + 4;
        b.textDisplay ({ x0, 24, 72, 16 }, "Layer" + n + "PresetName", prefix + "Timbre Name");
        b.toggle (x0, 46, 28, prefix + "Active", "ON", "Layer" + n + "ActiveToggle");
        b.toggle (x0 + 32, 46, 40, prefix + "Mute", "MUTE", "Layer" + n + "MuteToggle");
        // Solo is an event and not a parameter. The empty braces stand for the Ctrl event and are
        // needed only to pass the lower height of 16.
        b.button (x0, 66, 34, "Layer" + n + "SoloButton", "SOLO", "Solo Layer " + n, {}, 16);

        Widget channel;
        channel.tag = "MidiChannelDisplay"; channel.art = Art::channelDisplay; channel.name = "Layer" + n + "MidiChannel";
        channel.param = prefix + "MIDI Channel";
        // This display has no label; the note "MIDI" added below it at 83 takes that role, one
        // pixel under the display's lower edge at 82.
        channel.bounds = { x0 + 38, 66, 34, 16 };
        b.add (channel);
        b.panel.notes.push_back ({ { x0 + 36, 83, 38, 13 }, "MIDI" });
        b.selector (x0, 81, 34, prefix + "Output", "OUT");

        // Two small cells need 76 pixels but the strip has 72 inside, so the pair starts 2 to the
        // left and runs 2 over on the right. The cells reach beyond the margin, not the dials,
        // which are 6 further in.
        b.smallKnob (x0 - 2, 124, prefix + "Tune", "TUNE");
        b.smallKnob (x0 + 36, 124, prefix + "Pan", "PAN");
        b.smallKnob (x0 - 2, 168, prefix + "Reverb Send", "REVERB");
        b.smallKnob (x0 + 36, 168, prefix + "Delay Send", "DELAY");
        b.smallKnob (x0 - 2, 212, prefix + "Chorus Send", "CHORUS");
        b.smallKnob (x0 + 36, 212, prefix + "Level", "LEVEL");

        b.led ({ x0 + 4, 258, 8, 6 }, "Layer" + n + "LeftClip");
        b.led ({ x0 + 14, 258, 8, 6 }, "Layer" + n + "RightClip");
        // The led helper supplies an animation with 24 blank frames, and the art set afterwards
        // turns its look from a light into a meter. The meters end at 266 + 106 = 372, inside the
        // frame that ends at 378.
        b.led ({ x0 + 4, 266, 8, 106 }, "Layer" + n + "LeftVUMeter", 24).art = Art::meter;
        b.led ({ x0 + 14, 266, 8, 106 }, "Layer" + n + "RightVUMeter", 24).art = Art::meter;
        b.knob (x0 + 24, 290, prefix + "Volume", "VOLUME");
    }

    void buildGlobalEffects (Builder& b, int x, int w)
    {
        const int x0 = x + 6;

        // Title bar of an effect: its name, preset name and buttons, on/off and clip lights.
        auto header = [&] (int fx, int y, const juce::String& title)
        {
            // The chorus, effect 3, has a single row of knobs and needs a height of 62, the others
            // have two rows and need 100. Toggle and lights are placed from the right edge, so
            // they follow the width of the column.
            const auto n = juce::String (fx);
            b.section (x, y, w, fx == 3 ? 62 : 100, title);
            b.toggle (x + w - 92, y + 1, 40, "FX " + n + " On", "ON");
            b.led ({ x + w - 42, y + 5, 8, 8 }, "FX" + n + "ClipLeft");
            b.led ({ x + w - 30, y + 5, 8, 8 }, "FX" + n + "ClipRight");
        };
        auto presetRow = [&] (int y, const juce::String& display, const juce::String& param, const juce::String& kind,
                              const juce::String& plural)
        {
            // The row lies in the title bar of the effect. The kind serves both as prefix of the
            // widget names and inside the events, so "Reverb" gives "ReverbNextButton" and "Next
            // Reverb"; the plural is used for browsing only.
            b.textDisplay ({ x + 80, y + 1, 150, 16 }, display, param);
            b.presetButtons (x + 234, y + 1, kind, "Previous " + kind, "Next " + kind, "Browse " + plural,
                             "Save " + kind, "Save " + kind + " As");
        };
        // Pan, level, output and the effect's own equaliser.
        auto mixRow = [&] (int fx, int cx, int y)
        {
            // The row is 8 * 38 + 8 = 312 wide from cx on. The output selector gets y - 7 to
            // cancel its built-in shift, so that its window starts level with the dials, and the
            // EQ toggle gets y + 5 to sit at their middle.
            const auto p = "FX " + juce::String (fx) + " ";
            b.smallKnob (cx, y, p + "Pan", "PAN");
            b.smallKnob (cx + smallCell, y, p + "Level", "LEVEL");
            b.selector (cx + 2 * smallCell + 4, y - 7, 30, p + "Output", "OUT");
            b.toggle (cx + 3 * smallCell + 8, y + 5, 34, p + "EQ", "EQ");
            b.smallKnob (cx + 4 * smallCell + 8, y, p + "EQ Low Gain", "LOW");
            b.smallKnob (cx + 5 * smallCell + 8, y, p + "EQ Mid Gain", "MID");
            b.smallKnob (cx + 6 * smallCell + 8, y, p + "EQ Mid Frequency", "M.FREQ");
            b.smallKnob (cx + 7 * smallCell + 8, y, p + "EQ High Gain", "HIGH");
        };

        // Reverb.
        header (1, 4, "REVERB");
        presetRow (4, "FX1PresetNameDisplay", "Reverb Name", "Reverb", "Reverbs");
        const char* reverb[][2] = { { "Early Size", "E.SIZE" }, { "Early Diffusion", "E.DIFF" }, { "Early Damping", "E.DAMP" },
                                    { "Pre-Delay", "PREDLY" }, { "Modulation", "MOD" }, { "Early/Late", "E / L" },
                                    { "Late Size", "L.SIZE" }, { "Late Diffusion", "L.DIFF" }, { "Late Damping", "L.DAMP" },
                                    { "Decay", "DECAY" } };
        // Each pair holds the end of a parameter name and the label, so the first knob is "FX 1
        // Early Size" labelled "E.SIZE". The count is written out and has to change along with the
        // table.
        for (int i = 0; i < 10; ++i)
            b.smallKnob (x0 + i * smallCell, 24, juce::String ("FX 1 ") + reverb[i][0], reverb[i][1]);
        mixRow (1, x0, 63);

        // Delay.
        const int dy = 108;
        header (2, dy, "DELAY");
        presetRow (dy, "FX2PresetNameDisplay", "Delay Name", "Delay", "Delays");
        const char* delay[][2] = { { "Time", "TIME" }, { "Feedback", "FDBK" }, { "Stereo Offset", "OFFSET" },
                                   { "Filter Frequency", "FILTER" }, { "Filter Q", "Q" } };
        for (int i = 0; i < 5; ++i)
            b.smallKnob (x0 + i * smallCell, dy + 20, juce::String ("FX 2 ") + delay[i][0], delay[i][1]);
        // The window starts at dy + 13 + 7 = dy + 20, level with the tops of the five knobs before
        // it.
        b.selector (x0 + 5 * smallCell + 2, dy + 13, 56, "FX 2 Filter Type", "TYPE");
        b.toggle (x0 + 5 * smallCell + 64, dy + 25, 48, "FX 2 Sync", "SYNC");

        // Tempo-synced times, left over right; the right one greys out while linked to the left.
        const int tx = x0 + 330;
        // Lays out one side as caption, scale selector and a fraction of two number windows with a
        // slash between them. The side also completes the parameter names: "Left" gives "FX 2 Left
        // Scale", "FX 2 Left Numerator" and "FX 2 Left Denominator". It starts at x0 + 330, clear
        // of the mix row that ends at x0 + 312.
        auto timing = [&] (int y, const juce::String& side, const juce::String& scaleName, const juce::String& nom,
                           const juce::String& den)
        {
            b.panel.notes.push_back ({ { tx, y, 40, 18 }, side.toUpperCase() });
            b.selector (tx + 42, y - 7, 54, "FX 2 " + side + " Scale", {}, scaleName);
            b.numeric ({ tx + 100, y + 1, 22, 16 }, nom, "FX 2 " + side + " Numerator", 2, {});
            b.panel.notes.push_back ({ { tx + 124, y, 8, 18 }, "/" });
            b.numeric ({ tx + 134, y + 1, 22, 16 }, den, "FX 2 " + side + " Denominator", 2, {});
        };
        timing (dy + 56, "Left", "FX2DelayLeftScaleSwitch", "FX2DelayTimeLeftNominator", "FX2DelayTimeLeftDenominator");
        timing (dy + 78, "Right", "FX2DelayRightScaleSwitch", "FX2DelayTimeRightNominator", "FX2DelayTimeRightDenominator");
        // The toggle is level with the number windows of the right side, dy + 78 + 1, because it
        // concerns only that row.
        b.toggle (tx + 162, dy + 79, 56, "FX 2 Right Linked", "LINK L");
        mixRow (2, x0, dy + 59);

        // Chorus.
        const int cy = 212;
        header (3, cy, "CHORUS");
        const char* chorus[][2] = { { "Delay", "DELAY" }, { "Depth", "DEPTH" }, { "Rate", "RATE" },
                                    { "Thin/Fat", "FAT" }, { "Low Cut", "LO CUT" }, { "Stereo", "STEREO" } };
        // The knobs have a pitch of 42 here, not the usual 38, and end at 6 * 42 = 252. The mix
        // row follows 16 pixels later on the same line, which is why this section can be lower
        // than the others.
        for (int i = 0; i < 6; ++i)
            b.smallKnob (x0 + i * 42, cy + 20, juce::String ("FX 3 ") + chorus[i][0], chorus[i][1]);
        mixRow (3, x0 + 6 * 42 + 16, cy + 20);

        // The selected layer's channel strip: dynamics, equaliser, send mode; and the master level.
        const int ly = 278, ky = ly + 30;
        b.section (x, ly, w, 100, "SELECTED LAYER CHANNEL  /  MASTER");
        // A running x: each line places one control and then adds its width and a gap. A control
        // put in between shifts those after it, so check that the row still ends before the master
        // knob.
        int cx = x0;
        b.toggle (cx, ky + 5, 40, "Dynamics", "DYN");                 cx += 44;
        b.selector (cx, ky - 7, 52, "Dynamics Speed", "SPEED");      cx += 56;
        b.selector (cx, ky - 7, 44, "Dynamics Ratio", "RATIO");      cx += 46;
        b.smallKnob (cx, ky, "Dynamics Threshold", "THRESH");        cx += smallCell + 6;
        b.toggle (cx, ky + 5, 34, "EQ", "EQ");                       cx += 38;
        b.toggle (cx, ky + 5, 54, "EQ Before Dynamics", "EQ>DYN");  cx += 56;
        b.smallKnob (cx, ky, "EQ Low Gain", "LOW");                  cx += smallCell;
        b.smallKnob (cx, ky, "EQ Mid Gain", "MID");                  cx += smallCell;
        b.smallKnob (cx, ky, "EQ Mid Frequency", "M.FREQ");          cx += smallCell;
        b.smallKnob (cx, ky, "EQ High Gain", "HIGH");                cx += smallCell + 6;
        b.selector (cx, ky - 7, 66, "Send Mode", "SENDS");            cx += 72;
        // Placed from the right edge of the section, independent of the running x.
        b.knob (x + w - cell - 6, ly + 24, "Master Level", "MASTER");
    }

    std::unique_ptr<Panel> buildMixerView (const ParameterTable& t)
    {
        auto p = makePanel ("MixerPanel", { 0, 70, designWidth, 382 }, "views");
        Builder b (*p, t);
        // Strips are 80 wide at a pitch of 82, so the eighth ends at 580 + 80 = 660 and the
        // effects begin at 662.
        for (int i = 1; i <= 8; ++i)
            buildLayerStrip (b, i, 6 + (i - 1) * 82);
        // The width is what remains of the design after 662 and a right margin of 6, so the
        // effects column takes up a change of designWidth while the strips keep their size.
        buildGlobalEffects (b, 6 + 8 * 82, designWidth - 6 - (6 + 8 * 82));
        return p;
    }

    void buildBottomPanels (const ParameterTable& t, Panel& main)
    {
        // Both bottom panels start at the same height and share the group "bottom", as
        // alternatives with and without the keyboard.
        auto strip = makePanel ("BottomPanel", { 0, keyboardStripTop, designWidth, designHeight - keyboardStripTop }, "bottom");
        Builder b (*strip, t);

        Widget bender;
        bender.tag = "PitchBender"; bender.art = Art::bender; bender.name = "PitchBender"; bender.param = "Pitch Bend";
        bender.label = "PITCH";
        bender.bounds = { 28, 22, 34, 180 };
        b.add (bender);

        // Starts as a copy of the pitch bender, so a field set there and not replaced here carries
        // over to the wheel. Add settings meant for the bender alone after this line.
        Widget wheel = bender;
        wheel.tag = "ModWheel"; wheel.art = Art::modWheel; wheel.name = "ModWheel"; wheel.param = "Mod Wheel";
        wheel.label = "MOD";
        wheel.bounds = { 78, 22, 34, 180 };
        b.add (wheel);

        Widget keys;
        keys.tag = "MidiKeyboard"; keys.art = Art::keyboard; keys.name = "Keyboard";
        // Notes 36 to 96 are five octaves and the closing C, 61 keys of which 5 * 7 + 1 = 36 are
        // white.
        keys.minValue = 36; keys.maxValue = 96;
        // 36 white keys of 31 pixels and one closing pixel make 1117. keyboardArea leaves this
        // width as it is, since (1117 - 1) / 36 is exactly 31; another width would be cut down to
        // whole keys.
        keys.bounds = { 134, 8, 36 * 31 + 1, 222 };
        b.add (keys);

        // The low strip is added first, so the full one lies on top at the start. The full strip
        // is moved into the main panel only after the last widget has been added through the
        // builder.
        main.panels.push_back (makePanel ("BottomPanelNoKeyboard", { 0, keyboardStripTop, designWidth, noKeyboardStripHeight }, "bottom"));
        main.panels.push_back (std::move (strip));
    }
}

// Builds the complete tree and hands it to the caller, who owns the main panel and through it the
// panels nested inside.
std::unique_ptr<Panel> buildLayout (const ParameterTable& parameters)
{
    auto main = makePanel ("MainPanel", { 0, 0, designWidth, designHeight });
    main->isMain = true;
    // Panels that share a place: the one shown at start comes last, on top, until the editor
    // decides which one shows.
    main->panels.push_back (buildMatrixView (parameters));
    main->panels.push_back (buildMixerView (parameters));
    // The three views have the same rectangle and the group "views", so moving this line would
    // change which of them covers the others at the start.
    main->panels.push_back (buildSynthesisView (parameters));
    buildBottomPanels (parameters, *main);

    // The top bar gets no panel of its own: its widgets go straight into the main panel, so their
    // coordinates are those of the whole design.
    Builder top (*main, parameters);
    buildTopBar (top);
    return main;
}
}
