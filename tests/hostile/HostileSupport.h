#pragma once

// What the hostile-input tests share: mutations of real inputs from a fixed
// seed, a plug-in that must keep playing and saving after each input, and a
// record of every file of its data folder to prove that nothing was lost.

#include "processor/Morvanta.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_cryptography/juce_cryptography.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace hostile
{
    using MORVANTA::Morvanta;

    constexpr int layerId (int layer, int k) { return 1000 * (layer + 1) + k; }

    /** Inputs per mutated kind; PLIX_HOSTILE_ROUNDS scales them (the default fits the sanitizer build). */
    inline int rounds (int normal)
    {
        if (const char* factor = std::getenv ("PLIX_HOSTILE_ROUNDS"))
            return juce::jmax (1, (int) (normal * std::atof (factor)));

        return normal;
    }

    //==============================================================================
    /** Deterministic damage, from bytes up to crafted XML. */
    class Mutator
    {
    public:
        explicit Mutator (juce::int64 seed) : random (seed) {}

        juce::Random& getRandom() noexcept { return random; }

        /** Truncation, flipped, inserted and removed bytes. */
        juce::MemoryBlock damageBytes (const juce::MemoryBlock& original)
        {
            juce::MemoryBlock bytes (original);

            for (int edits = 1 + random.nextInt (6); --edits >= 0 && bytes.getSize() > 0;)
            {
                const auto at = (size_t) random.nextInt ((int) bytes.getSize());

                switch (random.nextInt (5))
                {
                    case 0:  bytes.setSize (at); break;
                    case 1:  bytes[at] = (char) (bytes[at] ^ (1 << random.nextInt (8))); break;
                    case 2:  bytes[at] = (char) random.nextInt (256); break;
                    case 3:  bytes.removeSection (at, (size_t) random.nextInt (32)); break;
                    default: { static const char markup[] = "<>/=\"'&;#!?\n"; bytes.insert (&markup[random.nextInt (12)], 1, at); break; }
                }
            }

            return bytes;
        }

        /** Values that parse badly or mean something absurd. */
        juce::String hostileValue()
        {
            static const char* const values[] = {
                "", "nan", "NaN", "-nan", "inf", "-inf", "1e308", "-1e308", "1e-320", "-0", "0x7fffffff",
                "-2147483648", "2147483647", "2147483648", "-2147483649", "99999999999999999999999",
                "-1", "-129", "128", "129", "256", "65535", "9", "abc", " 12 ", "1.5.5", "\xc3\x28", "&#0;",
                "yes", "no", "on", "Chorus", "C-5", "G#H", "-----", ";;;", "|||"
            };
            return juce::String::fromUTF8 (values[random.nextInt (juce::numElementsInArray (values))]);
        }

        /** One XML-aware change of a real document: wrong types and numbers in attributes, removed
            or renamed attributes and elements, duplicated children, deep nesting, huge child counts. */
        juce::String craft (const juce::String& document)
        {
            auto xml = juce::parseXML (document);

            if (xml == nullptr)
                return damageText (document);

            std::vector<juce::XmlElement*> elements;
            collect (*xml, elements);
            auto* target = elements[(size_t) random.nextInt ((int) elements.size())];

            switch (random.nextInt (10))
            {
                case 0: case 1: case 2:
                    for (int n = 1 + random.nextInt (4); --n >= 0;)
                        if (target->getNumAttributes() > 0)
                            target->setAttribute (target->getAttributeName (random.nextInt (target->getNumAttributes())), hostileValue());
                    break;
                case 3:
                    if (target->getNumAttributes() > 0)
                        target->removeAttribute (target->getAttributeName (random.nextInt (target->getNumAttributes())));
                    break;
                case 4:
                    if (target != xml.get())
                        target->setTagName (random.nextBool() ? "x" : target->getTagName().toUpperCase());
                    break;
                case 5:
                    if (auto* parent = findParent (*xml, target))
                        parent->removeChildElement (target, true);
                    break;
                case 6:
                    // Many copies of one child (a state reads the first of each record, a map every line).
                    if (auto* child = target->getFirstChildElement())
                        for (int n = 1 + random.nextInt (300); --n >= 0;)
                            target->prependChildElement (new juce::XmlElement (*child));
                    break;
                case 7:
                {
                    // Deep nesting inside a real element, beyond and within the readers' limit. Made
                    // as text: building and writing 30,000 levels of elements would recurse here too.
                    const int depth = random.nextBool() ? 300 + random.nextInt (30000) : 1 + random.nextInt (200);
                    const auto tag = target->getTagName();
                    const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
                    const int at = text.indexOfChar (random.nextInt (juce::jmax (1, text.length())), '>') + 1;

                    if (at <= 0)
                        return text;

                    return text.substring (0, at) + juce::String::repeatedString ("<" + tag + ">", depth)
                         + juce::String::repeatedString ("</" + tag + ">", depth) + text.substring (at);
                }
                case 8:
                {
                    // A wide element: a few thousand or 100,000 children, copies of a real one where there is one.
                    const int count = random.nextInt (4) == 0 ? 100000 : 500 + random.nextInt (5000);
                    const auto* model = target->getFirstChildElement();
                    // Put in front, which takes constant time (appending walks the whole list).
                    for (int n = 0; n < count; ++n)
                        target->prependChildElement (model != nullptr ? new juce::XmlElement (*model) : new juce::XmlElement ("param"));
                    break;
                }
                default:
                    target->addTextElement (hostileValue());
                    break;
            }

            return xml->toString (juce::XmlElement::TextFormat().singleLine());
        }

        juce::String damageText (const juce::String& text)
        {
            juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
            bytes = damageBytes (bytes);
            return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
        }

        /** Half the time bytes, half the time crafted XML. */
        juce::MemoryBlock mutate (const juce::String& document)
        {
            if (random.nextBool())
            {
                const auto text = craft (document);
                return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
            }

            return damageBytes ({ document.toRawUTF8(), document.getNumBytesAsUTF8() });
        }

    private:
        static void collect (juce::XmlElement& element, std::vector<juce::XmlElement*>& all)
        {
            all.push_back (&element);
            for (auto* child : element.getChildIterator())
                collect (*child, all);
        }

        static juce::XmlElement* findParent (juce::XmlElement& root, const juce::XmlElement* target)
        {
            for (auto* child : root.getChildIterator())
            {
                if (child == target)
                    return &root;
                if (auto* found = findParent (*child, target))
                    return found;
            }
            return nullptr;
        }

        juce::Random random;
    };

    //==============================================================================
    /** Every file below a folder with its digest: equal records mean nothing was written, moved or lost. */
    inline std::map<juce::String, juce::String> recordFiles (const juce::File& folder)
    {
        std::map<juce::String, juce::String> files;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            files[entry.getFile().getRelativePathFrom (folder)] = juce::MD5 (entry.getFile()).toHexString();

        return files;
    }

    /** The plug-in under attack, prepared to play, with every layer's insert on. */
    struct Plugin
    {
        Plugin()
        {
            processor.reset (dynamic_cast<Morvanta*> (createPluginFilter()));
        }

        ~Plugin()
        {
            processor.reset();
        }

        Morvanta& operator*() const noexcept { return *processor; }
        Morvanta* operator->() const noexcept { return processor.get(); }

        /** What a restore or a load must leave alone when it refuses its input. */
        juce::String stateText() const
        {
            return processor->createPluginStateXml()->toString (juce::XmlElement::TextFormat().singleLine());
        }

        juce::MemoryBlock saveState() const
        {
            juce::MemoryBlock block;
            processor->getStateInformation (block);
            return block;
        }

        /** A few blocks with a chord: true when every sample is finite. */
        bool playsFiniteAudio (int blocks = 3, int blockSize = 128)
        {
            juce::AudioBuffer<float> buffer (Morvanta::numOutputChannels, blockSize);
            juce::MidiBuffer midi;

            for (int b = 0; b < blocks; ++b)
            {
                midi.clear();

                if (b == 0)
                    for (int channel = 1; channel <= 16; channel += 5)
                        for (int note : { 48, 60, 67 })
                            midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), b);

                buffer.clear();
                processor->processBlock (buffer, midi);

                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        if (! std::isfinite (buffer.getSample (ch, i)))
                            return false;
            }

            return true;
        }

        /** The state saves and parses back as the plug-in's own. */
        bool stateStillSaves() const
        {
            const auto block = saveState();
            const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
            return xml != nullptr && processor->isPluginStateXml (xml.get());
        }

        std::unique_ptr<Morvanta> processor;
    };

    //==============================================================================
    /** The slowest input of a run, for the log (hangs end the run through CTest's time-out). */
    class SlowestInput
    {
    public:
        explicit SlowestInput (juce::String kindName) : kind (std::move (kindName)) {}

        ~SlowestInput()
        {
            std::cout << "[ hostile  ] " << kind << ": " << count << " inputs, " << refused << " refused, slowest "
                      << juce::String (slowest, 3) << " s (input " << slowestIndex << ")" << std::endl;
        }

        template <typename Function>
        void time (Function&& function)
        {
            const auto start = std::chrono::steady_clock::now();
            function();
            const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

            if (seconds > slowest)
            {
                slowest = seconds;
                slowestIndex = count;
            }

            ++count;
        }

        void noteRefused() noexcept { ++refused; }

    private:
        juce::String kind;
        double slowest = 0.0;
        int count = 0, slowestIndex = -1, refused = 0;
    };

    /** The text in the layout juce::AudioProcessor::copyXmlToBinary gives a host. */
    inline juce::MemoryBlock packState (const juce::MemoryBlock& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getSize() + 1);
        out.write (text.getData(), text.getSize());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    /** The entries of a zip archive held in memory, in order (an unreadable one empty). */
    inline std::vector<std::pair<juce::String, juce::MemoryBlock>> readArchive (const juce::MemoryBlock& bytes)
    {
        std::vector<std::pair<juce::String, juce::MemoryBlock>> entries;
        juce::ZipFile zip (new juce::MemoryInputStream (bytes, false), true);

        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
            juce::MemoryBlock entry;
            if (in != nullptr)
                in->readIntoMemoryBlock (entry);
            entries.emplace_back (zip.getEntry (i)->filename, entry);
        }

        return entries;
    }

    /** The smallest skin package that the build made ("Compact"), or no file. */
    inline juce::File smallestShippedSkin()
    {
        juce::Array<juce::File> packages;
        juce::File (PLIX_SKINS_DIR).getChildFile ("Skins").findChildFiles (packages, juce::File::findFiles, false, "*.qirskin");
        packages.sort();
        return packages.isEmpty() ? juce::File() : packages[0];
    }

    /** The factory bank that the build made: the preset files of one kind, as texts. */
    inline juce::StringArray factoryPresetTexts (const juce::String& kind, int maximum)
    {
        juce::StringArray texts;
        juce::ZipFile zip (juce::File (PLIX_FACTORY_ARCHIVE));

        for (int i = 0; i < zip.getNumEntries() && texts.size() < maximum; ++i)
        {
            const auto* entry = zip.getEntry (i);

            if (! entry->filename.startsWith (kind + "/") || entry->filename.endsWithChar ('/'))
                continue;

            std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));

            if (in != nullptr)
                texts.add (in->readEntireStreamAsString());
        }

        return texts;
    }
}
