/*
 * Builds the destination menus from one static table of sections and picks the menu that fits a
 * modulation source. The constructor walks the table once, filling the common and the per-note
 * menu side by side with names from the parameter manager, then derives the all-disabled menu from
 * the finished common one. After that the menus are only read, through getDestinationMenu(), which
 * giveMenusTo() calls for each index.
 */
#include "editor/ModulationDestinationMenus.h"

#include "framework/parameters/ParameterManager.h"
#include "gui/ModulationMatrixComponent.h"

#include <initializer_list>

namespace
{
    struct Section
    {
        const char* caption;
        // An initializer_list only refers to its values. Those of the table below live as long as
        // the table; a Section filled from a temporary list would be left referring to nothing.
        std::initializer_list<int> ids;
        // When false, the section is left out of the velocity menu altogether, and
        // disabledForVelocity has no effect.
        bool inVelocityMenu;
        /** Ids shown but not choosable in the velocity menu; -1 for the whole section. */
        std::initializer_list<int> disabledForVelocity;
    };

    // Velocity and pitch act per voice at note on: what a voice does not set
    // at note on is shown in their menu but cannot be chosen.
    const Section sections[] = {
        { "Master",             { 175, 176 },                                     false, {} },
        { "Portamento/Unisono", { 12, 15, 16, 17 },                               true,  { -1 } },
        { "Chorus",             { 21, 22 },                                       true,  { -1 } },
        { "String Ensemble",    { 29, 31 },                                       true,  { -1 } },
        { "Phaser",             { 33, 35, 36 },                                   true,  { -1 } },
        { "Flanger",            { 23, 24, 25, 27 },                               true,  { -1 } },
        { "Vowel",              { 37, 38, 39, 40 },                               true,  { -1 } },
        { "Distortion",         { 47, 48, 49, 50 },                               true,  { -1 } },
        { "Decimator",          { 51, 53, 54 },                                   true,  { -1 } },
        { "Tremolo",            { 55, 56, 58 },                                   false, {} },
        { "Pitch/Sync",         { 59, 63, 66, 67 },                               true,  { 63 } },
        { "Pulse",              { 68, 69 },                                       true,  {} },
        { "Source Mixer",       { 260, 71, 72, 73, 75, 82, 83 },                  true,  { 82, 83 } },
        { "Filters",            { 86, 87, 88, 89, 90, 92, 93, 94, 95 },           true,  { 95 } },
        { "Envelopes",          { 103, 104, 105, 106, 109, 110, 111, 112 },       true,  {} },
        { "LFOs",               { 118, 125 },                                     true,  { -1 } },
    };

    // The reverse of the velocity rule: this id, in "Source Mixer", is greyed in the common menu
    // but can be chosen in the velocity menu, as that section disables only 82 and 83 there.
    constexpr int disabledInCommonMenu = 260;

    bool contains (std::initializer_list<int> list, int id)
    {
        for (int x : list)
            if (x == id)
                return true;

        return false;
    }
}

void ModulationDestinationMenuProvider::giveMenusTo (ModulationMatrixComponent& widget) const
{
    for (int i = 0; i < numMenus; ++i)
        widget.setDestinationMenu (i, getDestinationMenu (i));
}

ModulationDestinationMenus::ModulationDestinationMenus (const ParameterManager& parameters)
{
    for (const auto& section : sections)
    {
        PopupMenuEx common, perNote;

        for (int id : section.ids)
        {
            const auto text = parameters.getParameterName (id);
            common.addItem (id, text, false, id != disabledInCommonMenu);
            // -1 is no parameter id, so it can stand for the whole section. In "Pitch/Sync" only
            // 63 is greyed, in "Chorus" both items are, and an empty list greys none.
            const bool disabled = contains (section.disabledForVelocity, -1) || contains (section.disabledForVelocity, id);
            perNote.addItem (id, text, false, ! disabled);
        }

        commonControllers.addSubMenu (section.caption, common);

        if (section.inVelocityMenu)
            velocity.addSubMenu (section.caption, perNote);
    }

    // Must follow the loop, so that it takes over every section before its items are disabled.
    unknownControllers = commonControllers;
    unknownControllers.setName ("parameterChoiceMenuForUnknownControllers");
    unknownControllers.setAllItemsEnabled (false);
}

// Any source not named here gets the common menu, numbers out of range included. The reference is
// to a member, so it is valid only as long as this object.
const PopupMenuEx& ModulationDestinationMenus::getDestinationMenu (int source) const
{
    switch (source)
    {
        case ParameterModulationMatrix::velocitySource:
        case ParameterModulationMatrix::pitchSource:    return velocity;
        case ModulationMatrixComponent::noSourceMenu:   return unknownControllers;
        default:                                        return commonControllers;
    }
}
