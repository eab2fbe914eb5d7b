#pragma once

#include <juce_core/juce_core.h>

/**
    Moves a file or folder to a new path without ever replacing what is there
    (juce::File::moveFileTo deletes an existing target first). On Linux the check
    and the move are one step of the file system (no race with another writer).
*/
struct SafeFileMover
{
    enum class Result { moved, targetExists, otherDevice, failed };

    /** Moves within one file system; never copies, never replaces. */
    static Result move (const juce::File& source, const juce::File& target);

    static bool moveWithoutReplacing (const juce::File& source, const juce::File& target)
    {
        return move (source, target) == Result::moved;
    }
};
