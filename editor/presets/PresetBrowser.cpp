/*
 * Shows a preset collection as columns of folders, ending in an info column when a preset is open,
 * and carries out copy, move and delete on the selected rows. Navigation only records a path or a
 * follow request and triggers an asynchronous update; rebuildColumns turns that state into
 * columns. Move and delete put their files in items, and a move its target in destination, then
 * show an alert. The work continues in alertWindowResult, so both members must stay unchanged
 * until the user has answered.
 */
#include "editor/presets/PresetBrowser.h"

#include "editor/presets/PresetBrowserWindow.h"
#include "framework/plugin/BasePlugin.h"
#include "framework/presets/PresetCollection.h"

PresetBrowser::PresetBrowser (PresetBrowserWindow* ownerWindow, BasePlugin* p, PresetCollection* c)
    : window (ownerWindow), plugin (p), collection (c)
{
}

PresetBrowser::~PresetBrowser()
{
    // A callback still queued must not reach an object whose members are already being destroyed.
    cancelPendingUpdate();
}

//==============================================================================
void PresetBrowser::setCurrentPath (const juce::File& path, bool force)
{
    {
        // The lock covers the comparison and the assignment together, and is released before the
        // update is triggered.
        const juce::ScopedLock lock (pathLock);

        // An unchanged path costs no rebuild; force asks for one anyway.
        if (path == currentPath && ! force)
            return;

        currentPath = path;
        followPending = false;   // a later request wins over an earlier one
    }

    triggerAsyncUpdate();
}

void PresetBrowser::followCurrentPreset()
{
    // The preset's path is looked up in rebuildColumns, not here, so several calls before the
    // update lead to a single lookup of the latest preset.
    followPending = true;
    triggerAsyncUpdate();
}

juce::File PresetBrowser::getCurrentPath() const
{
    const juce::ScopedLock lock (pathLock);
    return currentPath;
}

juce::String PresetBrowser::makeLegalName (const juce::String& typed)
{
    // Trimmed twice because removing illegal characters can expose new spaces: "/ Lead" becomes "
    // Lead" and then "Lead".
    const auto legal = juce::File::createLegalFileName (typed.trim()).trim();

    // Names made only of dots lead out of the folder or hide the item.
    if (legal.containsOnly ("."))
        return {};

    return legal;
}

//==============================================================================
void PresetBrowser::rebuildColumns()
{
    // The exchange comes first in the condition, so the request is used up even when the initial
    // preset is loaded; the previous path then stays.
    if (followPending.exchange (false) && ! plugin->isInitialPreset (collection))
    {
        const juce::ScopedLock lock (pathLock);
        currentPath = plugin->getCurrentPresetPath (collection);
    }

    auto path = getCurrentPath();

    if (path == juce::File())
    {
        ColumnBrowser::refresh();
        return;
    }

    // The nearest existing ancestor inside the root of a path that vanished.
    while (collection->isInside (path))
    {
        // Both open methods return false without touching the columns, which lets the loop try the
        // parent. If the preset /P/Bass/x is gone, openPreset fails and openFolder gets /P/Bass. A
        // path outside the collection never enters the loop, and the columns stay as they are.
        if (path.isDirectory() ? openFolder (path) : openPreset (path))
        {
            // The keys browse the folder that holds what is shown.
            setActiveColumn (getLastFolderColumn());
            return;
        }

        path = path.getParentDirectory();
    }
}

bool PresetBrowser::openFolder (const juce::File& directory)
{
    if (directory == juce::File() || ! collection->containsFolder (directory))
        return false;

    openColumnsFrom (new PresetDirectoryColumn (*this, directory));
    return true;
}

bool PresetBrowser::openPreset (const juce::File& file)
{
    if (file == juce::File() || collection->indexOfFile (file) < 0)
        return false;

    openColumnsFrom (new PresetInfoColumn (*this, file));
    return true;
}

ColumnBrowser::Column* PresetBrowser::createRootColumn()
{
    return new PresetDirectoryColumn (*this, collection->getRootFolder());
}

void PresetBrowser::columnsRefreshed()
{
    // The window pointer may be null, in which case nobody is told.
    if (window != nullptr)
        window->columnsRefreshed();
}

//==============================================================================
PresetBrowser::PresetDirectoryColumn* PresetBrowser::getLastFolderColumn() const
{
    // Searched from the right, so an info column at the end is passed over and the deepest folder
    // column is found; null if there is none.
    for (int i = getNumColumns(); --i >= 0;)
        if (auto* folderColumn = dynamic_cast<PresetDirectoryColumn*> (getColumn (i)))
            return folderColumn;

    return nullptr;
}

juce::File PresetBrowser::getCurrentFolder() const
{
    auto* last = getLastFolderColumn();
    return last != nullptr ? last->getFolder() : juce::File();
}

bool PresetBrowser::canCopy() const
{
    auto* last = getLastFolderColumn();

    if (last == nullptr)
        return false;

    const auto rows = const_cast<PresetDirectoryColumn*> (last)->getListBox().getSelectedRows();
    // Subfolders take the first rows and presets follow. With 3 subfolders, row 2 is a folder and
    // cannot be copied, while row 3 is the first preset and can.
    return rows.size() == 1 && rows[0] >= last->getNumSubFolders();
}

bool PresetBrowser::canDelete() const
{
    for (int i = getNumColumns(); --i >= 0;)
        if (auto* folderColumn = dynamic_cast<PresetDirectoryColumn*> (getColumn (i)))
            if (folderColumn->getListBox().getNumSelectedRows() > 0)
                return true;

    return false;
}

// Appends the files selected in the rightmost folder column that has a selection, and ignores
// columns further left. With rows selected in columns 0 and 2, only those of column 2 are added.
void PresetBrowser::collectSelection (juce::Array<juce::File>& result) const
{
    for (int i = getNumColumns(); --i >= 0;)
    {
        if (auto* folderColumn = dynamic_cast<PresetDirectoryColumn*> (getColumn (i)))
        {
            const auto rows = folderColumn->getListBox().getSelectedRows();

            if (rows.size() > 0)
            {
                result.addArray (folderColumn->getFilesOfRows (rows));
                return;
            }
        }
    }
}

//==============================================================================
void PresetBrowser::newFolder()
{
    // An empty result leaves the path as it was.
    if (collection->createNewFolder (getCurrentFolder()) != juce::File())
        setCurrentPath (getCurrentFolder(), false);
}

void PresetBrowser::copySelected()
{
    if (! canCopy())
        return;

    juce::Array<juce::File> selection;
    // canCopy has found one selected row in the last folder column, which is also the first column
    // this search meets, so both look at the same preset.
    collectSelection (selection);

    if (selection.size() == 1)
    {
        collection->duplicatePreset (selection.getFirst());
        refreshAllColumns();
    }
}

void PresetBrowser::deleteSelected()
{
    if (! canDelete())
        return;

    // collectSelection appends, so files left from an earlier move or delete must go first or they
    // would be deleted too.
    items.clear();
    collectSelection (items);
    showAlert (deleteAlert, Qir::AlertWindow::createYesCancel (collection->getName(),
                                                               "Do you really want to delete selected items?", this));
}

void PresetBrowser::dropMove (ListColumn* source, const juce::File& folder)
{
    auto* folderColumn = dynamic_cast<PresetDirectoryColumn*> (source);

    if (folderColumn == nullptr || ! folder.isDirectory())
        return;

    destination = folder;
    items = folderColumn->getFilesOfRows (folderColumn->getDraggedRows());
    moveItems();
}

void PresetBrowser::moveItems()
{
    if (items.isEmpty())
        return;

    const auto& first = items.getReference (0);

    // Dropped back where it came from.
    if ((first.isDirectory() && first == destination) || first.getParentDirectory() == destination)
        return;

    // Conflicts are gathered before the question is asked and travel with the alert, to be read
    // back when the answer arrives.
    bool presetsExist = false, moveIntoItself = false, folderExists = false;

    for (const auto& item : items)
    {
        if (item.getParentDirectory() == destination)
            continue;

        if (item.isDirectory())
        {
            // Moving /P/A to /P/A/B is caught here, since the target lies inside the moved folder.
            if (destination == item || destination.isAChildOf (item))
                moveIntoItself = true;
            else if (destination.getChildFile (item.getFileName()).isDirectory())
                folderExists = true;
        }
        else if (destination.getChildFile (item.getFileName()).existsAsFile())
        {
            presetsExist = true;
        }
    }

    auto alert = Qir::AlertWindow::createYesCancel (collection->getName(), "Do you really want to move selected items?", this);
    // The order of these three calls gives the indices 0, 1 and 2 that alertWindowResult reads.
    alert->addUserValue (presetsExist);
    alert->addUserValue (moveIntoItself);
    alert->addUserValue (folderExists);
    showAlert (moveAlert, std::move (alert));
}

void PresetBrowser::showAlert (std::unique_ptr<Qir::AlertWindow>& slot, std::unique_ptr<Qir::AlertWindow> alert)
{
    // Assigning destroys the alert that was in this slot before. Follow-up alerts therefore use a
    // different slot from the one whose result is being handled.
    slot = std::move (alert);
    addChildComponent (*slot);
    slot->show();
}

void PresetBrowser::alertWindowResult (Qir::AlertWindow* alert, int result)
{
    const auto kind = collection->getName();

    if (alert == moveAlert.get())
    {
        if (result != Qir::AlertWindow::yes)
            return;

        const bool presetsExist = alert->getUserValue (0), moveIntoItself = alert->getUserValue (1),
                   folderExists = alert->getUserValue (2);

        // The conflicts that rule out the move are tested before the one the user can settle, so
        // Replace is offered only if no folder stands in the way.
        if (moveIntoItself)
            showAlert (errorAlert, Qir::AlertWindow::createOk (kind, "You can not move directory to itself or to its subdirectory.", this));
        else if (folderExists)
            showAlert (errorAlert, Qir::AlertWindow::createOk (kind, "Destination directory already contains subdirectory with the same name", this));
        else if (presetsExist)
            showAlert (replaceAlert, Qir::AlertWindow::createReplaceCancel (kind,
                "Destination directory already contains some of moved presets.\nDo you want to replace them?", this));
        else
            moveSelectedItems (false);
    }
    else if (alert == replaceAlert.get())
    {
        if (result == Qir::AlertWindow::replace)
            moveSelectedItems (true);
    }
    else if (alert == deleteAlert.get())
    {
        if (result == Qir::AlertWindow::yes)
            deleteSelectedItems();
    }
}

void PresetBrowser::moveSelectedItems (bool replaceExisting)
{
    // Read before any file moves, because the loop compares it with the items' old locations.
    const auto current = plugin->getCurrentPresetPath (collection);
    auto newCurrent = current;
    bool followsMove = false;

    for (const auto& item : items)
    {
        if (current != juce::File() && current.isAChildOf (item))
        {
            // The loaded preset lies inside a moved folder and keeps its relative path: with
            // /P/Bass moved to /P/Old, /P/Bass/Sub/x becomes /P/Old/Bass/Sub/x.
            newCurrent = destination.getChildFile (item.getFileName()).getChildFile (current.getRelativePathFrom (item));
            break;
        }

        if (current == item)
        {
            newCurrent = destination.getChildFile (item.getFileName());
            followsMove = true;
            break;
        }
    }

    // The user answered Replace: the presets in the way go to the trash, from
    // where they can be restored; a move itself never overwrites a file.
    if (replaceExisting)
    {
        for (const auto& item : items)
        {
            const auto target = destination.getChildFile (item.getFileName());

            // An item already in the destination is its own target, so without the parent check it
            // would be put in the trash itself.
            if (item.existsAsFile() && item.getParentDirectory() != destination && target.existsAsFile())
                collection->movePresetToTrash (target, false);
        }
    }

    collection->moveItems (items, destination);
    plugin->loadPreset (collection, newCurrent);

    // Only when the loaded preset was itself one of the moved items is the path left alone;
    // otherwise the browser goes to the destination.
    if (! followsMove)
        setCurrentPath (destination, false);
}

void PresetBrowser::deleteSelectedItems()
{
    // Taken before the items go to the trash, from the first item alone; it is empty if there are
    // none.
    const auto folderToShow = items.isEmpty() ? juce::File() : items.getFirst().getParentDirectory();
    collection->moveItemsToTrash (items);
    setCurrentPath (folderToShow, false);
}
