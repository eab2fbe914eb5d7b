#include "gui/FileBrowser.h"

#include "gui/FileDialogLookAndFeel.h"
#include "gui/PendingWindowEvents.h"

namespace
{
    /** The dialog opened last: the desktop lists its windows in the order they came. */
    juce::FileChooserDialogBox* findNewestFileDialog()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
                return dialog;

        return nullptr;
    }

    juce::FileBrowserComponent* findFileBrowserIn (juce::Component& root)
    {
        if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&root))
            return browser;

        for (auto* child : root.getChildren())
            if (auto* browser = findFileBrowserIn (*child))
                return browser;

        return nullptr;
    }

    /** The framework's own dialog takes the keys itself (its window wants them), so a name
        typed at once went nowhere and Return saved under the proposed one. The keys go on to
        its name box instead, first in its order, whenever the window gets them: now, or when
        a window manager gives it the focus later. The proposed name is selected, so typing
        replaces it; Escape there still closes the dialog, as it did on the window. */
    void putKeysOnNameBox (juce::FileChooserDialogBox& dialog)
    {
        auto* browser = findFileBrowserIn (dialog);

        if (browser == nullptr || ! browser->isSaveMode())
            return;

        for (auto* child : browser->getChildren())
        {
            if (auto* nameBox = dynamic_cast<juce::TextEditor*> (child); nameBox != nullptr && ! nameBox->isReadOnly())
            {
                dialog.setWantsKeyboardFocus (false);
                browser->setExplicitFocusOrder (1);
                nameBox->setExplicitFocusOrder (1);
                nameBox->onEscapeKey = [safeDialog = juce::Component::SafePointer<juce::Component> (&dialog)]
                {
                    if (safeDialog != nullptr)
                        safeDialog->setVisible (false);
                };

                if (dialog.isShowing())
                    dialog.grabKeyboardFocus();

                nameBox->selectAll();
                return;
            }
        }
    }

    class SystemFileBrowser : public FileBrowser
    {
    public:
        void browseForFileToOpen (const juce::String& title, const juce::File& start,
                                  const juce::String& patterns, Callback callback) override
        {
            launch (title, start, patterns, juce::FileBrowserComponent::openMode, std::move (callback));
        }

        void browseForFileToSave (const juce::String& title, const juce::File& start,
                                  const juce::String& patterns, Callback callback) override
        {
            launch (title, start, patterns,
                    juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                    std::move (callback));
        }

    private:
        void launch (const juce::String& title, const juce::File& start, const juce::String& patterns,
                     int modeFlags, Callback callback)
        {
            // A new question replaces an open one; the chooser lives as long as this browser.
            chooser = std::make_unique<juce::FileChooser> (title, start, patterns, true);
            chooser->launchAsync (modeFlags | juce::FileBrowserComponent::canSelectFiles,
                                  [callback = std::move (callback)] (const juce::FileChooser& answered)
                                  {
                                      // What the closed dialog uncovered repaints now.
                                      PendingWindowEvents::deliver();

                                      if (callback)
                                          callback (answered.getResult());
                                  });
            fileDialogLook->applyToOpenDialogs();

            if (auto* dialog = findNewestFileDialog())
                putKeysOnNameBox (*dialog);
        }

        juce::SharedResourcePointer<FileDialogLookAndFeel> fileDialogLook;   // outlives the chooser's dialog
        std::unique_ptr<juce::FileChooser> chooser;
    };

    FileBrowser::Factory& installedFactory()
    {
        static FileBrowser::Factory factory;
        return factory;
    }
}

std::unique_ptr<FileBrowser> FileBrowser::create()
{
    if (auto& factory = installedFactory())
        if (auto browser = factory())
            return browser;

    return std::make_unique<SystemFileBrowser>();
}

void FileBrowser::setFactory (Factory factory)
{
    installedFactory() = std::move (factory);
}
