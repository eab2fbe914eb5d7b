#pragma once

// Zip archives whose entry names are exact bytes, valid UTF-8 or not (juce::ZipFile::Builder
// takes names as juce::String): entries stored uncompressed, written header by header.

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

    inline juce::MemoryBlock zipWithRawNames (const std::vector<RawZipEntry>& entries)
    {
        juce::MemoryOutputStream out, directory;
        const auto writeCommon = [] (juce::MemoryOutputStream& s, const RawZipEntry& entry)
        {
            s.writeShort (20);                                  // version needed
            s.writeShort (0);                                   // flags: names in the legacy code page
            s.writeShort (0);                                   // stored
            s.writeShort (0);                                   // time
            s.writeShort (0x5021);                              // date: 2020-01-01
            s.writeInt ((int) zipCrc32 (entry.second));
            s.writeInt ((int) entry.second.size());             // compressed size
            s.writeInt ((int) entry.second.size());             // uncompressed size
            s.writeShort ((short) entry.first.size());
            s.writeShort (0);                                   // extra field
        };

        for (const auto& entry : entries)
        {
            const auto offset = (int) out.getPosition();

            out.writeInt (0x04034b50);
            writeCommon (out, entry);
            out.write (entry.first.data(), entry.first.size());
            out.write (entry.second.data(), entry.second.size());

            directory.writeInt (0x02014b50);
            directory.writeShort (20);                          // made by
            writeCommon (directory, entry);
            directory.writeShort (0);                           // comment
            directory.writeShort (0);                           // disk
            directory.writeShort (0);                           // internal attributes
            directory.writeInt (0);                             // external attributes
            directory.writeInt (offset);
            directory.write (entry.first.data(), entry.first.size());
        }

        const auto directoryOffset = (int) out.getPosition();
        out << directory.getMemoryBlock();

        out.writeInt (0x06054b50);
        out.writeShort (0);
        out.writeShort (0);
        out.writeShort ((short) entries.size());
        out.writeShort ((short) entries.size());
        out.writeInt ((int) directory.getDataSize());
        out.writeInt (directoryOffset);
        out.writeShort (0);
        return out.getMemoryBlock();
    }
}
