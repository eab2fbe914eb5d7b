#pragma once

#include "gui/AlertWindow.h"
#include "gui/ColumnBrowser.h"
#include "gui/RatingComponent.h"

#include <atomic>
#include <memory>

class BasePlugin;
class PresetCollection;
class PresetBrowserWindow;

/**
    The column browser of one preset collection: folder columns, then an
    information column for a chosen preset. Every file operation goes through
    the collection; destructive ones act only on the user's answer.

    What the columns show is currentPath, applied once by the asynchronous
    rebuild on the message thread. Other threads only store a path (under a
    small lock) or ask to follow the plug-in's current preset (an atomic flag),
    then trigger the rebuild: they never wait for the message thread.
*/
class PresetBrowser : public ColumnBrowser,
                      public juce::AsyncUpdater,
                      public Qir::AlertWindow::Caller
{
public:
    class PresetDirectoryColumn;
    class PresetInfoColumn;

    PresetBrowser (PresetBrowserWindow* window, BasePlugin* plugin, PresetCollection* collection);
    ~PresetBrowser() override;

    /** Any thread: stores the path and triggers the rebuild when it differs, or always with force. */
    void setCurrentPath (const juce::File& path, bool force);
    /** Any thread: the rebuild will show the plug-in's current preset of this kind. */
    void followCurrentPreset();
    juce::File getCurrentPath() const;
    /** Any thread: the columns are rebuilt from the collection's tree, showing the same path. */
    void rebuildSoon() { triggerAsyncUpdate(); }

    /** The folder of the last folder column (left of an information column); empty when none. */
    juce::File getCurrentFolder() const;
    /** The last folder column of the chain, or null. */
    PresetDirectoryColumn* getLastFolderColumn() const;

    bool canCopy() const;
    bool canDelete() const;

    void newFolder();
    void copySelected();
    void deleteSelected();
    void dropMove (ListColumn* source, const juce::File& folder);

    /** The open questions, for whoever needs to answer or inspect them. */
    Qir::AlertWindow* getDeleteAlert() const noexcept  { return deleteAlert.get(); }
    Qir::AlertWindow* getMoveAlert() const noexcept    { return moveAlert.get(); }
    Qir::AlertWindow* getReplaceAlert() const noexcept { return replaceAlert.get(); }
    Qir::AlertWindow* getErrorAlert() const noexcept   { return errorAlert.get(); }

    void alertWindowResult (Qir::AlertWindow* alert, int result) override;

    Column* createRootColumn() override;
    void columnsRefreshed() override;
    void handleAsyncUpdate() override { rebuildColumns(); }

    /** A file or folder name the user typed, made legal; empty when nothing of it is left. */
    static juce::String makeLegalName (const juce::String& typed);

private:
    void rebuildColumns();
    bool openFolder (const juce::File& directory);
    bool openPreset (const juce::File& file);
    void collectSelection (juce::Array<juce::File>& result) const;
    void moveItems();
    void moveSelectedItems (bool replaceExisting);
    void deleteSelectedItems();
    void showAlert (std::unique_ptr<Qir::AlertWindow>& slot, std::unique_ptr<Qir::AlertWindow> alert);

    PresetBrowserWindow* const window;
    BasePlugin* const plugin;
    PresetCollection* const collection;

    mutable juce::CriticalSection pathLock;
    juce::File currentPath;                         // guarded by pathLock
    std::atomic<bool> followPending { false };

    std::unique_ptr<Qir::AlertWindow> deleteAlert, moveAlert, replaceAlert, errorAlert;
    juce::Array<juce::File> items;
    juce::File destination;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};

//==============================================================================
/** Sub-folders first, then presets, of one folder of the collection. */
class PresetBrowser::PresetDirectoryColumn : public ColumnBrowser::ListColumn
{
public:
    PresetDirectoryColumn (PresetBrowser& owner, const juce::File& folder);

    const juce::File& getFolder() const noexcept { return folder; }
    /** The sub-folder or preset of row; the empty file out of range. */
    juce::File getItemFile (int row) const;
    int getNumSubFolders() const;
    /** The files of rows, in order, skipping rows out of range; nothing when the folder is gone. */
    juce::Array<juce::File> getFilesOfRows (const juce::SparseSet<int>& rows) const;

    bool isWithin (const Column* other) const override;
    bool isChildOf (const Column* other) const override;
    Column* createParentColumn() override;
    void refresh() override;

    int getNumItems() override;
    juce::String getItemText (int row) override;
    juce::Image getItemImage (int row, bool selected) override;
    bool isItemContainer (int row) override;
    Column* createNextColumn (int row) override;
    void itemSelected (int row) override;
    void renameItem (int row, const juce::String& newText) override;
    bool canDropIntoColumn (ListColumn* source) override;
    bool canDropIntoItem (ListColumn* source, int row) override;
    bool canDropBeforeItem (ListColumn*, int) override { return false; }
    bool canDropAfterItem (ListColumn*, int) override  { return false; }
    void itemsDroppedOnColumn (ListColumn* source) override;
    void itemsDropped (ListColumn* source, int row) override;

private:
    friend class PresetInfoColumn;

    PresetBrowser& owner;
    const juce::File folder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetDirectoryColumn)
};

//==============================================================================
/** Name, author and the user's own rating of one preset; a changed rating is written to the file. */
class PresetBrowser::PresetInfoColumn : public ColumnBrowser::Column,
                                        public RatingComponent::Listener
{
public:
    PresetInfoColumn (PresetBrowser& owner, const juce::File& presetFile);
    ~PresetInfoColumn() override;

    const juce::File& getPresetFile() const noexcept { return presetFile; }
    RatingComponent& getRating() noexcept            { return rating; }
    const juce::Label& getNameLabel() const noexcept   { return nameLabel; }
    const juce::Label& getAuthorLabel() const noexcept { return authorLabel; }
    /** False while the file does not read as a preset of the collection: it shows no rating or author. */
    bool isReadable() const noexcept                   { return readable; }
    static constexpr const char* unreadableText = "Cannot be read";
    static constexpr juce::uint32 unreadableColour = 0xFFB3261E;
    /** The texts, top to bottom: name, "My rating:", "Author:", the author. */
    juce::Array<const juce::Label*> getLabels() const { return { &nameLabel, &ratingCaption, &authorCaption, &authorLabel }; }
    /** Where the picture is drawn: under the texts, shrunk to what they leave (empty when too little). */
    juce::Rectangle<int> getPictureArea() const noexcept { return pictureArea; }

    bool isWithin (const Column* other) const override;
    bool isChildOf (const Column* other) const override;
    Column* createParentColumn() override;
    int getDefaultWidth() const override { return 220; }
    int getMinimumWidth() const override { return 180; }
    void refresh() override;

    void ratingChanged (RatingComponent*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void showReadable (bool canBeRead);

    /** Labels draw in their own font. */
    struct LF : public juce::LookAndFeel_V3
    {
        juce::Font getLabelFont (juce::Label& label) override { return label.getFont(); }
    };

    PresetBrowser& owner;
    const juce::File presetFile;
    LF labelLookAndFeel;
    juce::Label nameLabel, authorCaption, authorLabel, ratingCaption;
    RatingComponent rating;
    juce::Image picture;
    juce::Rectangle<int> pictureArea;
    bool readable = true;
    int shownRating = 0;   // what the file holds, as far as known: a click not kept goes back to it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetInfoColumn)
};
