// The destination menus the matrix rows offer, built from the real parameter
// definitions, and which source column gets which.

#include "editor/ModulationDestinationMenus.h"
#include "gui/ModulationMatrixComponent.h"
#include "processor/Morvanta.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
    /** Every plain item of the tree, depth first. */
    void forEachItem (const PopupMenuEx& menu, const std::function<void (const PopupMenuEx::Item&)>& visit)
    {
        // The entry that opens a submenu is not handed to visit. The walk goes into the submenu
        // instead, so counts made with this helper are of plain items at whatever depth they sit.
        for (int i = 0; i < menu.getNumItems(); ++i)
        {
            const auto& item = *menu.getItem (i);
            if (item.isSubMenu())
                forEachItem (*item.subMenu, visit);
            else
                visit (item);
        }
    }
}

TEST (ModulationDestinationMenus, SectionsNamesAndWhatCanBeChosen)
{
    // Declared ahead of the menus, so that the plug-in and its parameter manager are still there
    // when the menus are destroyed.
    std::unique_ptr<MORVANTA::Morvanta> plugin (dynamic_cast<MORVANTA::Morvanta*> (createPluginFilter()));
    const auto& manager = plugin->getParameterManager();
    const ModulationDestinationMenus menus (manager);

    const auto& common = menus.getCommonControllerMenu();
    const auto& velocity = menus.getVelocityMenu();
    const auto& unknown = menus.getUnknownControllerMenu();
    EXPECT_EQ (common.getName(), "parameterChoiceMenuForCommonControllers");
    EXPECT_EQ (velocity.getName(), "parameterChoiceMenuForVelocity");
    EXPECT_EQ (unknown.getName(), "parameterChoiceMenuForUnknownControllers");
    // Asserted because the last item, index 15, and the first one are dereferenced below.
    ASSERT_EQ (common.getNumItems(), 16);
    ASSERT_EQ (velocity.getNumItems(), 14);
    EXPECT_EQ (common.getItem (0)->text, "Master");
    EXPECT_EQ (velocity.getItem (0)->text, "Portamento/Unisono");
    EXPECT_EQ (common.getItem (15)->text, "LFOs");

    // Items carry the parameters' names; 260 is offered to velocity only.
    EXPECT_EQ (common.findItem (86)->text, manager.getParameterName (86));
    EXPECT_FALSE (common.findItem (260)->enabled);
    EXPECT_TRUE (velocity.findItem (260)->enabled);
    EXPECT_EQ (velocity.findItem (175), nullptr);   // no "Master" section
    EXPECT_EQ (velocity.findItem (55), nullptr);    // no "Tremolo" section

    struct Case { int id; bool enabledForVelocity; };
    const Case cases[] = { { 86, true }, { 95, false }, { 12, false }, { 47, false }, { 59, true }, { 63, false },
                           { 82, false }, { 71, true }, { 118, false }, { 103, true }, { 68, true } };
    // An id that velocity cannot use is still in its menu, only greyed: 95 must be found and
    // disabled there, and enabled in the common menu. The pointer is checked before its flag is
    // read.
    for (const auto& c : cases)
    {
        ASSERT_NE (velocity.findItem (c.id), nullptr) << c.id;
        EXPECT_EQ (velocity.findItem (c.id)->enabled, c.enabledForVelocity) << c.id;
        EXPECT_EQ (common.findItem (c.id)->enabled, true) << c.id;
    }

    // The same number of plain items as in the common menu, but none that can be chosen.
    int unknownItems = 0;
    forEachItem (unknown, [&] (const PopupMenuEx::Item& item) { ++unknownItems; EXPECT_FALSE (item.enabled) << item.id; });
    int commonItems = 0;
    forEachItem (common, [&] (const PopupMenuEx::Item&) { ++commonItems; });
    EXPECT_EQ (unknownItems, commonItems);

    // Columns 3 and 4 (velocity, pitch) get the velocity menu, 9 the unknown one, the rest the common one.
    ParameterModulationMatrix matrix;   // outlives the widget, as in the editor
    ModulationMatrixComponent widget;
    // Starting at -1 gives row 0 no source and puts source s in row s + 1, so velocity, source 3,
    // lands in row 4.
    for (int s = -1; s < ParameterModulationMatrix::numSources; ++s)
        matrix.insertAssignment ({ s, 86, 0.0f }, -1, false);
    // The matrix is filled and attached before the menus are handed over, so giveMenusTo has to
    // reach rows that already exist.
    widget.attachMatrix (&matrix);
    menus.giveMenusTo (widget);
    for (int row = 0; row < widget.getNumRows(); ++row)
    {
        // Undoes the offset of the loop that filled the matrix: row 0 is source -1 and expects the
        // unknown menu.
        const int source = row - 1;
        const auto expected = source == 3 || source == 4 ? velocity.getName()
                            : source < 0                 ? unknown.getName()
                                                         : common.getName();
        EXPECT_EQ (widget.getRow (row)->getDestinationBox().getOwnMenu().getName(), expected) << source;
    }
}
