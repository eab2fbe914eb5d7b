/*
 * Mirrors a root directory as a tree of folder nodes and derives from it a flat file list, an
 * index by name and a list of folder nodes. An operation checks its arguments against the disk and
 * usually the tree, changes the disk, then patches the nodes or rescans, unless the caller defers
 * that. Both ways end in rebuildFileList, which also empties the preset cache and queues the
 * listener call. The folder list and cache map hold raw pointers, so a tree change needs a rebuild
 * before findFolder is used again. The file list and name index sit behind fileListLock for
 * readers on other threads.
 */
#include "framework/presets/PresetCollection.h"

#include "framework/resources/BoundedFileReader.h"
#include "framework/resources/SafeFileMover.h"
#include "framework/resources/SafeFileWriter.h"
#include "framework/resources/SystemTrash.h"
#include "framework/resources/XmlReader.h"

namespace
{
    // Bounds the search for a free name, so a full folder cannot loop forever.
    constexpr int maxNameNumber = 100000;
    // Counted from the folder where a scan starts: a folder at depth 32 still lists its own
    // presets, but its sub-folders are not entered.
    constexpr int maxScanDepth = 32;

    // Without a message manager there is no message loop to hand work to, so the caller counts as
    // the message thread and rescan() runs at once.
    bool isMessageThread()
    {
        auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        return manager == nullptr || manager->isThisTheMessageThread();
    }

    // "base(7)" → base "base", number 7; otherwise the whole name and 0.
    int splitBracketedNumber (const juce::String& name, juce::String& base)
    {
        // Set before the checks, so each early return leaves the whole name as the base.
        base = name;

        if (! name.endsWithChar (')'))
            return 0;

        // For "Pad(7)", open is 3 and digits is "7". Without a "(" open is -1, which must be
        // refused before the base is cut there.
        const int open = name.lastIndexOfChar ('(');
        const auto digits = name.substring (open + 1, name.length() - 1);

        // Nine digits give at most 999999999, which fits an int; ten could overflow. "Pad()" and
        // "Pad(x)" count as plain names.
        if (open < 0 || digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789"))
            return 0;

        base = name.substring (0, open);
        return digits.getIntValue();
    }
}

PresetCollection::PresetCollection (const juce::String& collectionName, const juce::String& fileExtension)
    : extension (fileExtension), name (collectionName)
{
}

PresetCollection::~PresetCollection()
{
    // AsyncUpdater expects no update to be pending when it is destroyed.
    cancelPendingUpdate();
}

void PresetCollection::addListener (Listener* listener)
{
    // Listeners are held as plain pointers and not owned, so each must be removed before it is
    // deleted.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void PresetCollection::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void PresetCollection::stopAsyncUpdates() noexcept
{
    // The flag goes up first, so a rescan() from another thread that reads it afterwards posts
    // nothing; only then is the work already queued dropped.
    updatesStopped = true;
    rescanPending = false;
    cancelPendingUpdate();
}

void PresetCollection::handleAsyncUpdate()
{
    // A message posted just before the stop still comes.
    if (updatesStopped.load())
        return;

    // Reading and clearing the flag in one step means one hand-over leads to one rescan. An update
    // queued by rebuildFileList finds it false and only tells the listeners.
    if (rescanPending.exchange (false))
    {
        rescanNow();
        cancelPendingUpdate();   // the listeners are told just below
    }

    // Last added first; the length is read again after each call, so a listener may leave.
    for (int i = listeners.size(); --i >= 0;)
        if (i < listeners.size())
            listeners.getUnchecked (i)->presetCollectionChanged (this);
}

//==============================================================================
void PresetCollection::setRootFolder (const juce::File& directory)
{
    // Setting the same directory again does not refresh the tree; that takes rescan().
    if (directory == root.getFile())
        return;

    // Must come before the rescan: clearing the root node keeps its directory, and the scan reads
    // the directory from the node.
    root.setFile (directory);
    rescanNow();
}

void PresetCollection::rescan()
{
    if (isMessageThread())
    {
        rescanNow();
        return;
    }

    // Only the hand-over is dropped after a stop; a rescan asked on the message thread has already
    // run above.
    if (updatesStopped.load())
        return;

    // Raised before the trigger, so the handler cannot run for this request and miss the flag.
    rescanPending = true;
    triggerAsyncUpdate();
}

void PresetCollection::rescanNow()
{
    // Deletes every node below the root, so the pointers in folderList are stale until
    // rebuildFileList refills it.
    root.clear();
    scanFolder (root);
    rebuildFileList();
}

void PresetCollection::scanFolder (PresetFolder& node, int depth)
{
    const auto& directory = node.getFile();

    // A missing or unset directory leaves the node empty, which is how a collection without a root
    // ends up with an empty list.
    if (! directory.isDirectory())
        return;

    // findChildFiles matches the wildcard without regard to case and lists hidden files.
    node.addListedPresets (directory.findChildFiles (juce::File::findFiles, false, "*" + extension));

    for (const auto& subDirectory : directory.findChildFiles (juce::File::findDirectories, false, "*"))
    {
        // A linked folder that leads back up the tree would make the scan endless.
        if (depth >= maxScanDepth)
            break;

        // The child is filled and sorted by its own call before the parent takes ownership of it.
        auto* subNode = new PresetFolder (subDirectory);
        scanFolder (*subNode, depth + 1);
        node.addSubFolder (subNode, false);
    }

    // The sub-folders were added unsorted to avoid a sort per folder. One level is enough, as each
    // child has sorted itself.
    node.sort (false);
}

void PresetCollection::rebuildFileList()
{
    // The map only borrows the presets that presetCache owns, so both are emptied together. Any
    // FilePreset pointer handed out earlier ends here.
    cacheMap.clear();
    presetCache.clear();
    folderList.clear();

    juce::Array<juce::File> files;
    collectFiles (root, files);

    juce::HashMap<juce::String, juce::File> byName (juce::jmax (101, files.size() * 2));

    for (const auto& file : files)
    {
        // If "Bass/Pad" and "Lead/Pad" share an extension, the second "Pad" replaces the first
        // entry with the empty file. A third still finds the key and stays empty, so a shared name
        // never resolves to one of its files.
        const auto fileName = file.getFileNameWithoutExtension();
        byName.set (fileName, byName.contains (fileName) ? juce::File() : file);
    }

    // Counted before the swap, after which files holds the previous list.
    namesIndexed += files.size();

    {
        // Both are built outside the lock and swapped in together, so readers wait only briefly
        // and never see a list and index from different rebuilds. The old contents are freed after
        // the lock is released.
        const juce::ScopedLock lock (fileListLock);
        fileList.swapWith (files);
        fileByName.swapWith (byName);
    }

    // Repeated triggers before delivery merge into one message, so a burst of changes gives one
    // listener call.
    triggerAsyncUpdate();
}

// Walks depth first: a folder's own presets, then its first sub-folder with everything below it,
// then the next. This order defines the indices used by getFile and getPresetAt.
void PresetCollection::collectFiles (const PresetFolder& node, juce::Array<juce::File>& files)
{
    for (int i = 0; i < node.getNumPresets(); ++i)
        files.add (node.getPresetName (i));

    // The root itself is not entered in folderList, so findFolder tests it separately.
    for (int i = 0; i < node.getNumSubFolders(); ++i)
        folderList.add (node.getSubFolder (i));

    for (int i = 0; i < node.getNumSubFolders(); ++i)
        collectFiles (*node.getSubFolder (i), files);
}

//==============================================================================
juce::String PresetCollection::getDisplayPath (const juce::File& file) const
{
    return root.getFile().getFileName() + "/" + file.getRelativePathFrom (root.getFile());
}

PresetFolder* PresetCollection::findFolder (const juce::File& directory) const
{
    // Needed while no root is set: the root's directory is then the empty file too and would
    // match.
    if (directory == juce::File())
        return nullptr;

    if (directory == root.getFile())
        return const_cast<PresetFolder*> (&root);

    for (auto* node : folderList)
        if (node->getFile() == directory)
            return node;

    return nullptr;
}

bool PresetCollection::isInside (const juce::File& file) const
{
    // With no root set nothing is inside, so the operations that check this refuse everything.
    return file != juce::File() && root.getFile() != juce::File()
        && (file == root.getFile() || file.isAChildOf (root.getFile()));
}

// Unlike isInside, this excludes the root itself, so the root cannot be renamed, moved or trashed
// through this class.
bool PresetCollection::isBelowRoot (const juce::File& file) const
{
    return file != juce::File() && root.getFile() != juce::File() && file.isAChildOf (root.getFile());
}

//==============================================================================
int PresetCollection::getNumFiles() const
{
    const juce::ScopedLock lock (fileListLock);
    return fileList.size();
}

juce::File PresetCollection::getFile (int index) const
{
    const juce::ScopedLock lock (fileListLock);
    // An index out of range gives the empty file, which getPresetAt relies on.
    return fileList[index];
}

int PresetCollection::indexOfFile (const juce::File& file) const
{
    const juce::ScopedLock lock (fileListLock);
    return fileList.indexOf (file);
}

juce::Array<juce::File> PresetCollection::getFiles() const
{
    const juce::ScopedLock lock (fileListLock);
    return fileList;
}

juce::File PresetCollection::findOnlyFileNamed (const juce::String& name) const
{
    if (name.isEmpty())
        return {};

    const juce::ScopedLock lock (fileListLock);
    // A name not in the map also yields the empty file, so callers cannot tell "none" from
    // "several".
    return fileByName[name];
}

FilePreset* PresetCollection::getPresetAt (int index, const ParameterManager* parameterManager, XmlReader::Failure* failure)
{
    // Reset first, so a return before any read, or from the cache, reports none.
    if (failure != nullptr)
        *failure = XmlReader::Failure::none;

    const auto file = getFile (index);

    if (file == juce::File())
        return nullptr;

    const auto key = file.getFullPathName();

    // A cached preset is returned as it was loaded; parameterManager matters only on the first
    // load.
    if (auto* cached = cacheMap[key])
        return cached;

    // Held by unique_ptr until the load succeeds, so a failed one is deleted. Failures are not
    // cached, and the next call reads the file again.
    auto preset = std::make_unique<FilePreset> (file);
    preset->setDocumentCeilings (documentCeilings);

    // A truncated or foreign file is not a preset: nothing to apply.
    if (! preset->loadFromOwnFile (parameterManager))
    {
        if (failure != nullptr)
            *failure = preset->getReadFailure();

        return nullptr;
    }

    // presetCache takes ownership; the map keeps a plain pointer to the same preset.
    cacheMap.set (key, preset.get());
    return presetCache.add (preset.release());
}

FilePreset* PresetCollection::getPresetForFile (const juce::File& file, const ParameterManager* parameterManager,
                                                XmlReader::Failure* failure)
{
    const int index = indexOfFile (file);

    // getPresetAt resets failure itself, so it is set here only when that call is skipped.
    if (index < 0 && failure != nullptr)
        *failure = XmlReader::Failure::none;

    return index < 0 ? nullptr : getPresetAt (index, parameterManager, failure);
}

//==============================================================================
void PresetCollection::addPresetFile (const juce::File& file)
{
    if (! file.existsAsFile() || ! isBelowRoot (file))
        return;

    juce::Array<juce::File> chain;

    // Collects the folders between root and file, outermost first: for root/A/B/x the walk meets
    // B, then A, and the chain is A, B. It ends because isBelowRoot has shown that the root is an
    // ancestor.
    for (auto directory = file.getParentDirectory(); directory != root.getFile(); directory = directory.getParentDirectory())
        chain.insert (0, directory);

    auto* node = &root;

    for (const auto& directory : chain)
    {
        auto* subNode = node->findSubFolder (directory);

        if (subNode == nullptr)
        {
            // A folder entered this way is not scanned: until the next rescan it lists only what
            // is added here.
            subNode = new PresetFolder (directory);
            node->addSubFolder (subNode, true);
        }

        node = subNode;
    }

    node->addPreset (file, true);
    rebuildFileList();
}

juce::File PresetCollection::firstFreeName (const juce::File& directory, const juce::String& stem, int firstNumber,
                                            const juce::String& suffix) const
{
    // Only the disk is asked. The limit is exclusive, so 99999 is the last number tried, and a
    // start at or above the limit gives the empty file at once.
    for (int number = firstNumber; number < maxNameNumber; ++number)
    {
        const auto candidate = directory.getChildFile (stem + "(" + juce::String (number) + ")" + suffix);

        if (! candidate.exists())
            return candidate;
    }

    return {};
}

juce::File PresetCollection::createNewFolder (const juce::File& parentDirectory)
{
    if (! parentDirectory.isDirectory() || ! isInside (parentDirectory))
        return {};

    auto directory = parentDirectory.getChildFile ("New folder");

    if (directory.exists())
        directory = firstFreeName (parentDirectory, "New folder", 2, {});

    // Looked up before anything is created, so a parent the tree does not know leaves no folder on
    // disk.
    auto* parentNode = findFolder (parentDirectory);

    if (directory == juce::File() || parentNode == nullptr || ! directory.createDirectory().wasOk())
        return {};

    parentNode->addSubFolder (new PresetFolder (directory), true);
    rebuildFileList();
    return directory;
}

juce::File PresetCollection::duplicatePreset (const juce::File& file)
{
    if (! file.existsAsFile() || ! isBelowRoot (file))
        return {};

    auto* node = findFolder (file.getParentDirectory());

    if (node == nullptr || ! node->containsPreset (file))
        return {};

    juce::String base;
    // "Pad" gives 0 and starts at "Pad(2)"; "Pad(7)" gives base "Pad" and starts at "Pad(8)".
    const int number = splitBracketedNumber (file.getFileNameWithoutExtension(), base);
    const auto copy = firstFreeName (file.getParentDirectory(), base, juce::jmax (2, number + 1), file.getFileExtension());

    // The name is free on disk, but the tree may still list a file that has since gone; such a
    // name is refused.
    if (copy == juce::File() || node->containsPreset (copy))
        return {};

    // Through a temporary file: a failed copy leaves no half file behind.
    juce::MemoryBlock bytes;

    // No more than a preset can hold: a larger file could not be loaded anyway.
    if (! BoundedFileReader::read (file, XmlReader::maxFileBytes (documentCeilings), bytes)
        || ! SafeFileWriter::write (copy, bytes.getData(), bytes.getSize()))
        return {};

    node->addPreset (copy, true);
    rebuildFileList();
    return copy;
}

juce::File PresetCollection::renamePreset (const juce::File& file, const juce::String& newName)
{
    if (newName.trim().isEmpty() || ! file.existsAsFile() || ! isBelowRoot (file))
        return {};

    // The extension is appended, not replaced, so a dot in the name survives: "Lead.v2" becomes
    // "Lead.v2.mvprst".
    const auto target = file.getSiblingFile (newName + file.getFileExtension());

    // A name with a path in it, such as "Sub/Pad", would land in another folder; comparing the
    // parents refuses it.
    if (target.exists() || target.getParentDirectory() != file.getParentDirectory())
        return {};

    auto* node = findFolder (file.getParentDirectory());

    // The move stands last in the condition, so a refusal by the tree leaves the disk untouched.
    if (node == nullptr || ! node->containsPreset (file) || node->containsPreset (target)
         || ! SafeFileMover::moveWithoutReplacing (file, target))
        return {};

    node->removePreset (file);
    node->addPreset (target, true);
    rebuildFileList();
    return target;
}

juce::File PresetCollection::renameFolder (const juce::File& directory, const juce::String& newName)
{
    if (newName.trim().isEmpty() || ! directory.isDirectory() || ! isBelowRoot (directory))
        return {};

    const auto target = directory.getSiblingFile (newName);

    if (target.exists() || target.getParentDirectory() != directory.getParentDirectory())
        return {};

    auto* node = findFolder (directory);

    if (node == nullptr || ! SafeFileMover::moveWithoutReplacing (directory, target))
        return {};

    // The node keeps its place among its siblings until the next full rescan.
    node->clear();
    // Every path below has changed, so the subtree is read again from disk. The new directory must
    // be set before scanFolder reads it.
    node->setFile (target);
    scanFolder (*node);
    rebuildFileList();
    return target;
}

//==============================================================================
bool PresetCollection::moveFolder (const juce::File& directory, const juce::File& destination, bool update)
{
    if (! directory.isDirectory() || ! isBelowRoot (directory))
        return false;

    if (! destination.isDirectory() || ! isInside (destination))
        return false;

    // Refuses a move to where the folder already is, into itself, or into one of its own
    // descendants.
    if (destination == directory.getParentDirectory() || destination == directory || destination.isAChildOf (directory))
        return false;

    if (! SafeFileMover::moveWithoutReplacing (directory, destination.getChildFile (directory.getFileName())))
        return false;

    // The paths of the whole subtree change, so the tree is read anew instead of patched. With
    // update false it keeps the old paths until the caller rescans.
    if (update)
        rescanNow();

    return true;
}

bool PresetCollection::movePreset (const juce::File& file, const juce::File& destination, bool update)
{
    if (! file.existsAsFile() || ! isBelowRoot (file))
        return false;

    if (! destination.isDirectory() || ! isInside (destination) || destination == file.getParentDirectory())
        return false;

    // Both nodes are found before the file moves, so the tree can be patched afterwards without a
    // step that might fail.
    auto* sourceNode = findFolder (file.getParentDirectory());
    auto* destinationNode = findFolder (destination);

    if (sourceNode == nullptr || destinationNode == nullptr || ! sourceNode->containsPreset (file))
        return false;

    // Never over a file of the same name: the user did not ask to lose it.
    const auto target = destination.getChildFile (file.getFileName());

    if (! SafeFileMover::moveWithoutReplacing (file, target))
        return false;

    if (update)
    {
        sourceNode->removePreset (file);
        destinationNode->addPreset (target, true);
        rebuildFileList();
    }

    return true;
}

void PresetCollection::moveItems (const juce::Array<juce::File>& files, const juce::File& destination)
{
    // Results are ignored, so one refused item does not stop the rest. A file selected along with
    // its folder is gone from its old path once the folder has moved, and is then simply refused.
    for (const auto& file : files)
    {
        if (file.isDirectory())
            moveFolder (file, destination, false);
        else
            movePreset (file, destination, false);
    }

    rescanNow();
}

//==============================================================================
bool PresetCollection::moveFolderToTrash (const juce::File& directory, bool update)
{
    if (! isBelowRoot (directory))
        return false;

    // The parent node is needed as well, because it owns the folder's node and has to delete it.
    auto* parentNode = findFolder (directory.getParentDirectory());
    auto* node = parentNode != nullptr ? parentNode->findSubFolder (directory) : nullptr;

    if (node == nullptr || ! SystemTrash::moveToTrash (directory))
        return false;

    if (update)
    {
        // Deletes the node with its whole subtree; the rebuild then drops the stale pointers from
        // folderList.
        parentNode->removeSubFolder (node);
        rebuildFileList();
    }

    return true;
}

bool PresetCollection::movePresetToTrash (const juce::File& file, bool update)
{
    if (! file.existsAsFile() || ! isBelowRoot (file))
        return false;

    auto* node = findFolder (file.getParentDirectory());

    if (node == nullptr || ! node->containsPreset (file) || ! SystemTrash::moveToTrash (file))
        return false;

    if (update)
    {
        node->removePreset (file);
        rebuildFileList();
    }

    return true;
}

void PresetCollection::moveItemsToTrash (const juce::Array<juce::File>& files)
{
    // Each item leaves the tree as it was, so later lookups still work on valid nodes; the final
    // rescan lists again whatever could not be trashed.
    for (const auto& file : files)
    {
        if (file.isDirectory())
            moveFolderToTrash (file, false);
        else
            movePresetToTrash (file, false);
    }

    rescanNow();
}
