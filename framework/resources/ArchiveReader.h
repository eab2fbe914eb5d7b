#pragma once

#include <juce_core/juce_core.h>

/**
    Reading entries of zip archives that come from outside (skin packages, the factory
    preset archive) within a size limit, whatever sizes the archive declares.
*/
struct ArchiveReader
{
    /** The whole entry into destination. Refused before inflating when the archive declares
        more than the limit, and while reading when it turns out longer after all (the
        declared size may lie); false also for a missing entry. */
    static bool readEntry (juce::ZipFile& archive, int index, juce::int64 limit, juce::MemoryBlock& destination);
};
