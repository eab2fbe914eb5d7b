/*
 * Fills the browser's columns from the collection's tree and turns row choices, renames, drops and
 * star clicks into calls on the collection, the plug-in or the owning browser. A folder column
 * holds no copy of its rows: it keeps its path and looks the folder up when asked, so a vanished
 * folder simply has no rows. Rows count the sub-folders first and the presets after them, and the
 * row methods rely on that split. The information column shows the collection's cached preset but
 * writes a rating through a separate FilePreset loaded from the file.
 */
#include "editor/presets/PresetBrowser.h"

#include "editor/BasePluginEditor.h"
#include "editor/presets/PresetBrowserArtwork.h"
#include "framework/plugin/BasePlugin.h"
#include "framework/presets/PresetCollection.h"

//==============================================================================
PresetBrowser::PresetDirectoryColumn::PresetDirectoryColumn (PresetBrowser& browserOwner, const juce::File& shownFolder)
    : ListColumn (&browserOwner), owner (browserOwner), folder (shownFolder)
{
}

int PresetBrowser::PresetDirectoryColumn::getNumSubFolders() const
{
    auto* node = owner.collection->findFolder (folder);
    return node != nullptr ? node->getNumSubFolders() : 0;
}

// With 3 sub-folders, row 2 is the last of them and row 3 becomes preset 0. A missing folder or a
// negative row is answered here; the upper end is left to getPresetName().
juce::File PresetBrowser::PresetDirectoryColumn::getItemFile (int row) const
{
    auto* node = owner.collection->findFolder (folder);

    if (node == nullptr || row < 0)
        return {};

    const int numSubFolders = node->getNumSubFolders();
    return row < numSubFolders ? node->getSubFolderName (row) : node->getPresetName (row - numSubFolders);
}

juce::Array<juce::File> PresetBrowser::PresetDirectoryColumn::getFilesOfRows (const juce::SparseSet<int>& rows) const
{
    juce::Array<juce::File> files;

    // This asks the disk, not the tree, which may still list a folder that has since gone.
    if (! folder.isDirectory())
        return files;

    for (int i = 0; i < rows.size(); ++i)
    {
        const auto file = getItemFile (rows[i]);

        if (file != juce::File())
            files.add (file);
    }

    return files;
}

// True at any depth below other's folder, but not for the same folder. Plug-ins are compared
// rather than browsers, so columns of two browsers on one plug-in can match.
bool PresetBrowser::PresetDirectoryColumn::isWithin (const Column* other) const
{
    auto* o = dynamic_cast<const PresetDirectoryColumn*> (other);
    return o != nullptr && o->owner.plugin == owner.plugin && folder.isAChildOf (o->folder);
}

bool PresetBrowser::PresetDirectoryColumn::isChildOf (const Column* other) const
{
    auto* o = dynamic_cast<const PresetDirectoryColumn*> (other);
    return o != nullptr && o->owner.plugin == owner.plugin && folder.getParentDirectory() == o->folder;
}

ColumnBrowser::Column* PresetBrowser::PresetDirectoryColumn::createParentColumn()
{
    const auto parent = folder.getParentDirectory();

    // The chain ends at the collection's top, whose parent the collection does not contain. A file
    // system root is its own parent and would otherwise lead to itself.
    if (parent == folder || ! owner.collection->containsFolder (parent))
        return nullptr;

    return new PresetDirectoryColumn (owner, parent);
}

void PresetBrowser::PresetDirectoryColumn::refresh()
{
    ListColumn::refresh();

    auto* node = owner.collection->findFolder (folder);
    auto* next = getNextColumn();

    if (node == nullptr || next == nullptr)
        return;

    // Stays -1 when the next column is of neither kind, and the selection is then left alone. The
    // result of getItemIndexOfPreset() is used as a row directly, so it must already count the
    // sub-folders.
    int row = -1;

    if (auto* folderColumn = dynamic_cast<PresetDirectoryColumn*> (next))
        row = node->getSubFolderIndex (folderColumn->folder);
    else if (auto* infoColumn = dynamic_cast<PresetInfoColumn*> (next))
        row = node->getItemIndexOfPreset (infoColumn->getPresetFile());

    auto& list = getListBox();

    // A row that is already selected is left as it is, since setSelectedRows() would cut a
    // selection of several rows down to this one.
    if (row < 0 || list.isRowSelected (row))
        return;

    // Quietly: choosing the row would open its column again.
    juce::SparseSet<int> selection;
    selection.addRange ({ row, row + 1 });
    list.setSelectedRows (selection, juce::dontSendNotification);
    list.scrollToEnsureRowIsOnscreen (row);
}

int PresetBrowser::PresetDirectoryColumn::getNumItems()
{
    auto* node = owner.collection->findFolder (folder);
    return node != nullptr ? node->getNumSubFolders() + node->getNumPresets() : 0;
}

juce::String PresetBrowser::PresetDirectoryColumn::getItemText (int row)
{
    const auto file = getItemFile (row);

    if (file == juce::File())
        return {};

    // A folder keeps its full name, since a dot in it starts no extension: 'Pads 1.5' would
    // otherwise read 'Pads 1'.
    return isItemContainer (row) ? file.getFileName() : file.getFileNameWithoutExtension();
}

juce::Image PresetBrowser::PresetDirectoryColumn::getItemImage (int row, bool selected)
{
    // Needed because isItemContainer() also says false for a row out of range, which would then
    // get a preset icon.
    if (row < 0 || row >= getNumItems())
        return {};

    return isItemContainer (row) ? PresetBrowserArtwork::getFolderIcon (selected)
                                 : PresetBrowserArtwork::getPresetIcon (selected);
}

bool PresetBrowser::PresetDirectoryColumn::isItemContainer (int row)
{
    return row >= 0 && row < getNumSubFolders();
}

ColumnBrowser::Column* PresetBrowser::PresetDirectoryColumn::createNextColumn (int row)
{
    const auto file = getItemFile (row);

    if (file == juce::File())
        return nullptr;

    if (isItemContainer (row))
        return new PresetDirectoryColumn (owner, file);

    return new PresetInfoColumn (owner, file);
}

void PresetBrowser::PresetDirectoryColumn::itemSelected (int row)
{
    if (! isItemContainer (row))
    {
        const auto file = getItemFile (row);

        if (file != juce::File())
            owner.plugin->loadPreset (owner.collection, file);
    }
}

// An empty legal name counts as a failed rename and does not reach the collection. The path is set
// with force either way: after a failure it is the old path, perhaps the current one, and the
// rebuild has to run all the same to show the item's real name. file is taken before the rename
// because row may mean another item afterwards.
void PresetBrowser::PresetDirectoryColumn::renameItem (int row, const juce::String& newText)
{
    const auto file = getItemFile (row);

    if (file == juce::File())
        return;

    // Typed names never carry a path: what is left stays beside the old item.
    const auto name = makeLegalName (newText);

    if (isItemContainer (row))
    {
        const auto renamed = name.isEmpty() ? juce::File() : owner.collection->renameFolder (file, name);
        owner.setCurrentPath (renamed != juce::File() ? renamed : file, true);
        return;
    }

    const auto renamed = name.isEmpty() ? juce::File() : owner.collection->renamePreset (file, name);
    owner.setCurrentPath (renamed != juce::File() ? renamed : file, true);

    if (renamed != juce::File())
        owner.plugin->loadPreset (owner.collection, renamed);
}

// source may belong to another browser, as long as that one serves the same plug-in instance.
bool PresetBrowser::PresetDirectoryColumn::canDropIntoColumn (ListColumn* source)
{
    auto* s = dynamic_cast<PresetDirectoryColumn*> (source);
    return s != nullptr && s->owner.plugin == owner.plugin;
}

bool PresetBrowser::PresetDirectoryColumn::canDropIntoItem (ListColumn* source, int row)
{
    return canDropIntoColumn (source) && isItemContainer (row);
}

void PresetBrowser::PresetDirectoryColumn::itemsDroppedOnColumn (ListColumn* source)
{
    owner.dropMove (source, folder);
}

void PresetBrowser::PresetDirectoryColumn::itemsDropped (ListColumn* source, int row)
{
    if (isItemContainer (row))
        owner.dropMove (source, getItemFile (row));
}

//==============================================================================
PresetBrowser::PresetInfoColumn::PresetInfoColumn (PresetBrowser& browserOwner, const juce::File& file)
    : Column (&browserOwner), owner (browserOwner), presetFile (file),
      picture (PresetBrowserArtwork::getInfoPicture())
{
    const auto setUp = [this] (juce::Label& label, const juce::String& text, juce::Font font, juce::Justification justification)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (font);
        label.setJustificationType (justification);
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        label.setMinimumHorizontalScale (1.0f);
        label.setLookAndFeel (&labelLookAndFeel);
        addAndMakeVisible (label);
    };

    setUp (nameLabel, {}, juce::Font ("Tahoma", 20.0f, juce::Font::bold), juce::Justification::centredTop);
    setUp (authorCaption, "Author:", juce::Font ("Tahoma", 13.0f, juce::Font::plain), juce::Justification::centred);
    setUp (authorLabel, {}, juce::Font ("Tahoma", 13.5f, juce::Font::bold), juce::Justification::centred);
    setUp (ratingCaption, "My rating:", juce::Font ("Tahoma", 13.0f, juce::Font::plain), juce::Justification::centred);

    rating.listeners.add (this);
    addAndMakeVisible (rating);
    // The name and author are still empty here; refresh() fills them. The new size leads to
    // resized(), which needs the parts made above.
    setSize (getDefaultWidth(), getHeight());
}

PresetBrowser::PresetInfoColumn::~PresetInfoColumn()
{
    // The labels merely point to labelLookAndFeel, a member of this column, so they let go of it
    // before the members are destroyed.
    for (auto* label : { &nameLabel, &authorCaption, &authorLabel, &ratingCaption })
        label->setLookAndFeel (nullptr);

    rating.listeners.removeFirstMatchingValue (this);
}

bool PresetBrowser::PresetInfoColumn::isWithin (const Column* other) const
{
    auto* o = dynamic_cast<const PresetDirectoryColumn*> (other);
    return o != nullptr && o->owner.plugin == owner.plugin && presetFile.isAChildOf (o->getFolder());
}

bool PresetBrowser::PresetInfoColumn::isChildOf (const Column* other) const
{
    auto* o = dynamic_cast<const PresetDirectoryColumn*> (other);
    return o != nullptr && o->owner.plugin == owner.plugin && presetFile.getParentDirectory() == o->getFolder();
}

ColumnBrowser::Column* PresetBrowser::PresetInfoColumn::createParentColumn()
{
    const auto parent = presetFile.getParentDirectory();
    return owner.collection->containsFolder (parent) ? new PresetDirectoryColumn (owner, parent) : nullptr;
}

void PresetBrowser::PresetInfoColumn::refresh()
{
    nameLabel.setText (presetFile.getFileNameWithoutExtension(), juce::dontSendNotification);
    auto* preset = owner.collection->getPresetForFile (presetFile, &owner.plugin->getParameterManager());
    showReadable (preset != nullptr);

    if (preset != nullptr)
    {
        // Showing a preset never writes it: only the user's click on the stars does.
        if (preset->isRatingSet() && preset->getRating() >= 1)
            rating.setRating (preset->getRating(), false);

        authorLabel.setText (preset->author, juce::dontSendNotification);
    }

    // Read back from the stars, so it holds their value even when the file had no rating or could
    // not be read; ratingChanged() falls back on it.
    shownRating = rating.getRating();
}

// Sets the colours and visibility in both cases, so a file that becomes readable again gets its
// normal look back at the next refresh(), which also puts the author in.
void PresetBrowser::PresetInfoColumn::showReadable (bool canBeRead)
{
    // A file that cannot be read has no rating or author to show, and its stars must not
    // look as if a click on them were kept: its name is marked instead.
    readable = canBeRead;
    const auto textColour = readable ? juce::Colours::black : juce::Colour (unreadableColour);
    nameLabel.setColour (juce::Label::textColourId, textColour);
    ratingCaption.setColour (juce::Label::textColourId, textColour);
    ratingCaption.setText (readable ? "My rating:" : unreadableText, juce::dontSendNotification);
    rating.setVisible (readable);
    authorCaption.setVisible (readable);
    authorLabel.setVisible (readable);

    if (! readable)
        authorLabel.setText ({}, juce::dontSendNotification);
}

void PresetBrowser::PresetInfoColumn::ratingChanged (RatingComponent*)
{
    auto& parameters = owner.plugin->getParameterManager();

    // The cached preset may hold the template's values since it was loaded:
    // the file gets its own content back with the new rating, nothing more.
    // A file that does not read as a preset is not written at all.
    FilePreset stored (presetFile);
    stored.setDocumentCeilings (owner.collection->getDocumentCeilings());
    // A file the collection no longer lists counts as unreadable, and && then skips loading it.
    const bool canBeRead = owner.collection->indexOfFile (presetFile) >= 0 && stored.loadFromOwnFile (&parameters);

    if (canBeRead)
    {
        stored.setRating (rating.getRating());

        // The order matters: the file is written first, and the cached preset and shownRating
        // follow after success. With 3 stars shown and 5 clicked, a failed save goes back to 3; a
        // good one makes 5 the value to go back to. The cached preset gets the rating alone and
        // keeps its other values.
        if (stored.saveToOwnFile (&parameters))
        {
            if (auto* cached = owner.collection->getPresetForFile (presetFile, &parameters))
                cached->setRating (rating.getRating());

            shownRating = rating.getRating();
            return;
        }
    }

    // The stars show what the file holds, and the status line says why the click was not kept.
    rating.setRating (shownRating, false);

    if (! canBeRead)
        showReadable (false);

    if (auto* editor = findParentComponentOfClass<BasePluginEditor>())
        editor->showProblem (owner.collection->getName() + ": the rating of '" + presetFile.getFileNameWithoutExtension()
                             + "' could not be saved: " + (canBeRead ? "its file could not be written." : "its file cannot be read."));
}

void PresetBrowser::PresetInfoColumn::resized()
{
    // The texts keep their proportional places over the picture's height, each
    // pushed below the one above when the column is short; the picture takes
    // what is left under them, shrunk to fit, and is left out when too small.
    // A line is as high as its font's letters with their descenders and the label's border need.
    constexpr int gap = 4, smallestPicture = 24, line = 19;
    const int innerWidth = getInnerWidth();
    const int w = juce::jmax (0, innerWidth - 20);
    // The height left beside a full-size picture of 203 and a margin of 20, or 0 in a short
    // column. At height 400 with stars 16 high, h is 177: name at 24, caption at 69, stars at 88,
    // author lines at 140 and 159, which leaves 218 from 182 on, high enough for the full picture.
    // At height 200, h is 0, the texts stack from 4 down to 121, and the picture shrinks into the
    // 75 left.
    const int h = juce::jmax (0, getHeight() - picture.getHeight() - 20);

    nameLabel.setBounds (10, juce::jmax (gap, h / 4 - 20), w, 40);
    ratingCaption.setBounds (10, juce::jmax (nameLabel.getBottom(), h / 2 - line), w, line);
    rating.setTopLeftPosition ((w - rating.getWidth()) / 2 + 10, ratingCaption.getBottom());
    authorCaption.setBounds (10, juce::jmax (rating.getBottom() + gap, 4 * (h / 5)), w, line);
    authorLabel.setBounds (10, authorCaption.getBottom(), w, line);

    // The height can be negative in a very short column; the smallestPicture test below catches
    // that. Rounding to whole pixels goes outwards, so the picture's area is cut back to free at
    // the end.
    const auto free = juce::Rectangle<int> (0, authorLabel.getBottom() + gap, innerWidth, getHeight() - authorLabel.getBottom() - gap);
    pictureArea = free.getHeight() < smallestPicture || picture.isNull()
                    ? juce::Rectangle<int>()
                    : juce::RectanglePlacement (juce::RectanglePlacement::xMid | juce::RectanglePlacement::yBottom
                                                | juce::RectanglePlacement::onlyReduceInSize)
                          .appliedTo (picture.getBounds().toFloat(), free.toFloat()).getSmallestIntegerContainer()
                          .getIntersection (free);
}

void PresetBrowser::PresetInfoColumn::paint (juce::Graphics& g)
{
    // The box goes first so that it lies behind the picture; the labels, being child components,
    // are painted after both.
    paintColumnBox (g);

    if (! pictureArea.isEmpty())
        g.drawImage (picture, pictureArea.toFloat(), juce::RectanglePlacement::centred);
}
