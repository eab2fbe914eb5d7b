/*
 * Runs a page's clear, load and save through file dialogs and one modal question slot, and hands
 * the outcome to the callbacks in actions. A request opens a browser or a question and returns at
 * once; the work goes on in the browser's callback or in alertWindowResult. pendingSave ties the
 * two together: set, a Yes means overwrite that file; empty, a Yes means clear.
 */
#include "editor/pages/MapFileCommands.h"

MapFileCommands::MapFileCommands (juce::Component& owner, Actions a)
    : page (owner), actions (std::move (a))
{
}

MapFileCommands::~MapFileCommands()
{
    // A dialog still open must not answer into a page that has gone.
    browser.reset();
    question.reset();
}

void MapFileCommands::showQuestion (std::unique_ptr<Qir::AlertWindow> newQuestion)
{
    // Replacing the pointer destroys an earlier question, so there is one at a time. It joins the
    // page hidden, which leaves its appearance to show().
    question = std::move (newQuestion);
    page.addChildComponent (*question);
    question->show();
}

void MapFileCommands::askClearAll (const juce::String& title)
{
    // The empty file is what marks the coming Yes as a clear, not an overwrite.
    pendingSave = juce::File();
    showQuestion (Qir::AlertWindow::createYesNo (title, "Do you really want to clear all assignations?", this));
}

void MapFileCommands::load (const juce::String& dialogTitle)
{
    // The callback may run after this object has gone; the weak reference then reads as null.
    juce::WeakReference<MapFileCommands> self (this);
    // Kept as a member so that the browser outlives this function.
    browser = FileBrowser::create();
    browser->browseForFileToOpen (dialogTitle, {}, getFileWildcard(), [self, dialogTitle] (const juce::File& chosen)
    {
        if (self == nullptr || chosen == juce::File() || ! self->actions.load)
            return;

        if (const auto problem = self->actions.load (chosen); problem.isNotEmpty())
        {
            self->pendingSave = juce::File();
            self->showQuestion (Qir::AlertWindow::createOk (dialogTitle, problem, self.get()));
        }
    });
}

void MapFileCommands::save (const juce::String& dialogTitle, const juce::String& questionTitle)
{
    juce::WeakReference<MapFileCommands> self (this);
    browser = FileBrowser::create();
    browser->browseForFileToSave (dialogTitle, {}, "*" + getFileExtension(), [self, questionTitle] (const juce::File& chosen)
    {
        if (self != nullptr && chosen != juce::File())
            self->saveChosen (chosen, questionTitle);
    });
}

void MapFileCommands::saveChosen (const juce::File& chosen, const juce::String& questionTitle)
{
    // With an extension of ".map", both "a" and "a.txt" become "a.map".
    const auto target = chosen.withFileExtension (getFileExtension());

    // The dialog asked about the name as typed; a different final name that
    // exists has not been asked about yet.
    if (target != chosen && target.exists())
    {
        pendingSave = target;
        showQuestion (Qir::AlertWindow::createYesNo (
            questionTitle, "Do you want to overwrite '" + target.getFileName() + "' ?", this));
        return;
    }

    // Reached when the name is as typed or the changed name is still free.
    if (actions.save)
        actions.save (target);
}

void MapFileCommands::alertWindowResult (Qir::AlertWindow* alert, int result)
{
    // An answer from a question that has since been replaced is ignored.
    if (alert == nullptr || alert != question.get())
        return;

    // Taken and reset before the answer is looked at, so a No also forgets the target and the
    // callbacks run with nothing pending.
    const auto target = pendingSave;
    pendingSave = juce::File();

    if (result != Qir::AlertWindow::yes)
        return;

    if (target != juce::File())
    {
        if (actions.save)
            actions.save (target);
    }
    else if (actions.clear)
    {
        actions.clear();
    }
}
