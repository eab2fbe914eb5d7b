/*
 * Shows the plug-in's host automation slots as a sideways scrolling grid of combo boxes, with
 * buttons and a default map box around it. The assignments themselves live in the plug-in: a
 * choice in a box is written there, and its change messages make the list read the slots back.
 * Loading, saving and clearing go through fileCommands, whose callbacks act on the plug-in, so the
 * boxes follow such changes by the same messages. Sizing runs from the outer component, which
 * gives the list its width, to the list, which derives its columns from it.
 */
#include "editor/pages/HostParametersComponent.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/EmbeddedFonts.h"

namespace
{
    constexpr int buttonGap = 5;
    constexpr int defaultMapGap = 9;
    constexpr int defaultMapHeight = 20;
    constexpr int comboHeight = 20;
}

HostParametersComponent::HostParametersComponent (BasePlugin* p)
    : plugin (p),
      fileCommands (*this, { [this] (const juce::File& f) { return plugin->loadHostParametersMapFile (f); },
                             [this] (const juce::File& f) { return plugin->saveHostParametersMapFile (f); },
                             [this] { plugin->clearHostParametersMap(); } })
{
    jassert (plugin != nullptr);
    list = std::make_unique<ListComponent> (plugin);

    for (auto* button : { &clearButton, &loadButton, &saveButton })
    {
        button->setTooltip (button->getName());
        button->setSize (buttonSize, buttonSize);
        button->addListener (this);
    }

    addAndMakeVisible (buttonColumn);

    for (auto* button : { &clearButton, &loadButton, &saveButton })
        buttonColumn.addAndMakeVisible (button);

    viewport.setWantsKeyboardFocus (false);
    // The false leaves ownership with the list pointer, so the viewport does not delete the list.
    viewport.setViewedComponent (list.get(), false);
    // Only sideways scrolling is allowed, because the frame is made tall enough for all rows. The
    // bar stays visible even when nothing needs scrolling, which matches the height reserved for
    // it in resized.
    viewport.setScrollBarsShown (false, true, false, false);
    viewport.getHorizontalScrollBar().setAutoHide (false);
    addAndMakeVisible (viewport, 0);

    // The frame is added after the viewport and lies on top of it, so it must let clicks through
    // to the combo boxes.
    shape.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (shape);

    defaultMapBox.addListener (this);
    defaultMapBox.setFile (plugin->getHostParametersMapFile(), false);
    defaultMapBox.getCheckBox().setButtonText ("Default map");
    defaultMapBox.getCheckBox().setHeightAndFitWidth (defaultMapHeight);
    // Set without notification, so that opening the page does not write the plug-in's own setting
    // back to it. The path field is then enabled to match.
    defaultMapBox.getCheckBox().setChecked (plugin->getHostParametersMapLoadAtStart(), juce::dontSendNotification);
    defaultMapBox.getPathComponent().setEnabled (plugin->getHostParametersMapLoadAtStart());
    addAndMakeVisible (defaultMapBox);

    list->setRowsPerColumn (10);
    resized();
}

HostParametersComponent::~HostParametersComponent()
{
    for (auto* button : { &clearButton, &loadButton, &saveButton })
        button->removeListener (this);

    defaultMapBox.removeListener (this);
    // The list is detached while it still exists, before its owner deletes it.
    viewport.setViewedComponent (nullptr, false);
    list.reset();
}

void HostParametersComponent::setFileType (const juce::String& extension, const juce::String& wildcard)
{
    fileCommands.setFileType (extension, wildcard);
    defaultMapBox.getPathComponent().setFilePatterns (wildcard);
}

void HostParametersComponent::setRowsPerColumn (int rows)
{
    list->setRowsPerColumn (rows);
    // The frame's height depends on the row count. The list sits inside the viewport and is not a
    // direct child, so its size change does not reach childBoundsChanged and the layout is run
    // here.
    resized();
}

void HostParametersComponent::setParameterMenu (const PopupMenuEx& menu)
{
    list->setParameterMenu (menu);
}

void HostParametersComponent::buttonClicked (juce::Button* button)
{
    if (button == &loadButton)
        fileCommands.load ("Load Host Parameters Map file");
    else if (button == &saveButton)
        fileCommands.save ("Save Host Parameters Map file as", plugin->getPluginName());
    else if (button == &clearButton)
        fileCommands.askClearAll (plugin->getPluginName());
}

void HostParametersComponent::defaultMapStateChanged (DefaultResourceCheckBox* box)
{
    if (box != &defaultMapBox)
        return;

    // Both settings are written whichever of them changed, as the callback does not tell them
    // apart.
    plugin->setHostParametersMapLoadAtStart (box->isChecked());
    plugin->setHostParametersMapFile (box->getFile());
}

void HostParametersComponent::resized()
{
    // The frame is sized from the list's row count, so there is nothing to lay out without a list.
    if (list == nullptr)
        return;

    const auto bounds = getLocalBounds();
    // c is the width given up to the buttons and their gap, at most the whole width. With a 24
    // pixel column in a width of 600 it is 29: the column starts at 576 and the frame is 571 wide.
    const int c = juce::jmin (bounds.getWidth(), buttonColumn.getWidth() + buttonGap);
    buttonColumn.setTopLeftPosition (bounds.getX() + bounds.getWidth() - c + juce::jmin (c, buttonGap), bounds.getY());

    // Ten rows take 10 * 22 + 20 = 240 pixels, plus the scroll bar and 2 for the frame's outline,
    // which reduced (1) takes off again below.
    const juce::Rectangle<int> frame (bounds.getX(), bounds.getY(), bounds.getWidth() - c,
                                      list->getRowsPerColumn() * ListComponent::rowHeight + ListComponent::headerHeight
                                          + viewport.getScrollBarThickness() + 2);
    shape.setBounds (frame);

    const auto inner = frame.reduced (1);

    // A new width makes the list place all its boxes again, so an unchanged one is skipped.
    if (list->getAvailableWidth() != inner.getWidth())
        list->setAvailableWidth (inner.getWidth());

    viewport.setBounds (inner);
    defaultMapBox.setBounds (0, viewport.getBottom() + defaultMapGap, getWidth(), defaultMapHeight);
}

void HostParametersComponent::lookAndFeelChanged()
{
    lookAndFeelFollower.noteApplied (*this);
    resized();
}

void HostParametersComponent::childBoundsChanged (juce::Component* child)
{
    // resized moves these two children itself and can so lead back here; this settles because
    // setting unchanged bounds sends no message.
    if (child == &buttonColumn || child == &defaultMapBox)
        resized();
}

void HostParametersComponent::Shape::paint (juce::Graphics& g)
{
    DefaultLookAndFeel::maskAndOutlineRoundedRectangle (g, getLocalBounds(), juce::Colour (0xFFC5C5C5),
                                                        juce::Colours::white, 6.0f, 1.0f);
}

//==============================================================================
HostParametersComponent::ListComponent::ListComponent (BasePlugin* p)
    : plugin (p),
      slots (p->getNumHostParameters()),
      boldFont (EmbeddedFonts::makeFont (13.0f, true)),
      plainFont (EmbeddedFonts::makeFont (13.0f))
{
    // Fits the heading or three digits, whichever is wider, plus the 4 pixel margin that paint
    // leaves on each side of a number.
    numberWidth = juce::jmax (boldFont.getStringWidth ("No."), boldFont.getStringWidth ("999")) + 8;

    for (int i = 0; i < slots; ++i)
    {
        auto* box = comboBoxes.add (new ComboBoxButton());
        box->setName ("HPComboBox" + juce::String (i + 1));
        box->addListener (this);
        addAndMakeVisible (box);
    }

    plugin->getHostParametersMapBroadcaster().addChangeListener (this);
    layout();
    // Loads the current assignments, since a change message only comes with a later change.
    changeListenerCallback (nullptr);
}

HostParametersComponent::ListComponent::~ListComponent()
{
    plugin->getHostParametersMapBroadcaster().removeChangeListener (this);

    for (auto* box : comboBoxes)
        box->removeListener (this);

    // parameterMenu is declared after comboBoxes and is destroyed before them. Deleting the boxes
    // here leaves none that still refers to the menu.
    comboBoxes.clear();
}

void HostParametersComponent::ListComponent::setRowsPerColumn (int rows)
{
    // A column holds at least one row, whatever a caller asks.
    rows = juce::jmax (1, rows);

    if (rows != rowsPerColumn)
    {
        // Must stay above zero, because layout and paint divide by it.
        rowsPerColumn = rows;
        layout();
    }
}

void HostParametersComponent::ListComponent::setAvailableWidth (int width)
{
    availableWidth = juce::jmax (0, width);
    layout();
}

void HostParametersComponent::ListComponent::setParameterMenu (const PopupMenuEx& menu)
{
    parameterMenu = menu;

    // The boxes share this one copy through its address instead of each being handed a menu of its
    // own.
    for (auto* box : comboBoxes)
        box->setPopupMenuSource (&parameterMenu);

    changeListenerCallback (nullptr);
}

void HostParametersComponent::ListComponent::layout()
{
    // The width is divided by the number of columns in view, not by the total, so further columns
    // extend past the viewport and are reached by scrolling.
    columnWidth = (float) availableWidth / (float) visibleColumns;
    // Rounds up: 128 slots in rows of 10 give 137 / 10 = 13 columns, the last holding 8. No slots
    // give no columns.
    columns = (slots + rowsPerColumn - 1) / rowsPerColumn;

    for (int i = 0; i < slots; ++i)
    {
        // Slots run down a column before moving right: with 10 rows, slot 23 is in column 2, row
        // 3. The column offset is multiplied as a float and cut afterwards, so fractions do not
        // add up to a drift. Before a width is set the box width would be negative, hence the
        // limit at 0.
        const int b = i / rowsPerColumn, r = i % rowsPerColumn;
        comboBoxes[i]->setBounds ((int) ((float) b * columnWidth) + 6 + numberWidth, headerHeight + rowHeight * r + 1,
                                  juce::jmax (0, (int) columnWidth - 12 - numberWidth), comboHeight);
    }

    setSize ((int) std::floor ((float) columns * columnWidth), rowsPerColumn * rowHeight + headerHeight);
    repaint();
}

void HostParametersComponent::ListComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (0xFF6E6E6E));
    g.fillRect (0, 0, w, headerHeight);
    g.setColour (juce::Colour (0xFFE3E3E3));
    g.fillRect (0, headerHeight, w, h - headerHeight);

    g.setFont (boldFont);

    for (int b = 0; b < columns; ++b)
    {
        const int x = (int) ((float) b * columnWidth);
        g.setColour (juce::Colour (0xFF5B5B5B));
        g.fillRect (x, 0, numberWidth, headerHeight);
        g.setColour (juce::Colour (0xFFBFBFBF));
        g.fillRect (x, headerHeight, numberWidth, h - headerHeight);
        g.setColour (juce::Colours::white);
        g.drawText ("No.", x, 0, numberWidth, headerHeight, juce::Justification::centred, false);
        g.drawText ("Parameter", x + numberWidth + 5, 0, (int) columnWidth - 10 - numberWidth, headerHeight,
                    juce::Justification::centredLeft, true);
    }

    // Covers the number strip below the last slot when the final column is only partly filled.
    // With 128 slots and 10 rows the remainder is 8, so the fill starts at 20 + 8 * 22 + 1 = 197.
    // The condition rules out a remainder of 0, which would blank a full column.
    if (rowsPerColumn * columns > slots)
    {
        const int x = (int) ((float) (columns - 1) * columnWidth);
        const int y = headerHeight + (slots % rowsPerColumn) * rowHeight + 1;
        g.setColour (juce::Colour (0xFFE3E3E3));
        g.fillRect (x, y, (int) columnWidth, h - y);
    }

    g.setFont (plainFont);
    g.setColour (juce::Colours::black);

    for (int i = 0; i < slots; ++i)
    {
        const int b = i / rowsPerColumn, r = i % rowsPerColumn;
        // Slots count from 0 in the code and from 1 on screen.
        g.drawText (juce::String (i + 1), (int) ((float) b * columnWidth) + 4, headerHeight + rowHeight * r,
                    numberWidth - 8, rowHeight, juce::Justification::centred, false);
    }
}

void HostParametersComponent::ListComponent::comboBoxChanged (ComboBoxButton* box)
{
    // A box's position in the array is its slot number; a box that is not in the list gives -1 and
    // is ignored.
    const int slot = comboBoxes.indexOf (box);

    if (slot >= 0)
        plugin->assignHostParameter (slot, box->getSelectedId(), true);
}

void HostParametersComponent::ListComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The message does not say which slot changed, so all are read again. The broadcaster argument
    // is unused, which is why the list can call this itself with nullptr.
    for (int i = 0; i < slots; ++i)
        comboBoxes[i]->setSelectedId (plugin->getHostParameterAssignment (i), false);
}
