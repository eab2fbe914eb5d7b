#pragma once

// Zip archives written header by header, as no well-behaved tool writes them: entry names
// that are exact bytes, valid UTF-8 or not (juce::ZipFile::Builder takes names as
// juce::String), and overlapping entries whose directory records all point at one local
// header and one deflate stream, each entry inflating to the whole of it.

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

namespace plixtest
{
    /** One entry: its name as raw bytes and its content. */
    using RawZipEntry = std::pair<std::string, std::string>;

    inline juce::uint32 zipCrc32 (const std::string& bytes)
    {
        juce::uint32 crc = 0xffffffffu;

        for (const unsigned char byte : bytes)
        {
            crc ^= byte;

            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }

        return ~crc;
    }

    /** Local headers with their data, then a central directory of records that may point at any of them. */
    class HandWrittenZip
    {
    public:
        struct Record
        {
            std::string name;
            short method = 0;                       // 0 stored, 8 deflated
            juce::uint32 crc = 0, compressedSize = 0, uncompressedSize = 0, localHeaderOffset = 0;
        };

        /** A local header and its data; gives the directory record that points at them. */
        Record addLocal (const Record& fields, const void* data, size_t size)
        {
            auto record = fields;
            record.localHeaderOffset = (juce::uint32) out.getPosition();
            record.compressedSize = (juce::uint32) size;

            out.writeInt (0x04034b50);
            writeCommon (out, record);
            out.write (record.name.data(), record.name.size());
            out.write (data, size);
            return record;
        }

        /** An entry stored uncompressed, with its own local header. */
        Record addStored (const std::string& name, const std::string& content)
        {
            Record fields;
            fields.name = name;
            fields.crc = zipCrc32 (content);
            fields.uncompressedSize = (juce::uint32) content.size();
            return addLocal (fields, content.data(), content.size());
        }

        void addToDirectory (const Record& record)
        {
            directory.writeInt (0x02014b50);
            directory.writeShort (20);                          // made by
            writeCommon (directory, record);
            directory.writeShort (0);                           // comment
            directory.writeShort (0);                           // disk
            directory.writeShort (0);                           // internal attributes
            directory.writeInt (0);                             // external attributes
            directory.writeInt ((int) record.localHeaderOffset);
            directory.write (record.name.data(), record.name.size());
            ++numRecords;
        }

        juce::MemoryBlock getBytes() const
        {
            juce::MemoryOutputStream zip;
            zip << out.getMemoryBlock();
            const auto directoryOffset = (int) zip.getPosition();
            zip << directory.getMemoryBlock();

            zip.writeInt (0x06054b50);
            zip.writeShort (0);
            zip.writeShort (0);
            zip.writeShort ((short) numRecords);
            zip.writeShort ((short) numRecords);
            zip.writeInt ((int) directory.getDataSize());
            zip.writeInt (directoryOffset);
            zip.writeShort (0);
            return zip.getMemoryBlock();
        }

    private:
        static void writeCommon (juce::MemoryOutputStream& s, const Record& record)
        {
            s.writeShort (20);                                  // version needed
            s.writeShort (0);                                   // flags: names in the legacy code page
            s.writeShort (record.method);
            s.writeShort (0);                                   // time
            s.writeShort (0x5021);                              // date: 2020-01-01
            s.writeInt ((int) record.crc);
            s.writeInt ((int) record.compressedSize);
            s.writeInt ((int) record.uncompressedSize);
            s.writeShort ((short) record.name.size());
            s.writeShort (0);                                   // extra field
        }

        juce::MemoryOutputStream out, directory;
        int numRecords = 0;
    };

    /** Entries stored uncompressed, each with its own local header. */
    inline juce::MemoryBlock zipWithRawNames (const std::vector<RawZipEntry>& entries)
    {
        HandWrittenZip zip;

        for (const auto& [name, content] : entries)
            zip.addToDirectory (zip.addStored (name, content));

        return zip.getBytes();
    }

    /** One raw deflate stream of that many zero bytes. */
    inline juce::MemoryBlock deflatedZeros (size_t numZeros)
    {
        juce::MemoryOutputStream deflated;

        {
            juce::GZIPCompressorOutputStream compressor (deflated, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
            const juce::HeapBlock<char> zeros (65536, true);

            for (size_t left = numZeros; left > 0;)
            {
                const auto n = juce::jmin (left, (size_t) 65536);
                compressor.write (zeros.get(), n);
                left -= n;
            }
        }

        return deflated.getMemoryBlock();
    }

    /** Overlapping entries after the stored ones: one local header holding the deflate stream
        (deflatedZeros), and a directory record for each name pointing at it, each declaring
        declaredSize (the truth or a lie: the readers here check no CRC). */
    inline juce::MemoryBlock zipWithOverlappingEntries (const std::vector<RawZipEntry>& storedFirst,
                                                        const std::vector<std::string>& names,
                                                        const juce::MemoryBlock& stream, juce::uint32 declaredSize)
    {
        HandWrittenZip zip;
        std::vector<HandWrittenZip::Record> records;

        for (const auto& [name, content] : storedFirst)
            records.push_back (zip.addStored (name, content));

        HandWrittenZip::Record shared;
        shared.name = names.empty() ? std::string ("x") : names.front();
        shared.method = 8;
        shared.uncompressedSize = declaredSize;
        shared = zip.addLocal (shared, stream.getData(), stream.getSize());

        for (const auto& name : names)
        {
            records.push_back (shared);
            records.back().name = name;
        }

        for (const auto& record : records)
            zip.addToDirectory (record);

        return zip.getBytes();
    }
}
