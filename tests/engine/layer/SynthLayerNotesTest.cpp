/*
 * Drives the layer with key, pedal and mode calls and checks which voices take each note, in which
 * order they are taken or stolen, and when they are given back. Most tests render no audio:
 * allocation happens inside noteOn and noteOff, so the result can be read from the voices at once.
 * A note of -1 marks a voice without a key, and stamps order voices by age. Expected indices
 * depend on the voice count and unison size, which are therefore set before the first note.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/common/AllocationCounter.h"
#include "tests/engine/layer/LayerTestRig.h"

namespace
{
    // Copies the list in the layer's own order, so comparisons also check the order of allocation.
    // The list covers the voices of the latest note, not all that sound.
    std::vector<int> activeVoices (const SynthLayer& layer)
    {
        std::vector<int> v;
        for (int i = 0; i < layer.getActiveVoiceCount(); ++i)
            v.push_back (layer.getActiveVoice (i));
        return v;
    }

    // Keys released under the pedal still count as held here until the pedal goes up.
    std::vector<int> heldKeys (const SynthLayer& layer)
    {
        std::vector<int> v;
        for (int i = 0; i < layer.getHeldKeyCount(); ++i)
            v.push_back (layer.getHeldKey (i));
        return v;
    }
}

TEST (SynthLayerNotes, ConstructionDefaults)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    EXPECT_EQ (layer.getVoiceCount(), 32);
    EXPECT_EQ (layer.getUnisonVoices(), 1);
    EXPECT_FALSE (layer.isMonoMode());
    EXPECT_EQ (layer.getLayerGain(), 1.0f);
    EXPECT_EQ (layer.getInsertEffectType(), 0);
    EXPECT_FALSE (layer.isOutputActive());
    EXPECT_EQ (layer.getCurrentVoice(), 0);
    EXPECT_EQ (layer.getClock (0).getName(), "Layer Clock1");
    EXPECT_EQ (layer.getClock (1).getName(), "Layer Clock2");
    for (int i = 0; i < SynthLayer::numVoices; ++i)
    {
        EXPECT_EQ (layer.getVoicePan (i), 0.5f);
        EXPECT_EQ (layer.getVoice (i).getNote(), -1);
        // A stamp of -1 means the voice has not been played yet, which makes it older than any
        // used voice.
        EXPECT_EQ (layer.getVoice (i).getStamp(), -1);
    }
}

// Eight voices in pairs make four groups, so the fifth key, 67, finds none free and takes 7 and 6
// back from key 60, the oldest.
TEST (SynthLayerNotes, PolyUnisonTakesFreeVoicesFromTheTopThenTheOldest)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    layer.setVoiceCount (8);
    layer.setUnisonVoices (2);
    ASSERT_FALSE (layer.isMonoHandling());

    const std::pair<int, std::vector<int>> rows[] = {
        { 60, { 7, 6 } }, { 62, { 5, 4 } }, { 64, { 3, 2 } }, { 65, { 1, 0 } }, { 67, { 7, 6 } } };
    for (const auto& row : rows)
    {
        layer.noteOn (row.first, 0.8f);
        EXPECT_EQ (activeVoices (layer), row.second) << "key " << row.first;
        for (int v : row.second)
            EXPECT_EQ (layer.getVoice (v).getNote(), row.first);
    }
    // The current voice is the last one taken for the latest note: 6 out of { 7, 6 }.
    EXPECT_EQ (layer.getCurrentVoice(), 6);
    EXPECT_TRUE (layer.isOutputActive());

    // Releasing a key frees its voices, which are then taken first (smallest stamp, later index).
    layer.noteOff (62);
    EXPECT_EQ (layer.getVoice (5).getNote(), -1);
    EXPECT_EQ (layer.getVoice (4).getNote(), -1);
    layer.noteOn (70, 0.5f);
    EXPECT_EQ (activeVoices (layer), (std::vector<int> { 5, 4 }));
}

TEST (SynthLayerNotes, PolyphonyModeOneReusesTheLatestVoice)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    layer.setVoiceCount (4);
    // Without this mode, key 62 below would go to voice 2, whose stamp of -1 is smaller than that
    // of the released voice 3.
    layer.setPolyphonyMode (1);
    layer.noteOn (60, 1.0f);
    EXPECT_EQ (activeVoices (layer), std::vector<int> { 3 });
    layer.noteOff (60);
    layer.noteOn (62, 1.0f);   // the free voice with the largest stamp: the one just released
    EXPECT_EQ (activeVoices (layer), std::vector<int> { 3 });
    layer.noteOn (64, 1.0f);   // voices 0..2 are free with stamp -1: the later index wins
    EXPECT_EQ (activeVoices (layer), std::vector<int> { 2 });
    EXPECT_EQ (layer.getCurrentVoice(), 2);
}

TEST (SynthLayerNotes, AsManyVoicesAsUnisonMembersIsMono)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    layer.setVoiceCount (4);
    // Four voices divided into groups of four leave a single group, so the layer plays mono
    // although setMonoMode is not called. Mono handling lists its voices upwards from 0, where
    // poly allocation starts at the top.
    layer.setUnisonVoices (4);
    EXPECT_TRUE (layer.isMonoHandling());
    layer.noteOn (60, 1.0f);
    EXPECT_EQ (activeVoices (layer), (std::vector<int> { 0, 1, 2, 3 }));
    layer.noteOn (64, 1.0f);
    EXPECT_EQ (activeVoices (layer), (std::vector<int> { 0, 1, 2, 3 }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (layer.getVoice (i).getNote(), 64);
}

TEST (SynthLayerNotes, MonoReturnsToTheHeldKeyLegatoWithTheFirstVelocity)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    layer.setMonoMode (true);
    layer.setRetriggerMode (0);

    layer.noteOn (60, 0.9f);
    EXPECT_FALSE (layer.isLegato());
    // Key 60 is still down, so this note continues the phrase: the pitch moves to 64 while the
    // velocity of 0.3 is dropped.
    layer.noteOn (64, 0.3f);
    EXPECT_TRUE (layer.isLegato());
    EXPECT_EQ (layer.getVoice (0).getNote(), 64);
    EXPECT_FLOAT_EQ (layer.getVoice (0).getVelocity(), 0.9f);

    layer.noteOff (64);
    EXPECT_EQ (layer.getVoice (0).getNote(), 60);
    EXPECT_FLOAT_EQ (layer.getVoice (0).getVelocity(), 0.9f);
    EXPECT_EQ (heldKeys (layer), std::vector<int> { 60 });
    EXPECT_EQ (activeVoices (layer), std::vector<int> { 0 });

    // With the last key up the phrase is over, which is what lets the next note bring its own
    // velocity.
    layer.noteOff (60);
    EXPECT_EQ (layer.getVoice (0).getNote(), -1);
    EXPECT_EQ (layer.getHeldKeyCount(), 0);

    // A new phrase takes the new velocity.
    layer.noteOn (62, 0.4f);
    EXPECT_FALSE (layer.isLegato());
    EXPECT_FLOAT_EQ (layer.getVoice (0).getVelocity(), 0.4f);
}

TEST (SynthLayerNotes, PedalUpReleasesOnlyTheKeysThatAreUp)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    layer.setVoiceCount (8);
    layer.setSustain (true);
    layer.noteOn (60, 1.0f);
    layer.noteOn (62, 1.0f);
    layer.noteOn (64, 1.0f);
    // With the pedal down, a release only marks the key as up; its voice keeps the note.
    layer.noteOff (60);
    layer.noteOff (62);
    EXPECT_EQ (layer.getVoice (7).getNote(), 60);   // still sounding under the pedal
    EXPECT_EQ (heldKeys (layer), (std::vector<int> { 60, 62, 64 }));

    layer.setSustain (false);
    EXPECT_EQ (layer.getVoice (7).getNote(), -1);
    EXPECT_EQ (layer.getVoice (6).getNote(), -1);
    EXPECT_EQ (layer.getVoice (5).getNote(), 64);
    EXPECT_EQ (heldKeys (layer), std::vector<int> { 64 });
}

TEST (SynthLayerNotes, UnderThePedalReleasedVoicesAreStolenFirst)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    // Two voices for three notes force a steal, and plain age order would pick key 60.
    layer.setVoiceCount (2);
    layer.setSustain (true);
    layer.noteOn (60, 1.0f);   // voice 1
    layer.noteOn (62, 1.0f);   // voice 0
    layer.noteOff (62);
    layer.noteOn (64, 1.0f);   // 62's voice is up under the pedal: taken before the older 60
    EXPECT_EQ (activeVoices (layer), std::vector<int> { 0 });
    EXPECT_EQ (layer.getVoice (1).getNote(), 60);
}

TEST (SynthLayerNotes, RepeatedAndOutOfRangeNotesAreIgnored)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    layer.noteOn (60, 1.0f);
    // Voice 31 is the first of the 32 to be taken. An unchanged stamp shows that the second press
    // did not restart it, and a free voice 30 shows that it did not start another.
    const int stamp = layer.getVoice (31).getStamp();
    layer.noteOn (60, 0.2f);
    EXPECT_EQ (layer.getVoice (30).getNote(), -1);
    EXPECT_EQ (layer.getVoice (31).getStamp(), stamp);
    EXPECT_EQ (heldKeys (layer), std::vector<int> { 60 });

    // The arpeggiator can emit keys past 127: they reach no key flag and no voice.
    for (int key : { 128, 136, -1, 1000 })
    {
        layer.noteOn (key, 1.0f);
        layer.noteOff (key);
    }
    EXPECT_EQ (layer.getVoice (30).getNote(), -1);
    EXPECT_EQ (heldKeys (layer), std::vector<int> { 60 });
}

TEST (SynthLayerNotes, UnisonLayoutLeavesVoicesAfterTheLastGroupAlone)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    layer.setUnisonStereoSpread (1.0f);
    layer.setUnisonVoices (2);
    EXPECT_FLOAT_EQ (layer.getVoicePan (30), 0.0f);
    EXPECT_FLOAT_EQ (layer.getVoicePan (31), 1.0f);

    // Groups of three fit ten times into 32 voices and cover 0 to 29. Voices 30 and 31 keep the
    // pans of the pair layout; voice 31 is the telling one, as the new pattern would have put it
    // at 0.5 instead of 1.
    layer.setUnisonVoices (3);
    const float expected[3] = { 0.0f, 0.5f, 1.0f };
    for (int i = 0; i < 30; ++i)
        EXPECT_FLOAT_EQ (layer.getVoicePan (i), expected[i % 3]) << i;
    EXPECT_FLOAT_EQ (layer.getVoicePan (30), 0.0f);
    EXPECT_FLOAT_EQ (layer.getVoicePan (31), 1.0f);

    // Spread scales the distance from the centre: at 0.5 the outer members move from 0 and 1 to
    // 0.25 and 0.75.
    layer.setUnisonStereoSpread (0.5f);
    EXPECT_FLOAT_EQ (layer.getVoicePan (27), 0.25f);
    EXPECT_FLOAT_EQ (layer.getVoicePan (29), 0.75f);

    layer.setUnisonVoices (1);
    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ (layer.getVoicePan (i), 0.5f);
}

TEST (SynthLayerNotes, NoteHandlingAllocatesNothing)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    // Declared after the rig, so that building the layer is not counted.
    plixtest::ScopedAllocationCounter counter;
    layer.setUnisonVoices (3);
    layer.setSustain (true);
    // Three-voice notes under the pedal soon use up the 32 voices, so stealing is covered, and
    // from round 128 on keys are pressed again that were released under the pedal.
    for (int round = 0; round < 200; ++round)
    {
        layer.noteOn (round % 128, 1.0f);
        layer.noteOff (round % 128);
    }
    layer.setSustain (false);
    layer.setMonoMode (true);
    layer.noteOn (60, 1.0f);
    layer.noteOn (61, 1.0f);
    layer.noteOff (61);
    layer.resetNotes();
    EXPECT_EQ (counter.count(), 0u);
}

TEST (SynthLayerNotes, RepeatedPressesUnderThePedalStillReleaseEveryKey)
{
    LayerTestRig rig;
    SynthLayer& layer = *rig.layer;
    layer.setSustain (true);
    // Each release under the pedal makes the next press count again, unlike a repeat while the key
    // is down. Far more presses than there are keys must not use up the bookkeeping: key 72,
    // pressed last, still has to be released with the pedal.
    for (int round = 0; round < 2000; ++round)
    {
        layer.noteOn (60, 1.0f);
        layer.noteOff (60);
    }
    layer.noteOn (72, 1.0f);
    layer.noteOff (72);
    layer.setSustain (false);
    EXPECT_EQ (layer.getHeldKeyCount(), 0);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (layer.getVoice (i).getNote(), -1) << i;
}
