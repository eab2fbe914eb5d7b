/*
 * Builds the popup menus for choosing a parameter: the destination menus for modulation sources
 * and the larger menu for a host slot. Fixed tables of captions and numbers give the layout, while
 * ParameterManager supplies names and tells which parameters can be automated. Destination items
 * use the bare parameter number as their id, whereas layer items in the host menu add 1000 times
 * the layer number. The unknown controller menu is made from a finished common controller menu, so
 * that one has to be built first.
 */
#include "editor/MorvantaParameterMenus.h"

#include "framework/parameters/ParameterManager.h"

#include <initializer_list>
#include <vector>

namespace MORVANTA::ParameterMenus
{
    namespace
    {
        // The caption is more than a label: the velocity menu finds the groups it skips or
        // disables by this text, so renaming one here means changing it there as well.
        struct Group
        {
            const char* caption;
            std::vector<int> ids;
        };

        // The destinations a layer-wide source may drive, in menu order.
        const std::vector<Group>& destinationGroups()
        {
            // Built on the first call and shared afterwards. The numbers serve both as item ids
            // and as the key for the item's name.
            static const std::vector<Group> groups {
                { "Master",             { 175, 176 } },
                { "Portamento/Unisono", { 12, 15, 16, 17 } },
                { "Chorus",             { 21, 22 } },
                { "String Ensemble",    { 29, 31 } },
                { "Phaser",             { 33, 35, 36 } },
                { "Flanger",            { 23, 24, 25, 27 } },
                { "Vowel",              { 37, 38, 39, 40 } },
                { "Distortion",         { 47, 48, 49, 50 } },
                { "Decimator",          { 51, 53, 54 } },
                { "Tremolo",            { 55, 56, 58 } },
                { "Pitch/Sync",         { 59, 63, 66, 67 } },
                { "Pulse",              { 68, 69 } },
                { "Source Mixer",       { 260, 71, 72, 73, 75, 82, 83 } },
                { "Filters",            { 86, 87, 88, 89, 90, 92, 93, 94, 95 } },
                { "Envelopes",          { 103, 104, 105, 106, 109, 110, 111, 112 } },
                { "LFOs",               { 118, 125 } },
            };
            return groups;
        }

        bool isOneOf (int id, std::initializer_list<int> ids)
        {
            for (auto i : ids)
                if (i == id)
                    return true;

            return false;
        }

        // Compares the text and not the pointers, because equal literals need not share an
        // address.
        bool isCaption (const char* caption, std::initializer_list<const char*> captions)
        {
            for (auto* c : captions)
                if (juce::String (caption) == c)
                    return true;

            return false;
        }

        // Turns the destination table into a menu with one submenu per group. A skipped group is
        // absent altogether, while isEnabled is asked about each remaining item and receives the
        // group caption as well as the id, so it can rule on a whole group or on one parameter.
        template <typename Enabled>
        PopupMenuEx makeDestinationMenu (const ParameterManager& parameters, const char* name,
                                         std::initializer_list<const char*> skippedGroups, Enabled&& isEnabled)
        {
            PopupMenuEx menu (name);

            for (const auto& group : destinationGroups())
            {
                if (isCaption (group.caption, skippedGroups))
                    continue;

                PopupMenuEx sub;

                for (auto id : group.ids)
                    sub.addItem (id, parameters.getParameterName (id), false, isEnabled (group.caption, id));

                menu.addSubMenu (group.caption, sub);
            }

            return menu;
        }

        struct Entry
        {
            // Offset within a layer: k 19 in layer 2 is parameter 2019.
            int k;
            const char* caption;   // null: the name of the current-layer parameter k
        };

        struct LayerGroup
        {
            const char* caption;
            std::vector<Entry> entries;
        };

        // Both ends are included, so range (100, 100) gives one entry; a first above last gives an
        // empty list. The null captions make the items use parameter names.
        std::vector<Entry> range (int first, int last)
        {
            std::vector<Entry> entries;

            for (int k = first; k <= last; ++k)
                entries.push_back ({ k, nullptr });

            return entries;
        }

        // The first list is taken by value, so it can be extended and returned without changing
        // the caller's. It joins ranges with a gap, such as 84 and 86 to 95, which leaves out 85.
        std::vector<Entry> concat (std::vector<Entry> a, const std::vector<Entry>& b)
        {
            a.insert (a.end(), b.begin(), b.end());
            return a;
        }

        // Host menu layout, repeated for each layer. A number listed here still does not appear if
        // its parameter is missing or cannot be automated, as findAutomatable filters it out
        // later.
        const std::vector<LayerGroup>& layerGroups()
        {
            static const std::vector<LayerGroup> groups {
                { "Master",             { { 5, nullptr }, { 177, nullptr }, { 174, nullptr }, { 175, nullptr }, { 176, nullptr } } },
                { "Portamento/Unisono", { { 12, nullptr }, { 13, nullptr }, { 15, nullptr }, { 16, nullptr }, { 17, nullptr } } },
                { "Chorus",             { { 19, "Speed" }, { 20, "Mode" }, { 21, "Stereo" }, { 22, "Dry/Wet" } } },
                { "Flanger",            { { 23, "Depth" }, { 24, "Rate" }, { 25, "Feedback" }, { 26, "Invert" }, { 27, "FX" } } },
                { "String Ensemble",    { { 28, "Mode" }, { 29, "Stereo" }, { 30, "Phaser" }, { 31, "PhaserRate" }, { 32, "Color" } } },
                { "Phaser",             { { 33, "Speed" }, { 34, "Mode" }, { 35, "Stereo" }, { 36, "Feedback" } } },
                { "Vowel",              { { 37, "Resonance" }, { 38, "LFO Rate" }, { 39, "LFO Depth" }, { 40, "Position" }, { 46, "Vocal Type" } } },
                { "Distortion",         { { 47, "Dynamics" }, { 48, "Preamp" }, { 49, "Threshold" }, { 50, "Shape" } } },
                { "Decimator",          { { 51, "Preamp" }, { 52, "AA Mode" }, { 53, "Frequency" }, { 54, "Quantize" } } },
                { "Tremolo",            { { 55, "Rate" }, { 56, "Depth" }, { 57, "Waveform" }, { 58, "Stereo Spread" } } },
                { "Pitch/Sync",         range (59, 67) },
                { "Pulse",              range (68, 70) },
                { "Source Mixer",       concat (range (71, 83), range (100, 100)) },
                { "Filters",            concat (range (84, 84), range (86, 95)) },
                { "Bender/Wheel",       range (96, 99) },
                { "Envelopes",          range (101, 112) },
                { "LFOs",               range (113, 126) },
                { "Arpeggiator",        range (132, 140) },
            };
            return groups;
        }

        // Two inclusive ranges per effect, one for its mixer strip and one for the effect itself.
        // They are absolute parameter indices and take no layer base.
        struct EffectGroup
        {
            const char* caption;
            int firstStrip, lastStrip, first, last;
        };

        constexpr EffectGroup effectGroups[] = {
            { "FX 1 Reverb", 193, 199, 216, 225 },
            { "FX 2 Delay",  200, 206, 228, 241 },
            { "FX 3 Chorus", 207, 213, 243, 248 },
        };

        constexpr int numLayers = 8;
        // Inclusive offsets of a layer's mixer strip; for layer 1 they cover parameters 1178 to
        // 1192.
        constexpr int firstMixerK = 178, lastMixerK = 192;

        int layerBase (int layerNumber) { return 1000 * layerNumber; }   // layer numbers from 1

        // Gives null both for an index without a parameter and for a parameter that cannot be
        // automated. The functions that add items then add nothing, which lets the ranges above
        // contain gaps.
        const Parameter* findAutomatable (const ParameterManager& parameters, int index)
        {
            auto* parameter = parameters.getParameter (index);
            return parameter != nullptr && parameter->isAutomatable() ? parameter : nullptr;
        }
    }

    // Offers every destination group. Parameter 260 stays in the Source Mixer group but is
    // disabled.
    PopupMenuEx makeCommonControllerMenu (const ParameterManager& parameters)
    {
        return makeDestinationMenu (parameters, commonControllersName, {},
                                    [] (const char*, int id) { return id != 260; });
    }

    // Master and Tremolo are left out, nine further groups are listed but disabled, and 63, 82, 83
    // and 95 are disabled singly in the groups that remain. Unlike in the common menu, 260 is
    // enabled here.
    PopupMenuEx makeVelocityMenu (const ParameterManager& parameters)
    {
        return makeDestinationMenu (parameters, velocityName, { "Master", "Tremolo" },
                                    [] (const char* caption, int id)
                                    {
                                        if (isCaption (caption, { "Portamento/Unisono", "Chorus", "String Ensemble", "Phaser",
                                                                  "Flanger", "Vowel", "Distortion", "Decimator", "LFOs" }))
                                            return false;

                                        return ! isOneOf (id, { 63, 82, 83, 95 });
                                    });
    }

    // Works on a copy, so the common menu keeps its name and its enabled items. The copy has the
    // same entries, all disabled.
    PopupMenuEx makeUnknownControllerMenu (const PopupMenuEx& commonControllerMenu)
    {
        PopupMenuEx menu (commonControllerMenu);
        menu.setName (unknownControllersName);
        menu.setAllItemsEnabled (false);
        return menu;
    }

    // The id and the automation check use base + k, but the default text is looked up with k
    // alone, so it is the same for each layer. For base 2000 and k 59 the id is 2059 and the text
    // is the name of parameter 59. The parameter's own name goes along as the item's second name.
    void addParameterMenuItem (PopupMenuEx& menu, const ParameterManager& parameters, int base, int k, const juce::String& text)
    {
        if (auto* parameter = findAutomatable (parameters, base + k))
            menu.addNamedItem (base + k, text.isNotEmpty() ? text : parameters.getParameterName (k), parameter->getName());
    }

    // As for layer parameters, but with "Mixer " put before the second name to set it apart.
    void addMixerMenuItem (PopupMenuEx& menu, const ParameterManager& parameters, int base, int k)
    {
        if (auto* parameter = findAutomatable (parameters, base + k))
            menu.addNamedItem (base + k, parameters.getParameterName (k), "Mixer " + parameter->getName());
    }

    // Splits the parameter name after five characters and puts strip between the halves. With an
    // empty strip, "FX 1 Send" becomes "Mixer FX 1 Send". The names in these ranges must begin
    // with a prefix of exactly that length, or the cut falls in the wrong place.
    void addMixerMenuItems (PopupMenuEx& menu, const ParameterManager& parameters, int index, const juce::String& strip)
    {
        // "FX 1 Send": shown as "Send" in its effect's menu, named "Mixer FX 1 Strip Send".
        constexpr int prefixLength = 5;

        if (auto* parameter = findAutomatable (parameters, index))
        {
            const auto name = parameter->getName();
            menu.addNamedItem (index, name.substring (prefixLength),
                               "Mixer " + name.substring (0, prefixLength) + strip + name.substring (prefixLength));
        }
    }

    // Puts together the whole host slot menu: the empty choice, parameter 0, one submenu per layer
    // and the mixer. Item ids are full parameter indices, so a choice names its layer without
    // further data.
    PopupMenuEx makeHostSlotMenu (const ParameterManager& parameters)
    {
        PopupMenuEx menu;
        menu.setDisplayOptions (1, 1);
        menu.addItem (noneId, "- none -");
        menu.addNamedItem (0, parameters.getParameterName (0), parameters.getParameterName (0));

        for (int layer = 1; layer <= numLayers; ++layer)
        {
            PopupMenuEx layerMenu;

            for (const auto& group : layerGroups())
            {
                PopupMenuEx sub;

                // A null caption is passed on as an empty string, which addParameterMenuItem takes
                // as the sign to use the parameter's name.
                for (const auto& entry : group.entries)
                    addParameterMenuItem (sub, parameters, layerBase (layer), entry.k,
                                          entry.caption != nullptr ? juce::String (entry.caption) : juce::String());

                layerMenu.addSubMenu (group.caption, sub);
            }

            menu.addSubMenu ("Layer " + juce::String (layer), layerMenu);
        }

        PopupMenuEx mixer;

        // The layer strips come first in the mixer, with the same ids scheme as the layer menus:
        // offset 178 of layer 3 is 3178.
        for (int layer = 1; layer <= numLayers; ++layer)
        {
            PopupMenuEx strip;

            for (int k = firstMixerK; k <= lastMixerK; ++k)
                addMixerMenuItem (strip, parameters, layerBase (layer), k);

            mixer.addSubMenu ("Layer " + juce::String (layer) + " Strip", strip);
        }

        for (const auto& effect : effectGroups)
        {
            PopupMenuEx effectMenu, strip;

            // The strip text marks these second names as belonging to the strip, so they differ
            // from those of the effect's own parameters added below.
            for (int index = effect.firstStrip; index <= effect.lastStrip; ++index)
                addMixerMenuItems (strip, parameters, index, "Strip ");

            effectMenu.addSubMenu ("Strip", strip);

            for (int index = effect.first; index <= effect.last; ++index)
                addMixerMenuItems (effectMenu, parameters, index, {});

            mixer.addSubMenu (effect.caption, effectMenu);
        }

        menu.addSubMenu ("Mixer", mixer);
        return menu;
    }
}
