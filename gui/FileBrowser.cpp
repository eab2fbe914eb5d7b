#include "gui/FileBrowser.h"

#include "gui/FileDialogLookAndFeel.h"
#include "gui/PendingWindowEvents.h"

namespace
{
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
