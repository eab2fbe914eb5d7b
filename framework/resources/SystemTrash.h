#pragma once

#include <juce_core/juce_core.h>

/**
    Puts a file or folder into the user's trash, from where the desktop can
    restore it. Never deletes anything.

    Linux (freedesktop trash): the home trash "Trash" below DataFolders::getUserDataHome,
    with its "files" and "info" folders made when missing; an item on another file
    system goes to ".Trash-<uid>" at the top of that file system instead, as the
    desktops do (a move never copies). juce::File::moveToTrash is not used there:
    it writes no restore information, fails when no trash folder exists yet, and
    would cross file systems by copying. Other systems: the system's own trash.
*/
struct SystemTrash
{
    /** False (and the item untouched) when it could not be put into a trash. */
    static bool moveToTrash (const juce::File& item);
};
