#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    Asks the user for a file without a modal loop (modal loops are compiled
    out of JUCE 7 and unsafe inside a host): the answer comes later through a
    callback, with the non-existent file (File()) when the user cancelled.

    A control keeps the browser it launched; deleting the browser withdraws
    the question, so an answer never reaches a control that has gone. Tests
    install a factory that answers from a script instead of the system's
    chooser.
*/
class FileBrowser
{
public:
    using Callback = std::function<void (const juce::File& chosen)>;
    using Factory = std::function<std::unique_ptr<FileBrowser>()>;

    virtual ~FileBrowser() = default;

    virtual void browseForFileToOpen (const juce::String& title, const juce::File& start,
                                      const juce::String& patterns, Callback callback) = 0;

    /** Asks before an existing file would be replaced. The dialog opens with the keys in its
        name box and the proposed name selected. */
    virtual void browseForFileToSave (const juce::String& title, const juce::File& start,
                                      const juce::String& patterns, Callback callback) = 0;

    /** The system's chooser, or what the installed factory makes. */
    static std::unique_ptr<FileBrowser> create();

    /** Replaces the system's chooser for every later create(); an empty factory restores it. */
    static void setFactory (Factory factory);
};
