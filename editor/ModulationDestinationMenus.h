#pragma once

#include "gui/PopupMenuEx.h"

class ModulationMatrixComponent;
class ParameterManager;

/**
    Where a modulation matrix widget gets the destination menus its rows
    offer: one per source (0 to 8) and one for rows without a valid source (9).
    Leaf item ids are parameter indices.
*/
class ModulationDestinationMenuProvider
{
public:
    static constexpr int numMenus = 10;

    virtual ~ModulationDestinationMenuProvider() = default;

    /** The menu for rows whose source is `source` (0 to 8), or 9 for rows without one. */
    virtual const PopupMenuEx& getDestinationMenu (int source) const = 0;

    /** Gives the widget all ten menus. */
    void giveMenusTo (ModulationMatrixComponent& widget) const;
};

/**
    The synthesizer's three destination menus, grouped by section: one for the
    continuous controllers, a narrower one for the per-note sources (velocity
    and pitch, which act at note on), and an all-disabled one for rows whose
    source is unknown, where nothing can be chosen.
*/
class ModulationDestinationMenus : public ModulationDestinationMenuProvider
{
public:
    explicit ModulationDestinationMenus (const ParameterManager& parameters);

    const PopupMenuEx& getDestinationMenu (int source) const override;

    const PopupMenuEx& getCommonControllerMenu() const noexcept  { return commonControllers; }
    const PopupMenuEx& getVelocityMenu() const noexcept          { return velocity; }
    const PopupMenuEx& getUnknownControllerMenu() const noexcept { return unknownControllers; }

private:
    PopupMenuEx commonControllers { "parameterChoiceMenuForCommonControllers" };
    PopupMenuEx velocity { "parameterChoiceMenuForVelocity" };
    PopupMenuEx unknownControllers;
};
