#pragma once

#include <juce_core/juce_core.h>

/**
    Replaces a file's content so that a failed write never destroys the old file:
    the bytes go to a hidden temporary file beside the target, every write and
    the final sync are checked, and only then is the temporary renamed over it.

    (juce::XmlElement::writeTo is not enough: a short write, as on a full disk,
    goes unnoticed there and the truncated file replaces the old one.)
*/
struct SafeFileWriter
{
    /** False when the file was not written; the old file is then untouched. */
    static bool write (const juce::File& target, const void* data, size_t numBytes);

    /** Where the bytes go before the rename: a new hidden ".tmp" file beside the target. */
    static juce::File getTemporaryFileFor (const juce::File& target);

    /** The first half of write, for callers that rename later: a file that must not exist
        yet, every byte written and synced. False otherwise, leaving no partial file. */
    static bool writeNewFile (const juce::File& file, const void* data, size_t numBytes);

    /** The second half: renames a written temporary file over the target, in one step.
        False for a folder target (renaming over an empty one would remove it). */
    static bool replaceWith (const juce::File& temporary, const juce::File& target);

    /** The element as an XML document in the given format. */
    static bool writeXml (const juce::File& target, const juce::XmlElement& element,
                          const juce::XmlElement::TextFormat& format);
};
