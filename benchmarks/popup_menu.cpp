// Cost of opening a menu the size of the editor's host-slot menu: 300
// parameters in 16 sub-menus. Opening builds the windows only; the tree is
// copied once, when a combo control takes the menu (the second benchmark).

#include "gui/ComboBoxButton.h"
#include "gui/DefaultLookAndFeel.h"

#include <benchmark/benchmark.h>

namespace
{
    // Parent of the combo and, as the Desktop, the provider of the area for modal components: its
    // own bounds, 900 x 640.
    class Editor : public juce::Component,
                   public ModalComponent::Desktop
    {
    public:
        Editor()
        {
            setSize (900, 640);
            setLookAndFeel (&lookAndFeel);
        }

        // The lookAndFeel member is destroyed before the Component base, so the base must let go
        // of its pointer first.
        ~Editor() override { setLookAndFeel (nullptr); }

        juce::Rectangle<int> getModalArea() const override { return getLocalBounds(); }

        DefaultLookAndFeel lookAndFeel;
    };

    // The ids run on through all groups because id lives outside the loops: group index 12 starts
    // at 12 x 19 = 228 and index 15 holds 282 to 299. Two groups in turn share a layer number, so
    // indices 14 and 15 are both Layer 8.
    PopupMenuEx makeSlotMenu()
    {
        PopupMenuEx menu ("slots");
        int id = 0;

        for (int group = 0; group < 16; ++group)
        {
            PopupMenuEx sub;
            const int count = group < 12 ? 19 : 18;   // 12 x 19 + 4 x 18 = 300

            for (int i = 0; i < count; ++i, ++id)
                sub.addItem (id, "Layer " + juce::String (group / 2 + 1) + " Parameter " + juce::String (i + 1));

            menu.addSubMenu ("Group " + juce::String (group + 1), sub);
        }

        return menu;
    }

    void openRootAndOneSubMenu (benchmark::State& state)
    {
        // Declared first so that JUCE outlives every component below.
        juce::ScopedJuceInitialiser_GUI juce;
        Editor editor;
        ComboBoxButton combo;
        combo.setName ("HPComboBox1");
        editor.addAndMakeVisible (combo);
        combo.setBounds (20, 20, 200, 22);
        combo.setPopupMenu (makeSlotMenu(), false);
        // A reference to the menu the combo holds, taken after setPopupMenu has filled it; the one
        // makeSlotMenu returned was a temporary.
        auto& menu = combo.getOwnMenu();

        for (auto _ : state)
        {
            menu.show (&combo, {}, PopupMenuEx::below);
            auto* layer = menu.getPopupLayer();
            // Row 15 is the last group, which has 18 parameters.
            layer->requestMenu (menu.getItem (15)->subMenu.get(), { 200, 200, 100, 16 }, PopupMenuEx::toTheRight, true);
            benchmark::DoNotOptimize (layer->getNumWindows());
        }

        // Read from the layer the last iteration left: window 1 must exist here, and its row count
        // should be the last group's 18.
        state.counters["windows"] = menu.getPopupLayer()->getNumWindows();
        state.counters["subMenuRows"] = menu.getPopupLayer()->getWindow (1)->getMenu().getNumItems();
    }

    void takeMenuIntoCombo (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        // Built once outside the timed loop, so only handing it over is measured.
        const auto source = makeSlotMenu();
        ComboBoxButton combo;

        for (auto _ : state)
        {
            // The 316 items are 300 parameters and 16 group rows. Passing false forces the copy
            // although the combo already holds a menu of that name from the iteration before.
            combo.setPopupMenu (source, false);   // one deep copy of 316 items
            combo.setPopupMenu (source, true);    // same name: kept, no copy
            benchmark::DoNotOptimize (combo.getOwnMenu().getNumItems());
        }
    }
}

BENCHMARK (openRootAndOneSubMenu)->Unit (benchmark::kMillisecond);
BENCHMARK (takeMenuIntoCombo)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
