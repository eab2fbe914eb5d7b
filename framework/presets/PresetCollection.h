#pragma once

#include "framework/presets/FilePreset.h"
#include "framework/presets/PresetFolder.h"

#include <juce_events/juce_events.h>

#include <atomic>

class ParameterManager;

/**
    The file-system view of one preset kind: a root folder, the tree of its
    sub-folders, the preset files with the kind's extension, one flat list of
    all of them in display order (a folder's own presets before those of its
    sub-folders), and a cache of loaded presets.

    Message thread only, except rescan() and the file-list reads, which any
    thread may call: a rescan asked off the message thread is done there later,
    so a cached preset is never freed under a user. A pointer from the cache is
    valid until the next changing operation.

    Listeners hear presetCollectionChanged on the message thread, once per burst
    of changes. No operation reports to the user: a refused or failed one
    returns the empty file or false and changes nothing.
*/
class PresetCollection : public juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetCollectionChanged (PresetCollection* collection) = 0;
    };

    /** extension: with its leading dot, e.g. ".mvprst". */
    PresetCollection (const juce::String& name, const juce::String& extension);
    ~PresetCollection() override;

    const juce::String& getName() const noexcept      { return name; }
    const juce::String& getExtension() const noexcept { return extension; }

    /** What a preset file of this kind may hold; every read of one is held to it. */
    void setDocumentCeilings (const XmlReader::Ceilings& ceilings) noexcept  { documentCeilings = ceilings; }
    const XmlReader::Ceilings& getDocumentCeilings() const noexcept         { return documentCeilings; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    //==============================================================================
    /** Sets, empties and scans the tree when the directory differs from the root. */
    void setRootFolder (const juce::File& directory);
    const juce::File& getRootFolder() const noexcept  { return root.getFile(); }
    const PresetFolder& getRoot() const noexcept      { return root; }

    /** Empties the tree and scans it again; off the message thread it is done there later. */
    void rescan();

    /** The root's own name, "/", and the path below the root. */
    juce::String getDisplayPath (const juce::File& file) const;
    PresetFolder* findFolder (const juce::File& directory) const;
    bool containsFolder (const juce::File& directory) const { return findFolder (directory) != nullptr; }
    /** True for the root and anything below it. */
    bool isInside (const juce::File& file) const;

    //==============================================================================
    int getNumFiles() const;
    juce::File getFile (int index) const;
    int indexOfFile (const juce::File& file) const;
    /** A copy of the flat list, safe on any thread. */
    juce::Array<juce::File> getFiles() const;
    /** The one file whose name without extension is name; the empty file when
        none or several carry it (any thread). Answered from an index by name that
        each change of the list rebuilds, so a lookup costs the same for any number of files. */
    juce::File findOnlyFileNamed (const juce::String& name) const;
    /** How many file names the index has read since construction (one per file per rebuild). */
    int getNumNamesIndexed() const noexcept           { return namesIndexed.load(); }

    /** The cached preset of list entry index, loaded whole on first use; null when
        the index is out of range or the file is not a readable preset (failure then says why:
        none when the file was read but is no preset, or is not in the list). */
    FilePreset* getPresetAt (int index, const ParameterManager* parameterManager, XmlReader::Failure* failure = nullptr);
    FilePreset* getPresetForFile (const juce::File& file, const ParameterManager* parameterManager,
                                  XmlReader::Failure* failure = nullptr);

    //==============================================================================
    /** Enters a newly saved file below the root (with any folders it needs). */
    void addPresetFile (const juce::File& file);

    /** "New folder", else "New folder(2)", "New folder(3)"…; the empty file on failure. */
    juce::File createNewFolder (const juce::File& parentDirectory);
    /** A copy beside the file: name(2), name(3)…, counting on from a bracketed number. */
    juce::File duplicatePreset (const juce::File& file);
    /** newName without extension; the empty file when refused. */
    juce::File renamePreset (const juce::File& file, const juce::String& newName);
    juce::File renameFolder (const juce::File& directory, const juce::String& newName);

    /** Each item into the destination, then one full rescan. */
    void moveItems (const juce::Array<juce::File>& files, const juce::File& destination);
    bool moveFolder (const juce::File& directory, const juce::File& destination, bool update);
    /** Refused when the destination already holds a file of that name. */
    bool movePreset (const juce::File& file, const juce::File& destination, bool update);

    void moveItemsToTrash (const juce::Array<juce::File>& files);
    bool moveFolderToTrash (const juce::File& directory, bool update);
    bool movePresetToTrash (const juce::File& file, bool update);

    /** Any thread, once its owner begins its destruction: from then on nothing is posted
        to the message thread and no listener is told; a rescan asked off the message thread
        is dropped, and so is a pending one. */
    void stopAsyncUpdates() noexcept;

    /** Runs a rescan handed over from another thread, then tells the listeners. */
    void handleAsyncUpdate() override;

private:

    void rescanNow();
    void scanFolder (PresetFolder& node, int depth = 0);
    void rebuildFileList();
    void collectFiles (const PresetFolder& node, juce::Array<juce::File>& files);
    bool isBelowRoot (const juce::File& file) const;
    juce::File firstFreeName (const juce::File& directory, const juce::String& stem, int firstNumber,
                              const juce::String& suffix) const;

    const juce::String extension;
    const juce::String name;
    XmlReader::Ceilings documentCeilings = XmlReader::programPreset;
    juce::Array<Listener*> listeners;

    juce::Array<juce::File> fileList;
    // Name without extension → its only file; the empty file marks a name that several carry.
    juce::HashMap<juce::String, juce::File> fileByName;
    mutable juce::CriticalSection fileListLock;   // for readers on other threads (both of the above)
    std::atomic<int> namesIndexed { 0 };

    juce::OwnedArray<FilePreset> presetCache;
    juce::HashMap<juce::String, FilePreset*> cacheMap;
    juce::Array<PresetFolder*> folderList;
    PresetFolder root;

    std::atomic<bool> rescanPending { false }, updatesStopped { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCollection)
};
