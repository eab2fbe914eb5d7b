/*
 * Hands out the bytes of zip entries, but only for entries whose name is a plain relative path and
 * only up to a byte cap. readEntry and readEntryStart each look up the entry, check its name, then
 * pull the inflating stream piece by piece, counting as they go: the first fails when an entry
 * runs past the cap, the second simply stops there. NameIndex stands apart from them as a hash
 * table from names to entry indices, filled in its constructor and not changed afterwards. It
 * keeps a reference to the archive, which must outlive it with its entries unchanged.
 */
#include "framework/resources/ArchiveReader.h"

#include "framework/resources/WorkMeter.h"

#include <cstring>

namespace
{
    // Strict UTF-8: no overlong forms, surrogates, code points past U+10FFFF or cut-off sequences.
    // juce::ZipFile keeps a name's bytes as they are, so this sees what the archive holds.
    bool isStrictUtf8 (const juce::uint8* bytes, size_t size)
    {
        for (size_t i = 0; i < size;)
        {
            const juce::uint32 lead = bytes[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            int extra = 0;
            juce::uint32 codePoint = 0, minimum = 0;

            if      ((lead & 0xe0) == 0xc0) { extra = 1; codePoint = lead & 0x1f; minimum = 0x80; }
            else if ((lead & 0xf0) == 0xe0) { extra = 2; codePoint = lead & 0x0f; minimum = 0x800; }
            else if ((lead & 0xf8) == 0xf0) { extra = 3; codePoint = lead & 0x07; minimum = 0x10000; }
            else return false;

            // size - i counts the lead byte too, so a lead that wants 2 more needs at least 3
            // left: with 2 left, 2 <= 2 refuses it. Written as a subtraction, it cannot wrap,
            // because i < size here.
            if (size - i <= (size_t) extra)
                return false;

            for (int k = 1; k <= extra; ++k)
            {
                const juce::uint32 next = bytes[i + (size_t) k];

                if ((next & 0xc0) != 0x80)
                    return false;

                codePoint = (codePoint << 6) | (next & 0x3f);
            }

            // The minimum is what catches overlong forms: C0 AF decodes to 0x2F, a "/", but a
            // two-byte form must reach 0x80, so it is refused.
            if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return false;

            i += (size_t) extra + 1;
        }

        return true;
    }
}

bool ArchiveReader::isSafeEntryName (const juce::String& name)
{
    const auto* raw = reinterpret_cast<const juce::uint8*> (name.toRawUTF8());
    const auto size = std::strlen (name.toRawUTF8());

    if (size == 0 || ! isStrictUtf8 (raw, size))
        return false;

    // Runs after the byte check, so each c is a properly decoded character. The second range is
    // DEL and the C1 controls.
    for (auto c : name)
        if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == '\\')
            return false;

    // "~" is the home folder to juce::File, "C:" a drive elsewhere.
    if (name.startsWithChar ('/') || name.startsWithChar ('~') || (name.length() > 1 && name[1] == ':'))
        return false;

    // Split by hand: a tokeniser would drop the empty parts that must be refused.
    const auto path = name.endsWithChar ('/') ? name.dropLastCharacters (1) : name;
    int start = 0;

    // Traced: "a/b/" has lost its last slash, gives "a" and "b", and passes. "a//" keeps one
    // slash, gives "a" and then an empty part, and is refused.
    for (;;)
    {
        const int slash = path.indexOfChar (start, '/');
        const auto part = path.substring (start, slash < 0 ? path.length() : slash);

        if (part.isEmpty() || part == "." || part == "..")
            return false;

        if (slash < 0)
            return true;

        start = slash + 1;
    }
}

bool ArchiveReader::readEntry (juce::ZipFile& archive, int index, juce::int64 limit, juce::MemoryBlock& destination,
                               juce::int64* bytesInflated, const std::function<bool()>& keepGoing)
{
    juce::int64 total = 0;
    // Each return below goes through this, so the caller's count is set on refusals as well as on
    // success.
    const auto result = [&] (bool ok)
    {
        if (bytesInflated != nullptr)
            *bytesInflated = total;

        return ok;
    };

    const auto* entry = archive.getEntry (index);

    if (entry == nullptr || entry->uncompressedSize > limit || ! isSafeEntryName (entry->filename))
        return result (false);

    std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (index));

    if (in == nullptr)
        return result (false);

    // A refusal above leaves destination as it was, one below may leave part of the entry in it,
    // so callers must go by the return value.
    destination.reset();
    juce::MemoryOutputStream out (destination, false);
    // The declared size has passed the limit check, so this reserves no more than the limit; a
    // negative one reserves nothing.
    out.preallocate ((size_t) juce::jmax ((juce::int64) 0, entry->uncompressedSize));
    constexpr int chunkSize = 65536;
    juce::HeapBlock<char> chunk (chunkSize);

    for (;;)
    {
        // One byte past the limit is enough to know the entry is too long.
        const auto wanted = (int) juce::jmin ((juce::int64) chunkSize, limit - total + 1);
        // With a limit of 100 and nothing read yet, 101 bytes are asked for; getting all 101
        // proves the entry too long. total never exceeds limit here, so at least one byte is asked
        // for.
        const int numRead = in->read (chunk.get(), wanted);

        if (numRead <= 0)
            break;

        // Counted before the limit test, so the byte that breaks the limit is reported too.
        total += numRead;

        if (total > limit)
            return result (false);

        out.write (chunk.get(), (size_t) numRead);

        if (keepGoing != nullptr && ! keepGoing())
            return result (false);
    }

    // Trims destination from the reserved size to the bytes really written.
    out.flush();
    return result (true);
}

bool ArchiveReader::readEntryStart (juce::ZipFile& archive, int index, juce::int64 maxBytes, juce::MemoryBlock& destination,
                                    juce::int64* bytesInflated)
{
    // Set before the first check, so a refused entry reports 0.
    if (bytesInflated != nullptr)
        *bytesInflated = 0;

    const auto* entry = archive.getEntry (index);

    if (entry == nullptr || ! isSafeEntryName (entry->filename))
        return false;

    std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (index));

    if (in == nullptr)
        return false;

    // Read up to maxBytes only: the stream inflates no further than it is asked.
    destination.setSize ((size_t) juce::jmax ((juce::int64) 0, maxBytes));
    juce::int64 total = 0;

    // One read may give less than asked, so this goes on until the cap or the end. The 65536
    // ceiling also keeps the cast to int in range.
    while (total < maxBytes)
    {
        const int numRead = in->read (static_cast<char*> (destination.getData()) + total,
                                      (int) juce::jmin ((juce::int64) 65536, maxBytes - total));

        if (numRead <= 0)
            break;

        total += numRead;
    }

    // An entry of 10 bytes read with maxBytes 16 leaves 10 here, not 10 and 6 unset ones.
    destination.setSize ((size_t) total);

    if (bytesInflated != nullptr)
        *bytesInflated = total;

    return true;
}

//==============================================================================
ArchiveReader::NameIndex::NameIndex (const juce::ZipFile& zip, WorkMeter* meter)
    : archive (zip), seed ((juce::uint64) juce::Random::getSystemRandom().nextInt64())
{
    const int numEntries = archive.getNumEntries();
    size_t size = 16;

    // At least two slots per entry keeps the table half empty or more, so each probe meets an
    // empty slot and ends. 20 entries need 40, so the size goes 16, 32, 64. A power of two lets
    // size - 1 serve as the mask.
    while (size < (size_t) numEntries * 2)
        size *= 2;

    slots.assign (size, 0);
    hashes.assign (size, 0);

    for (int i = 0; i < numEntries; ++i)
    {
        const auto& name = archive.getEntry (i)->filename;
        const auto hash = hashOf (name);
        auto slot = (size_t) hash & (size - 1);

        // Open addressing: a name already present keeps its first entry.
        while (slots[slot] != 0 && ! (hashes[slot] == hash && archive.getEntry (slots[slot] - 1)->filename == name))
            slot = (slot + 1) & (size - 1);

        if (slots[slot] == 0)
        {
            slots[slot] = i + 1;
            hashes[slot] = hash;
        }
    }

    if (meter != nullptr)
        meter->chargeDone (WorkMeter::Work::entriesCompared, numEntries);
}

juce::uint64 ArchiveReader::NameIndex::hashOf (const juce::String& name) const noexcept
{
    // FNV-1a over the UTF-8 bytes from the seed, then a 64-bit finaliser to spread the seed.
    auto hash = seed ^ 0xcbf29ce484222325ull;

    for (auto* p = name.toRawUTF8(); *p != 0; ++p)
        hash = (hash ^ (juce::uint8) *p) * 0x100000001b3ull;

    // The slot is taken from the low bits alone, so the high bits are folded down into them.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    return hash ^ (hash >> 33);
}

// Walks the slots from the name's own one until a match or an empty slot. Nothing is ever removed
// from the table, so an empty slot proves the name absent. The stored hash is compared first,
// which spares most string comparisons.
int ArchiveReader::NameIndex::find (const juce::String& name, WorkMeter* meter) const
{
    const auto hash = hashOf (name);
    const auto mask = slots.size() - 1;
    juce::int64 compared = 0;
    int found = -1;

    for (auto slot = (size_t) hash & mask; slots[slot] != 0; slot = (slot + 1) & mask)
    {
        ++compared;

        if (hashes[slot] == hash && archive.getEntry (slots[slot] - 1)->filename == name)
        {
            found = slots[slot] - 1;
            break;
        }
    }

    // A first probe that lands on an empty slot compares nothing but is still charged as one.
    if (meter != nullptr)
        meter->chargeDone (WorkMeter::Work::entriesCompared, juce::jmax ((juce::int64) 1, compared));

    return found;
}
