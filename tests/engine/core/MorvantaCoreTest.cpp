#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/common/AllocationCounter.h"
#include "tests/engine/core/ShippedPatch.h"

using MORVANTA::MorvantaCore;

namespace
{
    double energy (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
    {
        double e = 0.0;
        const size_t end = std::min (to, x.size());
        for (size_t i = from; i < end; ++i)
            e += (double) x[i] * x[i];
        return e;
    }

    bool allFinite (const plixtest::CoreOutputs& out)
    {
        for (const auto& c : out.channels)
            for (float s : c)
                if (! std::isfinite (s))
                    return false;
        return true;
    }

    /** A core with the shipped patch, prepared for rate and block size, and reset as after a
        preset load (the effects' lengths jump to their settings instead of gliding there). */
    std::unique_ptr<MorvantaCore> makeShippedCore (double rate = 44100.0, int blockSize = 512)
    {
        auto core = std::make_unique<MorvantaCore>();
        core->prepare (blockSize, rate);
        plixtest::applyShippedDefaults (*core);
        core->resetAll();
        return core;
    }

    /** Renders until every layer's output is inactive; false if that takes over five seconds.
        The shipped patch's chord falls below the voices' cut-off in about 2.2 s at 44.1 kHz,
        a little later or sooner with the voices' random start phases. */
    bool renderUntilSilent (MorvantaCore& core, plixtest::CoreOutputs& out)
    {
        for (int block = 0; block < 430; ++block)
        {
            bool active = false;
            for (int l = 0; l < MorvantaCore::numLayers; ++l)
                active = active || core.getLayer (l).isOutputActive();
            if (! active && block > 0)
                return true;
            out.clear();
            core.renderSingleThreaded (out.pointers, 512);
        }
        return false;
    }

    /** Renders length samples in calls of blockSize into out (cleared first). */
    void render (MorvantaCore& core, plixtest::CoreOutputs& out, int length, int blockSize)
    {
        out.clear();
        for (int offset = 0; offset < length; offset += blockSize)
            core.renderSingleThreaded (out.at (offset), std::min (blockSize, length - offset));
    }
}

//==============================================================================
TEST (MorvantaCore, TempoReachesEveryClockFromTheStart)
{
    MorvantaCore core;
    core.setTempo (120.0);
    for (int l = 0; l < MorvantaCore::numLayers; ++l)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (core.getLayer (l).getClock (c).getBpm(), 120.0) << l;

    core.setTempo (93.5);
    core.setPlayPosition (17.25);
    for (int l = 0; l < MorvantaCore::numLayers; ++l)
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ (core.getLayer (l).getClock (c).getBpm(), 93.5);
            EXPECT_EQ (core.getLayer (l).getClock (c).getPosition(), 17.25);
        }
}

TEST (MorvantaCore, QualityModesFollowTheShippedChoices)
{
    // The quality parameters list "Economy" (0) and "Fine" (1); the voice's economy field
    // selects the 1x ladder when set and the 4x ladder when clear.
    MorvantaCore core;
    EXPECT_EQ (core.getSoundQuality(), 0);
    for (int l = 0; l < MorvantaCore::numLayers; ++l)
        EXPECT_EQ (core.getVoiceSettings (l).economyFilter, 1);

    core.setSoundQuality (1);
    for (int l = 0; l < MorvantaCore::numLayers; ++l)
        EXPECT_EQ (core.getVoiceSettings (l).economyFilter, 0) << "Fine: the 4x ladder";
    core.setSoundQuality (7);   // no such mode: stored, nothing else
    EXPECT_EQ (core.getVoiceSettings (5).economyFilter, 0);
    core.setSoundQuality (0);
    EXPECT_EQ (core.getVoiceSettings (5).economyFilter, 1) << "Economy: the 1x ladder";

    core.handleQualityCommand (10001);
    EXPECT_EQ (core.getVoiceSettings (2).economyFilter, 0);
    core.handleQualityCommand (43);
    EXPECT_EQ (core.getVoiceSettings (2).economyFilter, 0);
    core.handleQualityCommand (10000);
    EXPECT_EQ (core.getVoiceSettings (2).economyFilter, 1);
}

TEST (MorvantaCore, CurrentLayerAndTestToneFlag)
{
    MorvantaCore core;
    auto toneOn = [&] (int l) { return core.getLayer (l).getStrip().isTestToneOn(); };

    core.setGlobalParameter (256, 3.0f / 8.0f);
    EXPECT_EQ (core.getCurrentLayer(), 3);
    core.setGlobalParameter (257, 1.0f);
    EXPECT_TRUE (toneOn (3));

    core.setGlobalParameter (256, 5.0f / 8.0f);
    core.setGlobalParameter (257, 1.0f);
    EXPECT_TRUE (toneOn (5));
    EXPECT_TRUE (toneOn (3)) << "a second flag leaves the first one set";
    core.setGlobalParameter (257, 0.0f);
    EXPECT_FALSE (toneOn (5));
    EXPECT_TRUE (toneOn (3));

    // Off reaches the flagged layer even after the current layer moved on.
    core.setGlobalParameter (256, 3.0f / 8.0f);
    core.setGlobalParameter (257, 1.0f);
    core.setGlobalParameter (256, 0.0f);
    core.setGlobalParameter (257, 0.0f);
    EXPECT_FALSE (toneOn (3));

    // 1.0 rounds to 8, which names no layer: the last layer is taken.
    core.setGlobalParameter (256, 1.0f);
    EXPECT_EQ (core.getCurrentLayer(), 7);
    core.setGlobalParameter (257, 1.0f);
    EXPECT_TRUE (toneOn (7));
}

TEST (MorvantaCore, GlobalAndLayerDispatchReachesMixerAndEffects)
{
    MorvantaCore core;
    core.setGlobalParameter (0, 0.5f);
    EXPECT_FLOAT_EQ (core.getMasterGain(), 0.5f);
    core.setGlobalParameter (0, std::nanf (""));
    EXPECT_EQ (core.getMasterGain(), 0.0f) << "no NaN gets into the mix";

    core.setGlobalParameter (227, 1.0f);
    core.setLayerParameter (2, 178, false, 0.5f);
    core.setLayerParameter (2, 191, false, 0.4f);
    EXPECT_NEAR (core.getMixer().getEffectiveSend (2, 1), 0.4f * 0.2219f, 1.0e-4f);
    core.setLayerParameter (2, 189, false, 1.0f);
    EXPECT_FLOAT_EQ (core.getMixer().getEffectiveSend (2, 1), 0.4f);
    core.setGlobalParameter (227, 0.0f);
    EXPECT_EQ (core.getMixer().getEffectiveSend (2, 1), 0.0f);
    core.setGlobalParameter (227, 1.0f);
    EXPECT_FLOAT_EQ (core.getMixer().getEffectiveSend (2, 1), 0.4f);

    core.setGlobalParameter (208, 0.8f);
    EXPECT_NEAR (core.getMixer().getReturnLevel (2), 1.0f, 1.0e-6f);
    core.setGlobalParameter (200, 0.25f);
    EXPECT_FLOAT_EQ (core.getMixer().getReturnPan (1), 0.5f);

    core.setLayerParameter (4, 14, false, 1.0f);
    EXPECT_EQ (core.getLayer (4).getUnisonVoices(), 16);
    core.setLayerParameter (4, 18, false, 5.0f / 8.0f);
    EXPECT_EQ (core.getLayer (4).getInsertEffectType(), 5);

    // The value-then-flag order of the processor's own notes would not compile:
    // core.setLayerParameter (4, 18, 0.5f, false);
}

TEST (MorvantaCore, DedicatedSetterReachesTheLayerOncePerValue)
{
    // A polyphony mode that reaches the layer releases its notes: that shows each delivery.
    MorvantaCore core;
    core.noteOn (1, 60, 0.8f);
    core.setLayerPolyphonyMode (1, 0);     // the cache starts at 0: not passed on
    EXPECT_EQ (core.getLayer (1).getHeldKeyCount(), 1);
    core.setLayerPolyphonyMode (1, 1);
    EXPECT_EQ (core.getLayer (1).getHeldKeyCount(), 0);
    core.noteOn (1, 62, 0.8f);
    core.setLayerPolyphonyMode (1, 1);
    EXPECT_EQ (core.getLayer (1).getHeldKeyCount(), 1);
    EXPECT_EQ (core.getLayer (0).getHeldKeyCount(), 0);
}

//==============================================================================
TEST (MorvantaCore, FilterModeZeroIsInForceFromTheStart)
{
    // Mode 0 compensates the ladder's resonance loss; a cache that starts at 0 would keep the
    // layer uncompensated until the mode went to 1 and back.
    auto levelWithMode = [] (int firstMode, int secondMode)
    {
        auto core = makeShippedCore();
        core->setLayerFilterMode (0, firstMode);
        core->setLayerFilterMode (0, secondMode);
        core->setLayerParameter (0, 92, false, 0.8f);    // strong resonance
        core->noteOn (0, 48, 1.0f);
        plixtest::CoreOutputs out (8192);
        render (*core, out, 8192, 512);
        return energy (out.channels[0], 2048) + energy (out.channels[1], 2048);
    };

    const double standard = levelWithMode (0, 0);
    const double toggled = levelWithMode (1, 0);
    const double flat = levelWithMode (1, 1);
    ASSERT_GT (standard, 0.0);
    EXPECT_NEAR (toggled / standard, 1.0, 0.1);
    EXPECT_GT (std::abs (10.0 * std::log10 (flat / standard)), 1.5) << "the two modes must sound different";
}

TEST (MorvantaCore, LayersReachOnlyTheirOwnPairs)
{
    auto core = makeShippedCore();
    core->setGlobalParameter (231, 0.0f);
    core->setGlobalParameter (230, 0.02f);    // a 20 ms echo
    core->resetDelay();                       // at once, not gliding from the shipped time
    core->noteOn (2, 57, 0.9f);

    plixtest::CoreOutputs out (4096);
    render (*core, out, 4096, 256);
    for (int pair = 0; pair < MorvantaCore::numOutputPairs; ++pair)
    {
        const double e = energy (out.channels[(size_t) (2 * pair)]) + energy (out.channels[(size_t) (2 * pair + 1)]);
        if (pair == 2 || pair == 8 || pair == 9)
            EXPECT_GT (e, 1.0e-3) << "pair " << pair;
        else if (pair < 8)
            EXPECT_EQ (e, 0.0) << "pair " << pair;   // inactive layers add nothing
        else
            EXPECT_LT (e, 1.0e-20) << "pair " << pair;   // no send: only the anti-denormal offset
    }
}

TEST (MorvantaCore, EffectTailsOutliveTheLayersAndDieAway)
{
    auto core = makeShippedCore();
    core->setGlobalParameter (231, 0.0f);
    core->setGlobalParameter (230, 1.0f);     // a 1 s echo with the shipped feedback (0.315)
    core->resetDelay();
    plixtest::holdChord (*core, 0, 4, 1.0f);
    plixtest::CoreOutputs out (3 * 44100);
    render (*core, out, 22050, 512);

    // The voices ring out; from then on every layer is silent: the effect inputs are
    // cleared and their returns keep sounding.
    core->resetLayerNotes (0);
    ASSERT_TRUE (renderUntilSilent (*core, out));
    render (*core, out, 3 * 44100, 512);
    EXPECT_FALSE (core->getLayer (0).isOutputActive());
    EXPECT_EQ (energy (out.channels[0]) + energy (out.channels[1]), 0.0);

    constexpr size_t window = 44100;   // one echo period
    const double reverbEarly = energy (out.channels[16], 0, window) + energy (out.channels[17], 0, window);
    const double delayEarly = energy (out.channels[18], 0, window) + energy (out.channels[19], 0, window);
    const double delayLate = energy (out.channels[18], 3 * 44100 - window) + energy (out.channels[19], 3 * 44100 - window);
    EXPECT_GT (reverbEarly, 1.0e-6);
    EXPECT_GT (delayEarly, 1.0e-6);
    // Nothing stale is fed back in: two echoes later the energy is down by 0.315^4.
    EXPECT_LT (delayLate, delayEarly * 0.03);
    EXPECT_GT (delayLate, delayEarly * 0.003);
}

TEST (MorvantaCore, EffectPanAtZeroPutsTheReturnLeftOnly)
{
    auto core = makeShippedCore();
    core->setGlobalParameter (231, 0.0f);
    core->setGlobalParameter (230, 0.02f);
    core->setGlobalParameter (200, 0.0f);     // FX2 pan 0
    core->resetDelay();
    plixtest::holdChord (*core, 1, 3);
    plixtest::CoreOutputs out (8192);
    render (*core, out, 8192, 512);

    EXPECT_GT (energy (out.channels[18]), 1.0e-3);
    for (float s : out.channels[19])
        ASSERT_LT (std::abs (s), 1.0e-15f);
    // The reverb keeps its centre pan: both sides sound.
    EXPECT_GT (energy (out.channels[16]), 1.0e-4);
    EXPECT_GT (energy (out.channels[17]), 1.0e-4);
}

TEST (MorvantaCore, BlocksLongerThanPreparedRenderInPieces)
{
    auto core = makeShippedCore (44100.0, 256);
    core->noteOn (0, 60, 1.0f);
    plixtest::CoreOutputs out (3000);
    core->renderSingleThreaded (out.pointers, 3000);
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (energy (out.channels[0], 2744, 3000), 1.0e-3) << "the last piece sounds too";
    EXPECT_GT (energy (out.channels[0], 256, 512), 1.0e-3);
}

//==============================================================================
TEST (MorvantaCore, EightLayersAtEveryRateAndBlockSizeAreFiniteAllocationFreeAndRouted)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int blockSize : { 1, 7, 64, 512, 4096, 8192 })
        {
            auto core = std::make_unique<MorvantaCore>();
            core->prepare (blockSize, rate);
            plixtest::applyFullLoadPatch (*core);
            core->setGlobalParameter (231, 0.0f);
            core->setGlobalParameter (230, 0.01f);
            core->setSoundQuality (1);
            core->resetAll();
            // The same 46 ms at every rate: the delay's return comes in only near its end.
            const int length = std::max (blockSize, (int) (2048 * rate / 44100.0));
            plixtest::CoreOutputs out (length);

            size_t allocations = 0;
            {
                plixtest::ScopedAllocationCounter counter;
                for (int layer = 0; layer < MorvantaCore::numLayers; ++layer)
                    plixtest::holdChord (*core, layer, 4);
                render (*core, out, length, blockSize);
                allocations = counter.count();
            }
            EXPECT_EQ (allocations, 0u) << rate << " Hz, block " << blockSize;
            EXPECT_TRUE (allFinite (out)) << rate << " Hz, block " << blockSize;
            for (int pair = 0; pair < MorvantaCore::numOutputPairs; ++pair)
                EXPECT_GT (energy (out.channels[(size_t) (2 * pair)]) + energy (out.channels[(size_t) (2 * pair + 1)]), 1.0e-6)
                    << rate << " Hz, block " << blockSize << ", pair " << pair;
        }
    }
}

TEST (MorvantaCore, MetersAndSignalFlagsArePublished)
{
    auto core = makeShippedCore();
    core->setLayerParameter (6, 178, false, 1.0f);   // +12 dB
    plixtest::holdChord (*core, 6, 8, 1.0f);
    plixtest::CoreOutputs out (512);
    float levels[16] {};
    uint8_t clips[16] {}, fxClips[6] {}, signal[16] {};
    bool lfoLightChanged = false;
    uint8_t firstLight = 2;
    for (int block = 0; block < 200; ++block)
    {
        out.clear();
        core->renderSingleThreaded (out.pointers, 512);
        core->getLayerSignalFlags (signal);
        if (firstLight == 2)
            firstLight = signal[12];
        lfoLightChanged = lfoLightChanged || signal[12] != firstLight;
    }
    core->getLayerMeterLevels (levels);
    core->getLayerClipFlags (clips);
    core->getFxClipFlags (fxClips);

    EXPECT_GT (levels[6], CoreMeters::displayValue (0.05f));
    EXPECT_NEAR (levels[5], CoreMeters::displayValue (0.0f), 1.0e-6f);
    EXPECT_EQ (clips[5], 0);
    EXPECT_TRUE (lfoLightChanged) << "the free-running LFO 1 of layer 6 blinks";
}
