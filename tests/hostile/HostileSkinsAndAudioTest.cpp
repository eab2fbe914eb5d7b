// Skin packages made by the build, damaged as files and as documents with a
// matching digest; and the audio path at every rate and block size a host may
// ask for, fed random MIDI with every insert effect and the global effects on.

#include "HostileSupport.h"

#include "common/HostileSkinShapes.h"
#include "common/LyingImages.h"
#include "common/SkinPackageBuilder.h"
#include "framework/resources/ImageDecoder.h"
#include "gui/skin/BaseGFXController.h"
#include "gui/skin/GFXPanel.h"
#include "gui/skin/Skin.h"

using namespace hostile;

TEST (HostileSkinPackages, DamagedPackagesAndDocumentsNeverCrashAndLeaveTheFilesAlone)
{
    plixtest::TestSkinHost host;
    host.parameters.loadDefinitionsFromResource ("parameters.xml");

    const auto shipped = smallestShippedSkin();
    juce::MemoryBlock packageBytes;
    ASSERT_TRUE (shipped.loadFileAsData (packageBytes));
    const auto realName = shipped.getFileNameWithoutExtension();

    // The real document and images, to build packages whose digest matches a damaged document.
    std::vector<std::pair<juce::String, juce::MemoryBlock>> inner;
    for (auto& [name, bytes] : readArchive (packageBytes))
        if (name.endsWith (".skin"))
            inner = readArchive (bytes);

    auto document = std::find_if (inner.begin(), inner.end(), [] (const auto& entry) { return entry.first == "skin.xml"; });
    ASSERT_NE (document, inner.end());
    const auto originalDocument = document->second.toString();

    // A real package stays installed beside the hostile one and must not change.
    shipped.copyFileTo (host.getSkinPackageFile (realName));
    {
        Skin real (host, realName);
        ASSERT_NE (real.createMainPanel(), nullptr);
    }

    Mutator mutator (4);
    SlowestInput log ("skin packages");

    for (int round = 0, inputs = rounds (100); round < inputs; ++round)
    {
        juce::MemoryBlock hostile;

        if (round % 3 == 0)
        {
            hostile = mutator.damageBytes (packageBytes);
        }
        else
        {
            // The real document with the package's small images: decoding every large one for
            // each input would cost seconds and test nothing of the document.
            plixtest::SkinPackage package;
            package.compressionLevel = 0;
            for (const auto& [name, bytes] : inner)
                if (name == "skin.xml" || bytes.getSize() < 4096)
                    package.add (name, name == "skin.xml" ? mutator.mutate (originalDocument) : bytes);
            hostile = package.build ("Hostile");
        }

        ASSERT_TRUE (host.getSkinPackageFile ("Hostile").replaceWithData (hostile.getData(), hostile.getSize()));
        const auto filesBefore = recordFiles (host.skinsFolder);

        log.time ([&]
        {
            const bool valid = Skin::isValidSkinPackage (host, "Hostile");
            Skin skin (host, "Hostile");
            auto panel = skin.createMainPanel();

            if (panel == nullptr)
                log.noteRefused();
            else
                panel->createComponentSnapshot (panel->getLocalBounds().getIntersection ({ 0, 0, 128, 128 }), false);

            EXPECT_TRUE (valid || panel == nullptr) << "input " << round;
        });

        EXPECT_EQ (recordFiles (host.skinsFolder), filesBefore) << "input " << round;

        if (HasFailure())
            break;
    }
}

TEST (HostileSkinPackages, LyingImageHeadersAreChargedBeforeTheyAreDecoded)
{
    // Packages of many small images whose headers claim other sizes (past the skin's side, the
    // decoder's, the load's ceiling, or small and honest), some damaged too. The lie is only in
    // the header: no input here holds more than a few hundred bytes of pixel data.
    plixtest::TestSkinHost host;
    const juce::MemoryBlock originals[] = { plixtest::toPng (plixtest::makeStrip (12, 12, 1)), plixtest::smallJpeg (12, 12, 70),
                                            plixtest::smallGif (12, 12, 40) };

    Mutator mutator (7002);
    auto& random = mutator.getRandom();
    SlowestInput log ("lying image headers");
    juce::int64 named = 0, read = 0, pixels = 0;

    const auto claimedSide = [&] (int kind)
    {
        switch (kind)
        {
            case 0:  return 1 + random.nextInt (64);                                   // small, decoded
            case 1:  return Skin::maxImageSide + 1 + random.nextInt (64);              // just past the skin's side
            case 2:  return ImageDecoder::maxSide - random.nextInt (16);                // the decoder's largest
            case 3:  return 65535 - random.nextInt (2);                                 // past every limit
            default: return random.nextInt (3);                                         // empty or one line
        }
    };

    for (int round = 0, inputs = rounds (24); round < inputs; ++round)
    {
        const int numImages = 20 + random.nextInt (400);
        const int lieOneIn = 1 + random.nextInt (40);   // from every image to one in forty
        plixtest::SkinPackage package;
        package.compressionLevel = random.nextInt (2);
        juce::MemoryOutputStream controls;


        for (int i = 0; i < numImages; ++i)
        {
            auto image = originals[random.nextInt (3)];

            if (random.nextInt (lieOneIn) == 0)
                image = plixtest::withClaimedSize (image, (juce::uint32) claimedSide (random.nextInt (5)), (juce::uint32) claimedSide (random.nextInt (5)));
            else if (random.nextInt (4) == 0)
                image = plixtest::withClaimedSize (image, (juce::uint32) claimedSide (0), (juce::uint32) claimedSide (0));

            if (random.nextInt (8) == 0)
                image = mutator.damageBytes (image);


            const auto name = "i" + juce::String (i) + (random.nextBool() ? ".png" : ".jpg");
            package.add (name, image);
            controls << "<Panel name=\"w" << i << "\"><gfx resource=\"" << name << "\"/><size width=\"8\" height=\"8\"/></Panel>";
        }

        package.addText ("skin.xml", plixtest::skinDocument ("<Panel name=\"MainPanel\"><size width=\"200\" height=\"200\"/><controls>"
                                                             + controls.toString() + "</controls></Panel>"));
        package.install (host, "Lying");

        log.time ([&]
        {
            Skin skin (host, "Lying");
            const auto panel = skin.createMainPanel();
            ASSERT_NE (panel, nullptr) << "input " << round;
            EXPECT_EQ (panel->getNumChildComponents(), numImages) << "input " << round;

            EXPECT_LE (skin.getNumImagesDecoded(), numImages) << "input " << round;
            // Refused images are charged their reading only; decoded ones what their headers claim.
            EXPECT_LE (skin.getNumDecodeUnitsCharged(), Skin::maxDecodeUnits) << "input " << round;
            EXPECT_LE (skin.getNumPixelsDecoded() * 2, skin.getNumDecodeUnitsCharged()) << "input " << round;

            for (int i = 0; i < panel->getNumChildComponents(); ++i)
            {
                if (auto* widget = dynamic_cast<BaseGFXController*> (panel->getChildComponent (i)); widget != nullptr && widget->hasFrameImage())
                {
                    EXPECT_LE (widget->getFrameImage().getWidth(), Skin::maxImageSide) << "input " << round;
                }
            }

            panel->createComponentSnapshot (panel->getLocalBounds(), false);
            named += numImages;
            read += skin.getNumImagesDecoded();
            pixels += skin.getNumPixelsDecoded();
        });

        if (HasFailure())
            break;
    }

    std::cout << "[ hostile  ] lying image headers: " << named << " images named, " << read << " read, "
              << pixels << " pixels decoded" << std::endl;
}

TEST (HostileSkinPackages, EntriesOverlappingOneDeflateStreamStopAtTheInflateBudget)
{
    // Packages whose images are overlapping entries of one deflate stream of zeros (each inflating
    // to all of it, declaring the truth or a lie), mixed with a few real images in random order.
    // The budget is lowered to a few times the stream so each input is cheap under the sanitizers.
    plixtest::TestSkinHost host;
    const auto real = plixtest::toPng (plixtest::makeStrip (12, 12, 1));
    const std::string realBytes ((const char*) real.getData(), real.getSize());

    Mutator mutator (7003);
    auto& random = mutator.getRandom();
    SlowestInput log ("entries over one deflate stream");
    juce::int64 named = 0, read = 0, inflated = 0;

    for (int round = 0, inputs = rounds (12); round < inputs; ++round)
    {
        const auto each = (juce::uint32) (256 << 10) << random.nextInt (4);     // 256 KiB to 2 MiB
        const auto budget = (juce::int64) each * (1 + random.nextInt (8)) + random.nextInt ((int) each);
        const int numOverlapping = 1 + random.nextInt (random.nextBool() ? 16 : 400);
        const int numReal = random.nextInt (4);
        const auto declared = random.nextBool() ? each : (juce::uint32) random.nextInt ((int) each * 2);

        std::vector<std::string> overlapping, widgetImages;
        std::vector<plixtest::RawZipEntry> stored;

        for (int i = 0; i < numOverlapping; ++i)
            overlapping.push_back ("z" + std::to_string (i) + ".png");

        for (int i = 0; i < numReal; ++i)
            stored.emplace_back ("r" + std::to_string (i) + ".png", realBytes);

        // Every image named at least once, some twice, in random order.
        widgetImages = overlapping;
        for (const auto& [name, bytes] : stored)
            widgetImages.push_back (name);
        for (int i = random.nextInt (8); --i >= 0;)
            widgetImages.push_back (widgetImages[(size_t) random.nextInt ((int) widgetImages.size())]);
        for (size_t i = widgetImages.size(); i > 1; --i)
            std::swap (widgetImages[i - 1], widgetImages[(size_t) random.nextInt ((int) i)]);

        plixtest::packageOverOneDeflateStream (widgetImages, stored, overlapping, each, declared).install (host, "Inflating");

        log.time ([&]
        {
            Skin skin (host, "Inflating", budget);
            const auto panel = skin.createMainPanel();
            ASSERT_NE (panel, nullptr) << "input " << round;
            ASSERT_EQ (panel->getNumChildComponents(), (int) widgetImages.size()) << "input " << round;

            // Each overlapping entry read costs the whole stream, so past the budget none is read.
            EXPECT_LE (skin.getNumBytesInflated(), budget + 1) << "input " << round;
            EXPECT_LE (skin.getNumImagesDecoded(), budget / each + 1 + numReal) << "input " << round;

            for (int i = 0; i < panel->getNumChildComponents(); ++i)
            {
                const auto& widget = dynamic_cast<BaseGFXController&> (*panel->getChildComponent (i));
                EXPECT_TRUE (! widget.hasFrameImage() || widgetImages[(size_t) i][0] == 'r') << "input " << round << ", widget " << i;
            }

            panel->createComponentSnapshot (panel->getLocalBounds(), false);
            named += numOverlapping;
            read += skin.getNumImagesDecoded();
            inflated += skin.getNumBytesInflated();
        });

        if (HasFailure())
            break;
    }

    std::cout << "[ hostile  ] entries over one deflate stream: " << named << " overlapping entries named, " << read
              << " images read, " << (inflated >> 20) << " MiB inflated" << std::endl;
}

TEST (HostileSkinPackages, EachImageIsChargedWhatItsDepthAndInterlacingCostToDecode)
{
    // The half-megabyte package of two 4,096 x 4,096 16-bit Adam7 PNGs claims more than the whole
    // ceiling with each image: neither is decoded nor charged more than its reading, both are
    // said. Then packages of PNGs of every depth, colour type and interlacing, from seeds: the
    // decode units charged are what the headers of the images decoded claim, and an image that
    // claims more than is left is refused, so the pixels decoded, each at what its kind costs,
    // never pass the ceiling.
    plixtest::TestSkinHost host;
    const auto deep = plixtest::deepInterlacedPngPackage (73);
    EXPECT_LT (deep.build ("Deep").getSize(), 600000u);
    deep.install (host, "Deep");

    {
        Skin skin (host, "Deep");
        const auto panel = skin.createMainPanel();
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (skin.getNumPixelsDecoded(), 0);
        EXPECT_EQ (skin.getNumDecodeUnitsCharged(), 0);
        EXPECT_EQ (skin.getNumImagesDecoded(), 2);
        EXPECT_EQ (skin.getNumImagesRefused (Skin::ImageCeiling::decoding), 2);
        EXPECT_EQ (skin.describeRefusedImages(), "2 images were not loaded: past the skin's decoding ceiling");
    }

    Mutator mutator (7304);
    auto& random = mutator.getRandom();
    SlowestInput log ("images by depth and interlacing");
    const int colourTypes[] = { 0, 2, 4, 6 };

    for (int round = 0, inputs = rounds (6); round < inputs; ++round)
    {
        plixtest::PngShape shape;
        shape.width = 256 + random.nextInt (1800);
        shape.height = 256 + random.nextInt (1800);
        shape.bitDepth = random.nextBool() ? 16 : 8;
        shape.colourType = colourTypes[random.nextInt (4)];
        shape.interlaced = random.nextBool();
        const int numImages = 1 + random.nextInt (12);
        const auto package = plixtest::pngPackage (shape, numImages, (juce::uint32) round);
        package.install (host, "Shaped");

        const auto header = ImageDecoder::readHeader (package.files.front().second);
        ASSERT_EQ (header.size, juce::Rectangle<int> (shape.width, shape.height)) << "input " << round;
        const int expectedUnits = shape.bitDepth == 16 ? (shape.interlaced ? ImageDecoder::png16BitInterlacedUnits : ImageDecoder::png16BitUnits)
                                                       : (shape.interlaced ? ImageDecoder::pngInterlacedUnits : ImageDecoder::pngUnits);
        ASSERT_EQ (header.unitsPerPixel, expectedUnits) << "input " << round;

        const auto fitting = (int) juce::jmin ((juce::int64) numImages, Skin::maxDecodeUnits / header.getDecodeUnits());

        log.time ([&]
        {
            Skin skin (host, "Shaped");
            ASSERT_NE (skin.createMainPanel(), nullptr) << "input " << round;
            EXPECT_EQ (skin.getNumPixelsDecoded(), fitting * header.getPixels()) << "input " << round;
            EXPECT_LE (skin.getNumPixelsDecoded() * expectedUnits, Skin::maxDecodeUnits) << "input " << round;
            EXPECT_EQ (skin.getNumDecodeUnitsCharged(), fitting * header.getDecodeUnits()) << "input " << round;
            EXPECT_EQ (skin.getNumImagesRefused (Skin::ImageCeiling::decoding), numImages - fitting) << "input " << round;
        });

        if (HasFailure())
            break;
    }
}

TEST (HostileSkinPackages, AStoredZerosInnerArchiveIsInflatedAndDigestedOncePerLoad)
{
    // An inner archive of stored zeros at the ceiling, each of its entries named as an image:
    // checked and applied on one Skin (as the editor does), the package is opened once and its
    // inner archive digested once. One byte more is refused before a byte is inflated, and says so.
    plixtest::TestSkinHost host;

    for (juce::uint32 seed = 0; seed < 3; ++seed)
    {
        plixtest::storedZerosPackage (Skin::maxEntryBytes, seed).install (host, "Zeros");
        Skin skin (host, "Zeros");
        ASSERT_TRUE (skin.openVerifiedPackage()) << seed;
        ASSERT_NE (skin.createMainPanel(), nullptr) << seed;
        EXPECT_EQ (skin.getNumPackageOpens(), 1) << seed;
        EXPECT_EQ (skin.getNumBytesDigested(), Skin::maxEntryBytes) << seed;
        EXPECT_LE (skin.getNumBytesInflated(), 2 * Skin::maxEntryBytes) << seed;
        EXPECT_EQ (skin.getNumPixelsDecoded(), 0) << seed;
        EXPECT_EQ (skin.getNumImagesRefused(), 0) << seed;
    }

    plixtest::storedZerosPackage (Skin::maxEntryBytes + 1, 1).install (host, "Zeros");
    Skin skin (host, "Zeros");
    EXPECT_FALSE (skin.openVerifiedPackage());
    EXPECT_EQ (skin.createMainPanel(), nullptr);
    EXPECT_EQ (skin.getNumPackageOpens(), 1);
    EXPECT_EQ (skin.getNumBytesDigested(), 0);
    EXPECT_LE (skin.getNumBytesInflated(), Skin::maxDigestBytes);
    EXPECT_EQ (skin.getProblem(), Skin::Problem::skinTooLarge);
    EXPECT_EQ (skin.describeProblem(), "its 'Zeros.skin' entry is larger than 8 MiB");
}

//==============================================================================
TEST (HostileMidiBuffers, EveryRateAndBlockSizeRendersFiniteAudio)
{
    Plugin plugin;
    auto& manager = plugin->getParameterManager();

    // A factory sound on every layer, each with another insert, and the global effects sent to.
    const auto globals = factoryPresetTexts ("Presets", 4);
    ASSERT_GT (globals.size(), 0);
    auto* collection = plugin->getPresetCollectionByKind ("Presets");
    collection->getRootFolder().createDirectory();
    const auto sound = collection->getRootFolder().getChildFile (juce::String ("Sound") + collection->getExtension());
    sound.replaceWithText (globals[globals.size() - 1]);
    collection->rescan();
    ASSERT_TRUE (plugin->loadPreset (collection, sound));

    const char* const inserts[] = { "Chorus", "Flanger", "String Ensemble", "Phaser", "Vowel Filter", "Distortion", "Decimator", "Tremolo" };
    for (int layer = 0; layer < 8; ++layer)
        manager.setText (layerId (layer, 18), inserts[layer]);

    const double rates[] = { 1.0, 7.0, 100.0, 999.0, 1000.0, 1066.0, 1067.0, 4000.0, 11025.0, 22050.0, 44100.0,
                             48000.0, 96000.0, 192000.0, 200000.0, 384000.0, 768000.0 };
    const int blockSizes[] = { 1, 2, 3, 17, 64, 256, 1000, 8192 };

    Mutator mutator (1150);
    auto& random = mutator.getRandom();
    SlowestInput log ("MIDI buffers");

    for (const double rate : rates)
    {
        for (const int blockSize : blockSizes)
        {
            plugin->prepareToPlay (rate, blockSize);

            // Blocks of the prepared size, and now and then one the host did not announce.
            for (int block = 0; block < 4; ++block)
            {
                const int samples = block == 3 ? 1 + random.nextInt (2 * blockSize) : blockSize;
                juce::AudioBuffer<float> buffer (Morvanta::numOutputChannels, samples);
                buffer.clear();
                juce::MidiBuffer midi;

                for (int e = random.nextInt (24); --e >= 0;)
                {
                    const int position = random.nextInt (samples + 4) - 2;
                    const int channel = 1 + random.nextInt (16);

                    switch (random.nextInt (7))
                    {
                        case 0: case 1: midi.addEvent (juce::MidiMessage::noteOn (channel, random.nextInt (128), (juce::uint8) random.nextInt (128)), position); break;
                        case 2: midi.addEvent (juce::MidiMessage::noteOff (channel, random.nextInt (128)), position); break;
                        case 3: midi.addEvent (juce::MidiMessage::controllerEvent (channel, random.nextInt (128), random.nextInt (128)), position); break;
                        case 4: midi.addEvent (juce::MidiMessage::pitchWheel (channel, random.nextInt (16384)), position); break;
                        case 5: midi.addEvent (juce::MidiMessage::channelPressureChange (channel, random.nextInt (128)), position); break;
                        default:
                        {
                            // Bytes as a host might pass them on: running status, stray data, truncated messages, sysex.
                            juce::uint8 raw[12];
                            const int size = 1 + random.nextInt (12);
                            for (auto& b : raw)
                                b = (juce::uint8) random.nextInt (256);
                            midi.addEvent (raw, size, position);
                            break;
                        }
                    }
                }

                log.time ([&] { plugin->processBlock (buffer, midi); });

                bool finite = true;
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < samples; ++i)
                        finite = finite && std::isfinite (buffer.getSample (ch, i));

                EXPECT_TRUE (finite) << rate << " Hz, block " << blockSize << ", " << samples << " samples";
            }
        }
    }

    EXPECT_TRUE (plugin.stateStillSaves());
}
