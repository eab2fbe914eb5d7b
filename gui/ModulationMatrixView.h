#pragma once

class ParameterModulationMatrix;
class PopupMenuEx;

/**
    What the synthesizer editor's skin binding needs of a layer's modulation
    matrix widget: the matrix it edits and the destination menus its rows
    offer. The matrix table implements it; the binding finds the eight widgets
    by name and keeps those that do.
*/
class ModulationMatrixView
{
public:
    static constexpr int numDestinationMenus = 10;

    virtual ~ModulationMatrixView() = default;

    /** The matrix outlives the widget. */
    virtual void attachMatrix (ParameterModulationMatrix* matrix) = 0;
    /** Menu i (0..8 per source, 9 for rows without a valid source) becomes a copy of menu. */
    virtual void setDestinationMenu (int index, const PopupMenuEx& menu) = 0;
};
