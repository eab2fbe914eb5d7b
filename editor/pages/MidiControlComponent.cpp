/*
 * Shows the controller assignments of a MidiControl and lets the user select, delete, clear, load
 * and save them. Edits go to the MidiControl, and its listener callbacks bring the result back: a
 * changed map rebuilds the list, and a learn step moves the selection. The nested list keeps a
 * copy of the entries, a selected index and a layout made of frame, content and column sizes. Its
 * painting, hit testing and scrolling share that layout, so it must be updated whenever size,
 * fonts or entries change. Selecting a row reports back to the page for the delete button and, in
 * learn mode, to the MidiControl.
 */
#include "editor/pages/MidiControlComponent.h"

#include "gui/DefaultLookAndFeel.h"
#include "gui/EmbeddedFonts.h"

namespace
{
    constexpr int rowGap = 6;
    constexpr int defaultMapBoxHeight = 20;
}

// The three callbacks capture the page and read midiControl when they are called. The control is
// dereferenced throughout and again in the destructor, so it must not be null and must outlive the
// page.
MidiControlComponent::MidiControlComponent (MidiControl* control, const juce::String& extension, const juce::String& wildcard)
    : midiControl (control),
      fileCommands (*this, { [this] (const juce::File& f) { return midiControl->loadFromFile (f); },
                             [this] (const juce::File& f) { return midiControl->saveToFile (f); },
                             [this] { midiControl->clear (true); } })
{
    jassert (midiControl != nullptr);
    fileCommands.setFileType (extension, wildcard);

    const std::pair<ToolbarDrawableButton*, const char*> buttons[] = {
        { &deleteButton, "Delete selected assignation" },
        { &clearButton,  "Clear all map" },
        { &loadButton,   "Open map" },
        { &saveButton,   "Save current map" },
    };

    for (auto [button, tooltip] : buttons)
    {
        button->setTooltip (tooltip);
        button->setSize (buttonSize, buttonSize);
        button->addListener (this);
    }

    defaultMapBox.getPathComponent().setFilePatterns (wildcard);
    midiControl->addListener (this);

    defaultMapBox.getCheckBox().setButtonText ("Default map");
    defaultMapBox.addListener (this);
    // A juce::File wants an absolute path, so an empty or relative setting is turned into File(),
    // meaning no file chosen.
    defaultMapBox.setFile (juce::File::isAbsolutePath (midiControl->getUserMapFile())
                               ? juce::File (midiControl->getUserMapFile()) : juce::File(), false);
    defaultMapBox.getCheckBox().setChecked (midiControl->getLoadAtStart(), juce::dontSendNotification);
    defaultMapBox.getPathComponent().setEnabled (midiControl->getLoadAtStart());
    addAndMakeVisible (defaultMapBox);

    list = std::make_unique<ListComponent> (this, midiControl);
    list->setVisibleColumns (3);
    addAndMakeVisible (*list);

    addAndMakeVisible (buttonColumn);

    for (auto [button, tooltip] : buttons)
    {
        juce::ignoreUnused (tooltip);
        buttonColumn.addAndMakeVisible (button);
    }

    // The layout comes first, as the list needs its fonts and row count. The last call fills the
    // list, leaves it without a selection and sets the enabled state of the clear and delete
    // buttons.
    lookAndFeelChanged();
    midiLearnStateChanged (midiControl);
    midiControlMapChanged (midiControl);
}

MidiControlComponent::~MidiControlComponent()
{
    // The control lives on after the page, so it must not keep a pointer to it.
    midiControl->removeListener (this);

    for (auto* button : { &deleteButton, &clearButton, &loadButton, &saveButton })
        button->removeListener (this);

    defaultMapBox.removeListener (this);
}

void MidiControlComponent::buttonClicked (juce::Button* button)
{
    if (button == &deleteButton)
    {
        // Yields -1 when nothing or an empty place is selected, and then there is nothing to
        // unassign. The list is not touched here; it is rebuilt through midiControlMapChanged.
        if (const int controller = list->getSelectedController(); controller >= 0)
            midiControl->unassign (controller);
    }
    else if (button == &clearButton)
    {
        fileCommands.askClearAll (midiControl->getMapName());
    }
    else if (button == &loadButton)
    {
        fileCommands.load ("Open Midi Control file");
    }
    else if (button == &saveButton)
    {
        fileCommands.save ("Save Midi Control file as", midiControl->getMapName());
    }
}

void MidiControlComponent::defaultMapStateChanged (DefaultResourceCheckBox* box)
{
    if (box != &defaultMapBox)
        return;

    midiControl->setLoadAtStart (box->isChecked());
    // No file is stored as an empty string, which the constructor reads back as File().
    midiControl->setUserMapFile (box->getFile() != juce::File() ? box->getFile().getFullPathName() : juce::String());
}

void MidiControlComponent::midiControlMapChanged (MidiControl*)
{
    // refresh() drops the selection without telling the page, so the delete button has to be
    // updated after it.
    list->refresh();
    clearButton.setEnabled (midiControl->getAssignedCount() > 0);
    updateDeleteButton();
}

void MidiControlComponent::updateDeleteButton()
{
    // As unsigned, -1 becomes a huge number, so one comparison rejects both ends: with 5 entries,
    // 4 enables the button while 5 and -1 disable it.
    deleteButton.setEnabled ((unsigned int) list->getSelectedIndex() < (unsigned int) list->getNumEntries());
}

void MidiControlComponent::midiLearnStateChanged (MidiControl*)
{
    const int controller = midiControl->getSelectedController();

    // A learn step selects a row when it has both a controller and a parameter; otherwise the
    // selection is cleared.
    if (controller != -1 && midiControl->getSelectedParameter() != nullptr)
        list->selectController (controller);
    else
        list->select (-1);
}

void MidiControlComponent::lookAndFeelChanged()
{
    lookAndFeelFollower.noteApplied (*this);
    defaultMapBox.getCheckBox().setHeightAndFitWidth (defaultMapBoxHeight);
    resized();
}

void MidiControlComponent::resized()
{
    // Layout can be asked for while the constructor is still running and the list does not exist
    // yet.
    if (list == nullptr)
        return;

    auto area = getLocalBounds();
    // Strips are cut from the bottom and right, and the list gets the rest. On a 400 x 300 page
    // with a button column 24 wide, the box takes y 280 to 300, the list becomes 370 x 274 and the
    // buttons start at x 376. The jmin calls keep a strip from being larger than what is left.
    defaultMapBox.setBounds (area.removeFromBottom (juce::jmin (area.getHeight(), defaultMapBoxHeight)));
    area.removeFromBottom (juce::jmin (area.getHeight(), rowGap));
    area.removeFromRight (juce::jmin (area.getWidth(), buttonColumn.getWidth() + rowGap));
    list->setBounds (area);
    buttonColumn.setTopLeftPosition (list->getRight() + rowGap, list->getY());
}

void MidiControlComponent::childBoundsChanged (juce::Component* child)
{
    // resized() moves this box itself and so comes back here once. The nested pass sets the same
    // bounds, for which JUCE sends no further change, and the recursion ends.
    if (child == &defaultMapBox)
        resized();
}

//==============================================================================
MidiControlComponent::ListComponent::ListComponent (MidiControlComponent* ownerPage, MidiControl* control)
    : owner (ownerPage), midiControl (control)
{
    scrollBar.setAutoHide (false);
    scrollBar.addListener (this);
    addAndMakeVisible (scrollBar);
    lookAndFeelChanged();
}

MidiControlComponent::ListComponent::~ListComponent()
{
    scrollBar.removeListener (this);
}

void MidiControlComponent::ListComponent::setVisibleColumns (int newColumns)
{
    // updateLayout() divides by this number, so it is kept at 1 or more.
    visibleColumns = juce::jmax (1, newColumns);
    updateLayout();
}

void MidiControlComponent::ListComponent::lookAndFeelChanged()
{
    // Fonts and bar height must be in place before resized(), which measures text with the fonts
    // and subtracts the height of the bar.
    boldFont = EmbeddedFonts::makeFont (13.0f, true);
    plainFont = EmbeddedFonts::makeFont (13.0f);

    if (dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()) != nullptr)
        scrollBar.setSize (getWidth(), getLookAndFeel().getDefaultScrollbarWidth());

    resized();
}

void MidiControlComponent::ListComponent::resized()
{
    // Whole rows are fitted and the leftover height is split above and below. With a height of 274
    // and a bar of 14, (274 - 6 - 14 - 19) / 20 gives 11 rows, the table is 239 high and the
    // margin is 7. The frame then starts at y 7 and the bar at 252.
    const int barHeight = scrollBar.getHeight();
    // A list too short for the header and one row still shows one row (cut off)
    // rather than none: nothing below ever divides by zero.
    rowsPerColumn = juce::jmax (1, (getHeight() - gap - barHeight - headerHeight) / rowHeight);
    const int tableHeight = headerHeight + rowsPerColumn * rowHeight;
    const int margin = (getHeight() - gap - tableHeight - barHeight) / 2;

    frame = { 0, margin, getWidth(), tableHeight + 2 };
    scrollBar.setBounds (0, margin + tableHeight + gap, getWidth(), barHeight);
    updateLayout();
}

void MidiControlComponent::ListComponent::updateLayout()
{
    // The content lies inside the one-pixel outline. Its x is kept, because it holds the scroll
    // offset.
    const int innerWidth = juce::jmax (0, frame.getWidth() - 2);
    content = { content.getX(), frame.getY() + 1, innerWidth, juce::jmax (0, frame.getHeight() - 2) };

    // Rounds up, so a part-filled column counts: with 11 rows, 33 entries need 3 columns and 34
    // need 4. Fewer entries still fill the visible columns with empty cells.
    columns = juce::jmax (visibleColumns, (entries.size() + rowsPerColumn - 1) / rowsPerColumn);
    // The extra pixel makes up for the rounding: 368 / 3 is 122, which would leave 2 pixels bare,
    // while three columns of 123 cover 369.
    columnWidth = innerWidth / visibleColumns + 1;
    // Wide enough for the heading and for the highest controller number, 127, plus padding.
    ccWidth = juce::jmax (boldFont.getStringWidth ("CC"), plainFont.getStringWidth ("127")) + 8;
    parameterWidth = columnWidth - ccWidth;
    content.setWidth (juce::jmax (content.getWidth(), columnWidth * columns));

    scrollBar.setRangeLimits (0.0, (double) (columnWidth * columns), juce::dontSendNotification);
    // The range is counted in pixels, and its length is that of the columns shown at once.
    scrollBar.setCurrentRange (scrollBar.getCurrentRangeStart(), (double) (columnWidth * visibleColumns),
                               juce::sendNotificationAsync);
    scrollBar.setSingleStepSize ((double) (columnWidth / 12));
    scrollBar.setEnabled (columns > visibleColumns);
    repaint();
}

void MidiControlComponent::ListComponent::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    if (bar != &scrollBar)
        return;

    // Scrolling right moves the content left: a range start of 123 gives x = -123, which puts the
    // second column of that width at the left edge.
    const int x = -juce::roundToInt (newRangeStart);

    if (x != content.getX())
    {
        content.setX (x);
        content.setWidth (juce::jmax (content.getWidth(), columnWidth * columns));
        repaint();
    }
}

void MidiControlComponent::ListComponent::refresh()
{
    entries.clearQuick();
    MidiControl::Iterator it (*midiControl);

    // A controller without a parameter still gets a row, with an empty name.
    while (it.next())
        entries.add ({ it.controller, it.parameter != nullptr ? it.parameter->getName() : juce::String() });

    // Old indices mean nothing in the rebuilt list. This is set directly, not through select(), so
    // neither the page nor the control is called from here.
    selected = -1;
    updateLayout();
}

juce::Rectangle<int> MidiControlComponent::ListComponent::getCellBounds (int index) const
{
    // Entries run down a column before moving right: with 11 rows, index 13 is column 1, row 2.
    const int column = index / rowsPerColumn, row = index % rowsPerColumn;
    return { content.getX() + frame.getX() + column * columnWidth, content.getY() + headerHeight + rowHeight * row,
             columnWidth, rowHeight };
}

void MidiControlComponent::ListComponent::paint (juce::Graphics& g)
{
    DefaultLookAndFeel::outlineRoundedRectangle (g, frame, juce::Colours::white, 5.0f, 1.0f);

    juce::Path clip;
    // The clip follows the inside of the outline, so scrolled cells cannot paint over the border
    // or its round corners.
    clip.addRoundedRectangle (juce::Rectangle<int> (frame.getX() + 1, frame.getY() + 1, juce::jmax (0, frame.getWidth() - 2),
                                                    juce::jmax (0, frame.getHeight() - 2)).toFloat(), 5.0f);
    g.saveState();
    g.reduceClipRegion (clip);

    const int cx = content.getX(), cy = content.getY(), cw = content.getWidth(), ch = content.getHeight();
    g.setColour (juce::Colour (0xFF6E6E6E));
    g.fillRect (cx, cy, cw, headerHeight);
    g.setColour (juce::Colour (0xFFE3E3E3));
    g.fillRect (cx, cy + headerHeight, cw, ch - headerHeight);

    for (int c = 0; c < columns; ++c)
    {
        const int x = cx + c * columnWidth;
        g.setColour (juce::Colour (0xFF5B5B5B));
        g.fillRect (x, cy, ccWidth, headerHeight);
        g.setColour (juce::Colour (0xFFBFBFBF));
        g.fillRect (x, cy + headerHeight, ccWidth, ch - headerHeight);

        g.setColour (juce::Colours::white);
        g.setFont (boldFont);
        g.drawText ("CC", x, cy, ccWidth, headerHeight, juce::Justification::centred, false);
        g.drawText ("Parameter", x + ccWidth + 5, cy, parameterWidth - 10, headerHeight, juce::Justification::centredLeft, true);
    }

    g.setColour (juce::Colour (0xFF6E6E6E));

    // Row lines span the component and ignore the scroll offset, as they look the same at any
    // position. They come before the entries, so the half-transparent selection tints them.
    for (int r = 0; r < rowsPerColumn; ++r)
        g.fillRect (0, cy + headerHeight + rowHeight * (r + 1), getWidth(), 1);

    g.setFont (plainFont);

    for (int i = 0; i < entries.size(); ++i)
    {
        const int x = cx + (i / rowsPerColumn) * columnWidth;
        const int y = cy + headerHeight + rowHeight * (i % rowsPerColumn);
        const auto& entry = entries.getReference (i);

        if (i == selected)
        {
            g.setColour (juce::Colour (0xFF5B5B5B).withAlpha (0.5f));
            g.fillRect (x, y, columnWidth, rowHeight);
            g.setColour (juce::Colours::white);
        }
        else
        {
            g.setColour (juce::Colours::black);
        }

        g.drawText (juce::String (entry.controller), x + 5, y, ccWidth - 10, rowHeight, juce::Justification::centred, false);
        g.drawText (entry.parameterName, x + 5 + ccWidth, y, parameterWidth - 10, rowHeight, juce::Justification::centredLeft, true);
    }

    g.restoreState();
}

void MidiControlComponent::ListComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    // The header is not selectable, and a column width of zero would break the division below.
    if (! frame.contains (p) || p.y - frame.getY() < headerHeight || columnWidth <= 0)
        return;

    // Adding back the scroll offset gives the column: at x = -123 and a width of 123, a click at
    // 130 is (130 + 123) / 123 = column 2.
    const int column = juce::jlimit (0, columns - 1, juce::jmax (0, (p.x - (frame.getX() + content.getX())) / columnWidth));
    // The frame is 2 pixels taller than the table, so a click on its lowest edge would count as
    // one row too many without the limit.
    const int row = juce::jlimit (0, rowsPerColumn - 1, (p.y - frame.getY() - headerHeight) / rowHeight);
    // This may point past the last entry. Such a place can be highlighted in no row, and it
    // disables the delete button.
    select (rowsPerColumn * column + row);
}

void MidiControlComponent::ListComponent::select (int index)
{
    // Stops repeated work, and also a loop: selecting can notify the control, whose learn callback
    // may select the same row again. For that, selected is set before anything is called.
    if (index == selected)
        return;

    selected = index;

    if (index >= 0)
    {
        // Scrolls just far enough to show the whole column. With columns of 123 and three in view,
        // index 33 at 11 rows is column 3, from 369 to 492; the view ends at 369, so its start
        // moves to 492 - 369 = 123.
        const double left = (double) ((index / rowsPerColumn) * columnWidth);
        const double right = left + columnWidth;
        const auto range = scrollBar.getCurrentRange();

        if (range.getStart() > left)
            scrollBar.setCurrentRangeStart (left, juce::sendNotificationAsync);
        else if (right > range.getEnd())
            scrollBar.setCurrentRangeStart (right - range.getLength(), juce::sendNotificationAsync);
    }

    repaint();
    owner->updateDeleteButton();

    // Outside learn mode a selection stays local to the list. An empty place has no controller to
    // pass on.
    if (midiControl->isLearnModeOn() && (unsigned int) index < (unsigned int) entries.size())
        midiControl->selectAssignedController (entries.getReference (index).controller);
}

void MidiControlComponent::ListComponent::selectController (int controller)
{
    // The first match wins; when the controller is not listed, the selection stays as it was.
    for (int i = 0; i < entries.size(); ++i)
        if (entries.getReference (i).controller == controller)
            return select (i);
}

int MidiControlComponent::ListComponent::getSelectedController() const
{
    return (unsigned int) selected < (unsigned int) entries.size() ? entries.getReference (selected).controller : -1;
}
