#pragma once

#include "gui/PopupMenuEx.h"

class ParameterManager;

namespace MORVANTA
{
    /**
        The parameter choices of the synthesizer's editor: three destination
        menus for the modulation matrix tables and the menu of every automatable
        parameter for the host automation slots. Leaf item ids are parameter
        indices; sub-menus have id -1.
    */
    namespace ParameterMenus
    {
        constexpr const char* commonControllersName  = "parameterChoiceMenuForCommonControllers";
        constexpr const char* velocityName           = "parameterChoiceMenuForVelocity";
        constexpr const char* unknownControllersName = "parameterChoiceMenuForUnknownControllers";
        constexpr int noneId = -1;

        /** Current-layer destinations for sources that act on the whole layer. */
        PopupMenuEx makeCommonControllerMenu (const ParameterManager& parameters);
        /** The destinations that velocity, a per-note source, can drive (the others disabled). */
        PopupMenuEx makeVelocityMenu (const ParameterManager& parameters);
        /** A copy of the common menu in which nothing can be chosen. */
        PopupMenuEx makeUnknownControllerMenu (const PopupMenuEx& commonControllerMenu);

        /** "- none -", parameter 0, the eight layers and the mixer: existing, automatable parameters only. */
        PopupMenuEx makeHostSlotMenu (const ParameterManager& parameters);

        /** Adds base + k when it exists and is automatable; an empty text becomes the name of k. */
        void addParameterMenuItem (PopupMenuEx& menu, const ParameterManager& parameters, int base, int k,
                                   const juce::String& text = {});
        /** Adds base + k as a mixer strip item: the name of k, named "Mixer " + its own name. */
        void addMixerMenuItem (PopupMenuEx& menu, const ParameterManager& parameters, int base, int k);
        /** Adds an effect's parameter: its name less the "FX n " prefix, named "Mixer " + prefix + strip + rest. */
        void addMixerMenuItems (PopupMenuEx& menu, const ParameterManager& parameters, int index, const juce::String& strip);
    }
}
