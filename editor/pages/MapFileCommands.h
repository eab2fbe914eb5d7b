#pragma once

#include "editor/pages/FileType.h"
#include "gui/AlertWindow.h"
#include "gui/FileBrowser.h"

#include <functional>
#include <memory>

/**
    The map pages' file commands and questions: "clear all" after a Yes/No,
    load from a chosen file, and save to a chosen file that always carries the
    map extension. When the extension had to be put in place of the typed
    one, the dialog's own overwrite warning was about another name, so an
    existing file of the final name is replaced only after asking.
*/
class MapFileCommands : public FileType,
                        private Qir::AlertWindow::Caller
{
public:
    struct Actions
    {
        /** Empty when the file was read; else why not, which is shown in an alert. */
        std::function<juce::String (const juce::File&)> load;
        std::function<bool (const juce::File&)> save;
        std::function<void()> clear;
    };

    MapFileCommands (juce::Component& page, Actions actions);
    ~MapFileCommands() override;

    /** Asks "Do you really want to clear all assignations?" over the page. */
    void askClearAll (const juce::String& title);
    void load (const juce::String& dialogTitle);
    void save (const juce::String& dialogTitle, const juce::String& questionTitle);

    /** The open question (clear or overwrite) or the alert of a refused file, null when none. */
    Qir::AlertWindow* getQuestion() const noexcept { return question.get(); }
    /** The file of an asked overwrite; File() when no overwrite is asked. */
    const juce::File& getPendingSaveFile() const noexcept { return pendingSave; }

private:
    void alertWindowResult (Qir::AlertWindow* alert, int result) override;
    void showQuestion (std::unique_ptr<Qir::AlertWindow> newQuestion);
    void saveChosen (const juce::File& chosen, const juce::String& questionTitle);

    juce::Component& page;
    Actions actions;
    std::unique_ptr<Qir::AlertWindow> question;
    std::unique_ptr<FileBrowser> browser;
    juce::File pendingSave;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MapFileCommands)
    JUCE_DECLARE_NON_COPYABLE (MapFileCommands)
};
