/*
 * Builds the parameter menus from a parameter manager and compares their captions, ids, names and
 * enabled flags with fixed expectations. The fixture's tests take the manager from a complete
 * plug-in, while the last test loads a few XML definitions into a bare one. Nested menus are
 * either flattened into a list of plain items or walked by caption down to one group. Both ways
 * give access to items inside the menu under test, so that menu has to stay alive while they are
 * read.
 */
#include <gtest/gtest.h>

#include "editor/MorvantaParameterMenus.h"
#include "framework/resources/XmlReader.h"
#include "processor/Morvanta.h"

#include <memory>

namespace
{
    using namespace MORVANTA;

    juce::StringArray captionsOf (const PopupMenuEx& menu)
    {
        juce::StringArray captions;

        for (int i = 0; i < menu.getNumItems(); ++i)
            captions.add (menu.getItem (i)->text);

        return captions;
    }

    /** Every plain item at every depth, depth-first. */
    void collect (const PopupMenuEx& menu, std::vector<const PopupMenuEx::Item*>& items)
    {
        // Sub-menu entries are entered but not stored, so the size of the list is the number of
        // plain items. The list is not cleared first, so callers pass an empty vector.
        for (int i = 0; i < menu.getNumItems(); ++i)
        {
            auto* item = menu.getItem (i);

            if (item->isSubMenu())
                collect (*item->subMenu, items);
            else
                items.push_back (item);
        }
    }

    // A plain item with the same caption is passed over, because its subMenu could not be
    // dereferenced.
    const PopupMenuEx& subMenu (const PopupMenuEx& menu, const juce::String& caption)
    {
        for (int i = 0; i < menu.getNumItems(); ++i)
            if (menu.getItem (i)->text == caption && menu.getItem (i)->isSubMenu())
                return *menu.getItem (i)->subMenu;

        // Static because the function returns a reference, which must still be valid after the
        // return. ADD_FAILURE marks the test as failed but lets it run on with this empty menu.
        static const PopupMenuEx none ("missing");
        ADD_FAILURE() << "no sub-menu " << caption;
        return none;
    }

    class ParameterMenusTest : public ::testing::Test
    {
    protected:
        // The filter arrives as a raw pointer and is owned here. GoogleTest constructs the fixture
        // anew for every test, so a parameter changed in one test does not reach the next.
        std::unique_ptr<Morvanta> plugin { dynamic_cast<Morvanta*> (createPluginFilter()) };
        ParameterManager& parameters() { return plugin->getParameterManager(); }
    };
}

TEST_F (ParameterMenusTest, DestinationMenusHoldTheirGroupsWithTheirDisabledItems)
{
    const auto common = ParameterMenus::makeCommonControllerMenu (parameters());
    EXPECT_EQ (common.getName(), "parameterChoiceMenuForCommonControllers");
    EXPECT_EQ (captionsOf (common).joinIntoString ("|"),
               "Master|Portamento/Unisono|Chorus|String Ensemble|Phaser|Flanger|Vowel|Distortion|Decimator|Tremolo|"
               "Pitch/Sync|Pulse|Source Mixer|Filters|Envelopes|LFOs");

    std::vector<const PopupMenuEx::Item*> items;
    collect (common, items);
    // The 63 counts plain items at all depths, whereas the caption list above names the 16
    // top-level entries.
    EXPECT_EQ (items.size(), 63u);

    for (auto* item : items)
    {
        // Item 260 is disabled rather than left out: it still counts towards the 63 and still
        // comes first in its group, as checked below.
        EXPECT_EQ (item->enabled, item->id != 260) << item->id;
        EXPECT_EQ (item->text, parameters().getParameterName (item->id));
        EXPECT_FALSE (item->ticked);
    }

    EXPECT_EQ (subMenu (common, "Source Mixer").getItem (0)->id, 260);

    const auto velocity = ParameterMenus::makeVelocityMenu (parameters());
    EXPECT_EQ (velocity.getName(), "parameterChoiceMenuForVelocity");
    EXPECT_FALSE (captionsOf (velocity).contains ("Master"));
    EXPECT_FALSE (captionsOf (velocity).contains ("Tremolo"));
    // The 16 entries of the common menu less Master and Tremolo leave 14.
    EXPECT_EQ (velocity.getNumItems(), 14);

    // What velocity can drive: pitch, pulse, sources, filters, envelopes, minus a few.
    std::vector<const PopupMenuEx::Item*> velocityItems;
    collect (velocity, velocityItems);
    // A set, so an id offered twice would count once. The end of a range is exclusive, so { 59, 60
    // } adds just 59.
    juce::SparseSet<int> enabled;

    for (auto* item : velocityItems)
        if (item->enabled)
            enabled.addRange ({ item->id, item->id + 1 });

    // 260 is enabled here although the common menu disables it, so the disabled items belong to
    // the menu and not to the parameter.
    const juce::Array<int> expected { 59, 66, 67, 68, 69, 260, 71, 72, 73, 75, 86, 87, 88, 89, 90, 92, 93, 94,
                                      103, 104, 105, 106, 109, 110, 111, 112 };
    // Equal sizes together with the loop below prove the sets equal: an extra enabled id would
    // change the size, and a missing one would fail the lookup.
    EXPECT_EQ (enabled.size(), expected.size());

    for (auto id : expected)
        EXPECT_TRUE (enabled.contains (id)) << id;

    // Nothing can be chosen in the unknown-controller menu.
    const auto unknown = ParameterMenus::makeUnknownControllerMenu (common);
    EXPECT_EQ (unknown.getName(), "parameterChoiceMenuForUnknownControllers");
    std::vector<const PopupMenuEx::Item*> unknownItems;
    collect (unknown, unknownItems);
    // The menu is derived from the common one and keeps its 63 items; they lose their enabled
    // state, not their place.
    EXPECT_EQ (unknownItems.size(), items.size());

    for (auto* item : unknownItems)
        EXPECT_FALSE (item->enabled);

    // collect leaves out the sub-menu entries themselves, so the top-level ones are checked
    // separately.
    for (int i = 0; i < unknown.getNumItems(); ++i)
        EXPECT_FALSE (unknown.getItem (i)->looksEnabled());
}

TEST_F (ParameterMenusTest, HostSlotMenuOffersExistingAutomatableParametersOnly)
{
    // A layer parameter that may not be automated stays out of the host menu
    // but remains a modulation destination of the current layer.
    plugin->getParameterManager().getParameter (3000 + 87)->setAutomatable (false);

    const auto menu = ParameterMenus::makeHostSlotMenu (parameters());
    EXPECT_EQ (menu.getTickStyle(), 1);
    EXPECT_EQ (menu.getTickPosition(), 1);
    EXPECT_EQ (captionsOf (menu).joinIntoString ("|"),
               "- none -|Master Level|Layer 1|Layer 2|Layer 3|Layer 4|Layer 5|Layer 6|Layer 7|Layer 8|Mixer");
    // Id 0 belongs to a real entry, Master Level, so "no parameter" needs the separate value -1.
    EXPECT_EQ (menu.getItem (0)->id, -1);
    EXPECT_TRUE (menu.getItem (0)->enabled);
    EXPECT_EQ (menu.getItem (1)->id, 0);

    std::vector<const PopupMenuEx::Item*> items;
    collect (menu, items);

    for (auto* item : items)
    {
        // Skips "- none -" with its -1 and Master Level with its 0; the ids above 0 are looked up.
        if (item->id <= 0)
            continue;

        auto* parameter = parameters().getParameter (item->id);
        // An ASSERT because the next line dereferences the pointer.
        ASSERT_NE (parameter, nullptr) << item->id;
        EXPECT_TRUE (parameter->isAutomatable()) << item->id;
    }

    // A layer's ids start at 1000 times its one-based number. 3087 is layer 3's copy of parameter
    // 87 and is gone, layer 2's copy 2087 stays, and plain 87 is the current-layer id used by the
    // controller menu.
    EXPECT_EQ (menu.findItem (3087), nullptr);
    EXPECT_NE (menu.findItem (2087), nullptr);
    EXPECT_NE (ParameterMenus::makeCommonControllerMenu (parameters()).findItem (87), nullptr);

    // Captioned items show the caption, the others the current-layer name; both carry the layer's own name.
    const auto& chorus = subMenu (subMenu (menu, "Layer 2"), "Chorus");
    auto* speed = chorus.findItem (2019);
    ASSERT_NE (speed, nullptr);
    {
        EXPECT_EQ (speed->text, "Speed");
        EXPECT_EQ (speed->name, parameters().getParameterName (2019));
    }

    const auto& filters = subMenu (subMenu (menu, "Layer 2"), "Filters");
    auto* cutoff = filters.findItem (2086);
    ASSERT_NE (cutoff, nullptr);
    {
        // The text comes from 86, which is 2086 without layer 2's offset of 2000, so the same
        // wording serves all layers; the name tells them apart.
        EXPECT_EQ (cutoff->text, parameters().getParameterName (86));
        EXPECT_EQ (cutoff->name, parameters().getParameterName (2086));
    }

    // Not the common menu's list: Flanger comes before String Ensemble, and Bender/Wheel and
    // Arpeggiator are added, which makes 18 groups.
    EXPECT_EQ (captionsOf (subMenu (menu, "Layer 5")).joinIntoString ("|"),
               "Master|Portamento/Unisono|Chorus|Flanger|String Ensemble|Phaser|Vowel|Distortion|Decimator|Tremolo|"
               "Pitch/Sync|Pulse|Source Mixer|Filters|Bender/Wheel|Envelopes|LFOs|Arpeggiator");

    const auto& mixer = subMenu (menu, "Mixer");
    EXPECT_EQ (captionsOf (mixer).joinIntoString ("|"),
               "Layer 1 Strip|Layer 2 Strip|Layer 3 Strip|Layer 4 Strip|Layer 5 Strip|Layer 6 Strip|Layer 7 Strip|"
               "Layer 8 Strip|FX 1 Reverb|FX 2 Delay|FX 3 Chorus");

    // Strip items follow the layer rule too: 4178 shows the text of 178, while its name is its own
    // parameter name after "Mixer ".
    auto* strip = subMenu (mixer, "Layer 4 Strip").findItem (4000 + 178);
    ASSERT_NE (strip, nullptr);
    {
        EXPECT_EQ (strip->text, parameters().getParameterName (178));
        EXPECT_EQ (strip->name, "Mixer " + parameters().getParameterName (4178));
    }

    // "FX 1 Level" is a strip parameter of the reverb.
    auto* level = subMenu (subMenu (mixer, "FX 1 Reverb"), "Strip").findItem (194);
    ASSERT_NE (level, nullptr);
    EXPECT_EQ (level->text, "Level");
    EXPECT_EQ (level->name, "Mixer FX 1 Strip Level");
}

TEST (ParameterMenus, EffectItemsSplitTheNameAfterItsFiveCharacterPrefix)
{
    // No plug-in is needed: the manager knows just the three parameters defined here, so 218 below
    // is an absent one.
    ParameterManager manager;
    const auto definitions = XmlReader::parse ("<PluginParameters application='Plix-562'>"
                                               "<param index='193' name='FX 1 Send' type='float' value='0' min='0' max='1' auto='yes'/>"
                                               "<param index='216' name='FX' type='float' value='0' min='0' max='1' auto='yes'/>"
                                               "<param index='217' name='FX 1 Hidden' type='float' value='0' min='0' max='1' auto='no'/>"
                                               "</PluginParameters>");
    manager.loadDefinitions (definitions.get());

    PopupMenuEx strip, effect;
    // The last argument goes between the prefix and the rest: "FX 1 Send" splits into "FX 1 " and
    // "Send", giving "Mixer " + "FX 1 " + "Strip " + "Send".
    ParameterMenus::addMixerMenuItems (strip, manager, 193, "Strip ");
    ParameterMenus::addMixerMenuItems (effect, manager, 216, {});
    ParameterMenus::addMixerMenuItems (effect, manager, 217, {});
    ParameterMenus::addMixerMenuItems (effect, manager, 218, {});

    ASSERT_EQ (strip.getNumItems(), 1);
    EXPECT_EQ (strip.getItem (0)->text, "Send");
    EXPECT_EQ (strip.getItem (0)->name, "Mixer FX 1 Strip Send");

    // A name shorter than the prefix gives an empty text; absent and non-automatable ones add nothing.
    ASSERT_EQ (effect.getNumItems(), 1);
    // "FX" has two characters, so the five-character prefix takes them both and nothing is left
    // for the text. The name still gets "Mixer " in front.
    EXPECT_EQ (effect.getItem (0)->text, "");
    EXPECT_EQ (effect.getItem (0)->name, "Mixer FX");
}
