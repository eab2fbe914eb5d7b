/*
 * Drives a started processor through its parameters, note entry points and modulation matrices and
 * reads the effect on the parts behind them. A parameter write reaches note filters, arpeggiator
 * groups, output routes or listeners, is mirrored between the view and the current layer, and can
 * raise the modified flag of its preset kind. The fixture gives each of its tests a fresh
 * processor, but flags and values pile up within a test, so several clear the flags with
 * setGlobalPresetModified (false) before the edit they check.
 */
#include <gtest/gtest.h>

#include "processor/Morvanta.h"
#include "tests/processor/LayerParameterIds.h"
#include "engine/core/MorvantaCore.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
    using MORVANTA::Morvanta;

    // A started processor, as the host gets it: every parameter has announced its value.
    class MorvantaDispatch : public ::testing::Test
    {
    protected:
        MorvantaDispatch()
            : plugin (dynamic_cast<Morvanta*> (createPluginFilter())),
              manager (plugin->getParameterManager())
        {
        }

        // EXPECT is used because ASSERT returns without a value and so compiles only in void
        // functions. The id passed in must be one that exists.
        Parameter& parameter (int index)
        {
            auto* found = manager.getParameter (index);
            EXPECT_NE (found, nullptr) << index;
            return *found;
        }

        // Declared before manager because members are initialised in this order and manager is
        // bound through the processor.
        std::unique_ptr<Morvanta> plugin;
        ParameterManager& manager;
    };
}

TEST_F (MorvantaDispatch, StartUpLeavesNothingModified)
{
    EXPECT_FALSE (plugin->isGlobalFlagSet() || plugin->isReverbFlagSet() || plugin->isDelayFlagSet());
    for (int l = 0; l < 8; ++l)
        EXPECT_FALSE (plugin->isTimbreFlagSet (l) || plugin->isArpeFlagSet (l) || plugin->isLayerSettingsFlagSet (l));

    // The first application of the sync mode grouped the arpeggiators by channel.
    EXPECT_EQ (plugin->getArpeggioSyncMode(), 0);
    // All eight layers start on channel 0, so they share group 0.
    EXPECT_EQ (plugin->getSyncGroup (0).getNumMembers(), 8);
}

TEST_F (MorvantaDispatch, TheViewAndTheCurrentLayerMirrorEachOther)
{
    manager.setIntValue (256, 3);   // layer index 2: "layer 3" of the user
    ASSERT_EQ (plugin->getCurrentLayer(), 2);
    plugin->setGlobalPresetModified (false);

    // View 20 (a two-way choice) and view 22 (a float).
    const int before = manager.getIntValue (20);
    manager.setIntValue (20, 1 - before);
    EXPECT_EQ (manager.getIntValue (layerId (2, 20)), 1 - before);
    // before was read through the view of layer index 2, but it serves for layer index 0 as well,
    // since both started with the same value.
    EXPECT_EQ (manager.getIntValue (layerId (0, 20)), before);
    EXPECT_TRUE (plugin->isTimbreFlagSet (2));
    EXPECT_FALSE (plugin->isTimbreFlagSet (0));

    parameter (22).setNormalisedValue (0.25f);
    EXPECT_FLOAT_EQ (manager.getNormalisedValue (layerId (2, 22)), 0.25f);

    manager.setIntValue (layerId (2, 20), before);
    EXPECT_EQ (manager.getIntValue (20), before);
    parameter (layerId (2, 22)).setNormalisedValue (0.75f);
    EXPECT_FLOAT_EQ (manager.getNormalisedValue (22), 0.75f);

    // Another layer's change does not reach the view.
    parameter (layerId (5, 22)).setNormalisedValue (0.1f);
    EXPECT_FLOAT_EQ (manager.getNormalisedValue (22), 0.75f);
}

TEST_F (MorvantaDispatch, SwitchingTheLayerShowsItsValuesInTheView)
{
    // Layer index 0 is current at this point, so these writes stay out of the view until the
    // switch copies them in.
    parameter (layerId (4, 22)).setNormalisedValue (0.3f);
    parameter (layerId (4, 6)).setIntValue (-7);

    plugin->setCurrentLayer (4);
    EXPECT_EQ (plugin->getCurrentLayer(), 4);
    EXPECT_FLOAT_EQ (manager.getNormalisedValue (22), 0.3f);
    EXPECT_EQ (manager.getIntValue (6), -7);
    EXPECT_FALSE (manager.getBoolValue (5));   // layer 5 is off

    // The same layer again, or no layer at all, changes nothing.
    parameter (22).setNormalisedValue (0.6f);
    // Layers are counted from 0 to 7 here, so 8 is the first index past the end; 4 is the layer
    // already shown.
    for (int layer : { 4, 8, 9, -1 })
    {
        plugin->setCurrentLayer (layer);
        EXPECT_EQ (plugin->getCurrentLayer(), 4);
        EXPECT_FLOAT_EQ (manager.getNormalisedValue (22), 0.6f);
    }
}

TEST_F (MorvantaDispatch, KeyRangeStaysOrdered)
{
    const int low = layerId (1, 7), high = layerId (1, 8);
    manager.setIntValue (high, 60);
    manager.setIntValue (low, 40);

    // 72 passes the high key at 60, so the high key is pushed up to 72. Further down, 30 undercuts
    // the low key at 72 and pulls it down to 30.
    manager.setIntValue (low, 72);
    EXPECT_EQ (manager.getIntValue (low), 72);
    EXPECT_EQ (manager.getIntValue (high), 72);
    EXPECT_EQ (plugin->getNoteFilter (1).getHighKey(), 72);

    manager.setIntValue (high, 30);
    EXPECT_EQ (manager.getIntValue (low), 30);
    EXPECT_EQ (manager.getIntValue (high), 30);
    EXPECT_EQ (plugin->getNoteFilter (1).getLowKey(), 30);
}

TEST_F (MorvantaDispatch, NoteFilterAndVelocityCurveFollowTheirParameters)
{
    manager.setIntValue (layerId (3, 4), 9);
    manager.setIntValue (layerId (3, 6), 12);
    manager.setBoolValue (layerId (3, 5), true);
    manager.setIntValue (layerId (3, 127), 6);

    auto& filter = plugin->getNoteFilter (3);
    EXPECT_EQ (filter.getMidiChannel(), 9);
    EXPECT_EQ (filter.getTranspose(), 12);
    EXPECT_TRUE (filter.isEnabled());
    EXPECT_EQ (plugin->getVelocityCurve (3).getCurve(), 6);

    // Sync mode 0 puts the arpeggiator in its channel's group.
    EXPECT_TRUE (plugin->getSyncGroup (9).isMember (&plugin->getArpeggiator (3)));
}

TEST_F (MorvantaDispatch, VoiceCountIsPolyphonyTimesUnisonWithinOneTo32)
{
    // 8 * 8 is 64 and is cut to 32, 4 * 3 stays 12, and a polyphony of zero or less still gives
    // one voice.
    EXPECT_EQ (Morvanta::computeVoiceCount (8, 8), 32);
    EXPECT_EQ (Morvanta::computeVoiceCount (32, 16), 32);
    EXPECT_EQ (Morvanta::computeVoiceCount (4, 3), 12);
    EXPECT_EQ (Morvanta::computeVoiceCount (0, 8), 1);
    EXPECT_EQ (Morvanta::computeVoiceCount (-3, 8), 1);
    // The product is 2 to the power of 60, far past a 32-bit int, so the limit has to hold without
    // multiplying in plain int.
    EXPECT_EQ (Morvanta::computeVoiceCount (1 << 30, 1 << 30), 32);
}

TEST_F (MorvantaDispatch, OutputValuesPickTheirPair)
{
    struct Case { int id, source; };
    for (auto c : { Case { layerId (0, 3), 0 }, Case { layerId (7, 3), 7 }, Case { 249, 8 }, Case { 251, 10 } })
    {
        manager.setIntValue (c.id, 11);
        // The parameter counts pairs from 1 and the route from 0, so 11 becomes 10 and 1 becomes
        // 0.
        EXPECT_EQ (plugin->getOutputRoute (c.source), 10) << c.id;
        manager.setIntValue (c.id, 1);
        EXPECT_EQ (plugin->getOutputRoute (c.source), 0) << c.id;
        manager.setIntValue (c.id, 0);   // below the range: still pair 0
        EXPECT_EQ (plugin->getOutputRoute (c.source), 0) << c.id;
        manager.setIntValue (c.id, 5);
        EXPECT_EQ (plugin->getOutputRoute (c.source), 4) << c.id;
    }
}

TEST_F (MorvantaDispatch, EachChangeMarksItsPresetKind)
{
    struct Case { int id; const char* text; bool (Morvanta::*flag)() const noexcept; };
    const Case cases[] = {
        { 214, "Hall", &Morvanta::isReverbFlagSet },
        { 220, "",     &Morvanta::isReverbFlagSet },
        { 226, "Echo", &Morvanta::isDelayFlagSet },
        { 230, "",     &Morvanta::isDelayFlagSet },
        { 2,   "Mine", &Morvanta::isGlobalFlagSet },
        { 0,   "",     &Morvanta::isGlobalFlagSet },
        { 200, "",     &Morvanta::isGlobalFlagSet },
    };

    for (const auto& c : cases)
    {
        // The rows for 2, 0 and 200 ask the same flag; without this reset the first of them would
        // let the next two pass.
        plugin->setGlobalPresetModified (false);
        auto& p = parameter (c.id);
        // The numeric branch jumps to the other side of 0.5, for example from 0.9 to 0.1 or from
        // 0.2 to 0.9, so the value moves wherever it stood.
        if (juce::String (c.text).isNotEmpty())
            p.setText (c.text);
        else
            p.setNormalisedValue (p.getNormalisedValue() > 0.5f ? 0.1f : 0.9f);

        // std::unique_ptr has no ->* operator, so it is dereferenced first. The outer parentheses
        // are needed because a call binds tighter than .* does.
        EXPECT_TRUE (((*plugin).*(c.flag))()) << c.id;
    }

    // Layer values: the arpeggio, the timbre or the layer settings of that layer.
    plugin->setGlobalPresetModified (false);
    // Offset 133 counts as arpeggio, 9 as timbre and 6 as layer settings; none of the three edits
    // may raise the global flag.
    manager.setIntValue (layerId (6, 133), 3);
    EXPECT_TRUE (plugin->isArpeFlagSet (6));
    EXPECT_FALSE (plugin->isTimbreFlagSet (6));
    manager.setText (layerId (6, 9), "Bright");
    EXPECT_TRUE (plugin->isTimbreFlagSet (6));
    EXPECT_FALSE (plugin->isLayerSettingsFlagSet (6));
    manager.setIntValue (layerId (6, 6), 5);
    EXPECT_TRUE (plugin->isLayerSettingsFlagSet (6));
    EXPECT_FALSE (plugin->isGlobalFlagSet());

    // A padlocked timbre keeps its flag through a reset of the global one; the
    // arpeggio has its own padlock.
    plugin->getTimbrePadlock (6).toggle();
    plugin->setGlobalPresetModified (false);
    EXPECT_TRUE (plugin->isTimbreFlagSet (6));
    // The timbre padlock keeps the layer settings flag as well, not only that of the timbre.
    EXPECT_TRUE (plugin->isLayerSettingsFlagSet (6));
    EXPECT_FALSE (plugin->isArpeFlagSet (6));
}

TEST_F (MorvantaDispatch, OfflineQualityAndUnusedIdsAreInert)
{
    plugin->setGlobalPresetModified (false);
    const int quality = manager.getIntValue (253);

    for (int id : { 254, 260, 262, 270, 284 })
    {
        auto& p = parameter (id);
        // Jumping to the far end makes each write a real change, so the quiet afterwards is not
        // due to a value that stayed the same.
        p.setNormalisedValue (p.getNormalisedValue() > 0.5f ? 0.0f : 1.0f);
    }

    EXPECT_EQ (manager.getIntValue (253), quality);
    EXPECT_FALSE (plugin->isGlobalFlagSet() || plugin->isReverbFlagSet() || plugin->isDelayFlagSet());
    EXPECT_EQ (plugin->getCurrentLayer(), 0);
    EXPECT_EQ (plugin->getKeyRangeLearnMode(), 0);
}

TEST_F (MorvantaDispatch, ArpeggioSyncModesGroupTheArpeggiators)
{
    manager.setIntValue (layerId (2, 4), 5);

    manager.setIntValue (1, 1);
    EXPECT_EQ (plugin->getSyncGroup (Morvanta::commonSyncGroup).getNumMembers(), 8);
    EXPECT_TRUE (plugin->isGlobalFlagSet());

    manager.setIntValue (1, 2);
    for (int l = 0; l < 8; ++l)
        EXPECT_EQ (plugin->getArpeggiator (l).getSyncGroup(), nullptr);

    // Back in mode 0 the groups are rebuilt from the channels as they stand: layer index 2 goes to
    // group 5 and the other seven to group 0.
    manager.setIntValue (1, 0);
    EXPECT_EQ (plugin->getArpeggiator (2).getSyncGroup(), &plugin->getSyncGroup (5));
    EXPECT_EQ (plugin->getSyncGroup (0).getNumMembers(), 7);

    // Out-of-range channels never index outside the groups.
    manager.setIntValue (layerId (2, 4), 99);
    EXPECT_EQ (plugin->getArpeggiator (2).getSyncGroup(), &plugin->getSyncGroup (16));
}

TEST_F (MorvantaDispatch, KeyRangeLearningSetsOrRestoresTheRange)
{
    const int low = layerId (0, 7), high = layerId (0, 8);
    manager.setIntValue (high, 100);
    manager.setIntValue (low, 20);

    // The mode acts as the number of keys still awaited: 2 falls to 1 after the first note and to
    // 0 after the second.
    manager.setIntValue (261, 2);
    plugin->learnKeyRangeFromNote (64);
    EXPECT_EQ (manager.getIntValue (261), 1);
    plugin->learnKeyRangeFromNote (48);
    EXPECT_EQ (manager.getIntValue (261), 0);
    // The keys came as 64 and then 48, yet the lower one becomes the low end, so the order of
    // playing does not matter.
    EXPECT_EQ (manager.getIntValue (low), 48);
    EXPECT_EQ (manager.getIntValue (high), 64);

    // Cancelled before the second key: the old range comes back.
    manager.setIntValue (261, 2);
    plugin->learnKeyRangeFromNote (90);
    // The first key is written at once, so cancelling has to bring back the 48 and 64 that were
    // held before learning began.
    EXPECT_EQ (manager.getIntValue (low), 90);
    manager.setIntValue (261, 0);
    EXPECT_EQ (manager.getIntValue (low), 48);
    EXPECT_EQ (manager.getIntValue (high), 64);

    // A layer switch ends learning.
    manager.setIntValue (261, 2);
    plugin->setCurrentLayer (1);
    EXPECT_EQ (manager.getIntValue (261), 0);
    EXPECT_EQ (plugin->getKeyRangeLearnMode(), 0);
}

TEST_F (MorvantaDispatch, WheelParametersReachTheMatrixAndTheListeners)
{
    struct Counter : Morvanta::Listener
    {
        void pitchWheelMoved() override { ++pitch; }
        void modWheelMoved() override   { ++mod; }
        int pitch = 0, mod = 0;
    } counter;

    // counter is local to the test and the fixture's processor outlives it, so it has to be
    // removed before the test ends. The last check also shows that removal stops the calls.
    plugin->addListener (&counter);
    parameter (258).setNormalisedValue (1.0f);
    parameter (259).setNormalisedValue (0.5f);
    EXPECT_EQ (counter.pitch, 1);
    EXPECT_EQ (counter.mod, 1);

    // Layer 1 listens on any channel; the bend arrives as -1..1.
    EXPECT_FLOAT_EQ (plugin->getModulationSourceValue (0, ParameterModulationMatrix::pitchBendSource), 1.0f);
    EXPECT_FLOAT_EQ (plugin->getModulationSourceValue (0, ParameterModulationMatrix::modulationSource), 0.5f);
    // 0.5 is the centre of the pitch wheel and arrives as 0, while 1.0 arrived as 1; the
    // modulation wheel's 0.5 passed through unchanged.
    parameter (258).setNormalisedValue (0.5f);
    EXPECT_FLOAT_EQ (plugin->getModulationSourceValue (0, ParameterModulationMatrix::pitchBendSource), 0.0f);

    plugin->removeListener (&counter);
    parameter (259).setNormalisedValue (0.0f);
    EXPECT_EQ (counter.mod, 1);
}

TEST_F (MorvantaDispatch, MatrixEditsMarkTheLayersTimbre)
{
    auto& matrix = plugin->getModulationMatrix (3);
    plugin->setGlobalPresetModified (false);

    matrix.insertAssignment ({ ParameterModulationMatrix::velocitySource, 86, 0.5f });
    EXPECT_TRUE (plugin->isTimbreFlagSet (3));

    plugin->setGlobalPresetModified (false);
    matrix.setAssignment (0, { ParameterModulationMatrix::modulationSource, 86, 0.5f });
    EXPECT_TRUE (plugin->isTimbreFlagSet (3));

    plugin->setGlobalPresetModified (false);
    matrix.removeAssignment (0);
    EXPECT_TRUE (plugin->isTimbreFlagSet (3));
    EXPECT_FALSE (plugin->isTimbreFlagSet (2));

    // Reordering rows changes what the timbre stores; a move that moves nothing marks nothing.
    matrix.insertAssignment ({ ParameterModulationMatrix::velocitySource, 86, 0.5f });
    matrix.insertAssignment ({ ParameterModulationMatrix::modulationSource, 87, 0.25f });
    plugin->setGlobalPresetModified (false);
    matrix.moveAssignment (0, 0);
    matrix.moveAssignment (5, 0);
    EXPECT_FALSE (plugin->isTimbreFlagSet (3));
    matrix.moveAssignment (1, 0);
    EXPECT_TRUE (plugin->isTimbreFlagSet (3));
    EXPECT_EQ (matrix.getAssignment (0).parameter, 87);
}

TEST (MorvantaModulation, AChangedAssignmentResetsTheTargetsThatLostTheirPerNoteSource)
{
    using A = ParameterModulationMatrix::Assignment;
    constexpr int velocity = ParameterModulationMatrix::velocitySource;
    constexpr int pitch = ParameterModulationMatrix::pitchSource;
    constexpr int wheel = ParameterModulationMatrix::modulationSource;

    // One change of an assignment from before to after; expected lists the targets that lost their
    // last per-note source and so need a reset.
    struct Case
    {
        const char* what;
        A before, after;
        bool keepAnotherVelocityOn86;
        std::vector<int> expected;
    };

    // Velocity and pitch count as per-note sources, the modulation wheel as a global one. In the
    // first row 86 loses velocity and gets the wheel, so it is listed; in the fourth, pitch takes
    // over from velocity on 86, so nothing is.
    const Case cases[] = {
        { "per-note source replaced by a global one", { velocity, 86, 0.5f }, { wheel, 86, 0.5f }, false, { 86 } },
        { "per-note target moved to another target",  { velocity, 86, 0.5f }, { velocity, 87, 0.5f }, false, { 86 } },
        { "pitch moved to a global source elsewhere", { pitch, 86, 0.5f },    { wheel, 90, 0.2f }, false, { 86 } },
        { "per-note source swapped for another",      { velocity, 86, 0.5f }, { pitch, 86, 0.5f }, false, {} },
        { "another velocity assignment keeps 86",     { velocity, 86, 0.5f }, { wheel, 86, 0.5f }, true, {} },
        { "only the amount changed",                  { velocity, 86, 0.5f }, { velocity, 86, 0.9f }, false, {} },
        { "global sources only",                      { wheel, 86, 0.5f },    { wheel, 87, 0.5f }, false, {} },
    };

    for (const auto& c : cases)
    {
        ParameterModulationMatrix matrix;
        // The matrix holds the state after the change, because what matters is whether something
        // in it still drives the old target per note; the old assignment is passed only as an
        // argument.
        matrix.insertAssignment (c.after, -1, false);
        if (c.keepAnotherVelocityOn86)
            matrix.insertAssignment ({ velocity, 86, 0.3f }, -1, false);

        int targets[2] = { -1, -1 };
        const int n = MORVANTA::Morvanta::findStalePerNoteTargets (matrix, c.after, c.before, targets);
        EXPECT_EQ (std::vector<int> (targets, targets + n), c.expected) << c.what;
    }
}

TEST_F (MorvantaDispatch, ADroppedNoteLeavesTheSoundingVoicesAndSourcesAlone)
{
    // Both note-driven sources get a target, so that a note that slipped through would show in the
    // modulation of the voices.
    auto& matrix = plugin->getModulationMatrix (0);
    matrix.insertAssignment ({ ParameterModulationMatrix::velocitySource, 86, 0.5f });
    matrix.insertAssignment ({ ParameterModulationMatrix::pitchSource, 260, 0.5f });
    plugin->layerNoteOn (0, 60, 0.5f);

    const SynthLayer& layer = plugin->getCore()->getLayer (0);
    std::vector<VoiceModulation> before;
    // These are copies, since layer refers to the live engine and would show a later change on
    // both sides of the comparison.
    for (int i = 0; i < SynthLayer::numVoices; ++i)
        before.push_back (layer.getVoice (i).modulation);
    const float velocity = plugin->getModulationSourceValue (0, ParameterModulationMatrix::velocitySource);
    const float pitch = plugin->getModulationSourceValue (0, ParameterModulationMatrix::pitchSource);

    // An arpeggiated octave past 127, and the same key again while it is down.
    for (int note : { 130, 60 })
    {
        // Full velocity differs from the 0.5 of the sounding note, so a velocity source
        // overwritten by the dropped note could not go unnoticed.
        plugin->layerNoteOn (0, note, 1.0f);
        for (int i = 0; i < SynthLayer::numVoices; ++i)
            EXPECT_EQ (std::memcmp (&before[(size_t) i], &layer.getVoice (i).modulation, sizeof (VoiceModulation)), 0)
                << "note " << note << ", voice " << i;
        EXPECT_EQ (plugin->getModulationSourceValue (0, ParameterModulationMatrix::velocitySource), velocity);
        EXPECT_EQ (plugin->getModulationSourceValue (0, ParameterModulationMatrix::pitchSource), pitch);
    }
}
