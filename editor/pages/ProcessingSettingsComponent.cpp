/*
 * Shows two side-by-side panels, each with a real-time and an offline quality choice, and binds
 * the four combo boxes to enumeration parameters. The boxes work on their parameters directly once
 * attached, so the page keeps no quality values itself. Sizes are built from the inside out:
 * lookAndFeelChanged() measures the labels and lays out rows and columns, then resized() fits the
 * panels around them.
 */
#include "editor/pages/ProcessingSettingsComponent.h"

namespace
{
    constexpr int pageSpacing = 6, modeBoxWidth = 200, modeRowHeight = 20;
}

ProcessingSettingsComponent::Section::Section (const juce::String& title) : panel (title)
{
    column.setSpacing (pageSpacing);

    for (auto [row, label, box] : { std::tuple (&realtimeRow, &realtimeLabel, &realtimeBox),
                                    std::tuple (&offlineRow, &offlineLabel, &offlineBox) })
    {
        row->setSpacing (pageSpacing);
        label->setBorderSize ({});
        box->setSize (modeBoxWidth, modeRowHeight);
        row->addAndMakeVisible (label);
        row->addAndMakeVisible (box);
        column.addAndMakeVisible (row);
    }

    panel.setContentComponent (&column, false);
}

ProcessingSettingsComponent::ProcessingSettingsComponent()
{
    addAndMakeVisible (defaultSection.panel);
    addAndMakeVisible (currentSection.panel);
    lookAndFeelChanged();
}

void ProcessingSettingsComponent::attachQualityParameters (EnumParameter* currentRealtime, EnumParameter* currentOffline,
                                                           EnumParameter* defaultRealtime, EnumParameter* defaultOffline)
{
    currentSection.realtimeBox.attachToEnumParameter (currentRealtime);
    currentSection.offlineBox.attachToEnumParameter (currentOffline);
    defaultSection.realtimeBox.attachToEnumParameter (defaultRealtime);
    defaultSection.offlineBox.attachToEnumParameter (defaultOffline);
}

bool ProcessingSettingsComponent::attachQualityParameters (ParameterManager& manager, int currentRealtime, int currentOffline,
                                                           int defaultRealtime, int defaultOffline)
{
    // The cast gives null both for an index without a parameter and for a parameter of another
    // type. All four are checked before the first is bound, so a failure leaves the earlier
    // bindings as they were.
    auto* cr = dynamic_cast<EnumParameter*> (manager.getParameter (currentRealtime));
    auto* co = dynamic_cast<EnumParameter*> (manager.getParameter (currentOffline));
    auto* dr = dynamic_cast<EnumParameter*> (manager.getParameter (defaultRealtime));
    auto* dof = dynamic_cast<EnumParameter*> (manager.getParameter (defaultOffline));

    if (cr == nullptr || co == nullptr || dr == nullptr || dof == nullptr)
        return false;

    attachQualityParameters (cr, co, dr, dof);
    return true;
}

ComboBoxButton& ProcessingSettingsComponent::getQualityBox (bool current, bool offline) noexcept
{
    auto& section = current ? currentSection : defaultSection;
    return offline ? section.offlineBox : section.realtimeBox;
}

juce::Rectangle<int> ProcessingSettingsComponent::getFreeArea() const
{
    // With the panel's bottom at 70 and a page 300 high, the area starts at 76 and is 224 high; a
    // page too short gives height 0.
    const int top = defaultSection.panel.getBottom() + pageSpacing;
    return { 0, top, getWidth(), juce::jmax (0, getHeight() - top) };
}

void ProcessingSettingsComponent::lookAndFeelChanged()
{
    lookAndFeelFollower.noteApplied (*this);
    for (auto* section : { &defaultSection, &currentSection })
    {
        // Both labels take the width of the longer text, so the two boxes start at the same x.
        const int width = juce::jmax (section->realtimeLabel.getTextWidth(), section->offlineLabel.getTextWidth());
        section->realtimeLabel.setSize (width, modeRowHeight);
        section->offlineLabel.setSize (width, modeRowHeight);
        // The rows are laid out before the column that holds them, since the column is arranged
        // from their sizes.
        section->realtimeRow.layout();
        section->offlineRow.layout();
        section->column.layout();
        section->column.setSize (juce::jmax (section->column.getWidth(), section->realtimeRow.getWidth()), section->column.getHeight());
    }

    // New label widths can change the panels although the page keeps its size, so the layout is
    // run by hand.
    resized();
}

void ProcessingSettingsComponent::resized()
{
    defaultSection.panel.setTopLeftPosition (0, 0);
    // Each panel gets half the width less 3, which leaves the gap of 6 between them: a width of
    // 400 gives 197 and 197, the second starting at 203.
    defaultSection.panel.setSizeToFit (getWidth() / 2 - 3, -1);
    currentSection.panel.setTopLeftPosition (defaultSection.panel.getRight() + 6, 0);
    currentSection.panel.setSizeToFit (getWidth() / 2 - 3, -1);
}
