#include "framework/resources/ArchiveReader.h"

bool ArchiveReader::readEntry (juce::ZipFile& archive, int index, juce::int64 limit, juce::MemoryBlock& destination)
{
    const auto* entry = archive.getEntry (index);

    if (entry == nullptr || entry->uncompressedSize > limit)
        return false;

    std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (index));

    if (in == nullptr)
        return false;

    destination.reset();
    juce::MemoryOutputStream out (destination, false);
    out.preallocate ((size_t) juce::jmax ((juce::int64) 0, entry->uncompressedSize));
    juce::HeapBlock<char> chunk (65536);
    juce::int64 total = 0;

    for (;;)
    {
        const int numRead = in->read (chunk.get(), 65536);

        if (numRead <= 0)
            break;

        total += numRead;

        if (total > limit)
            return false;

        out.write (chunk.get(), (size_t) numRead);
    }

    out.flush();
    return true;
}
