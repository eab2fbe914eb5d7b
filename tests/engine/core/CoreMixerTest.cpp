/*
 * Checks the gains CoreMixer derives from its settings: the level curve, the effective sends and
 * the return matrix. An effective send is the stored send, times the layer's gain in send mode 0,
 * and it reads 0 while its effect is off. The stored send survives such changes, so it need not be
 * set again.
 */
#include <gtest/gtest.h>

#include "engine/core/CoreMixer.h"

TEST (CoreMixer, LevelCurveMeetsItsMarks)
{
    struct Row { float v, gain, tolerance; };
    const Row rows[] = {
        { 0.0f, 0.0f, 0.0f },
        { 0.5f, 0.2219f, 0.0001f },   // -13.1 dB
        { 0.8f, 1.0f, 1.0e-6f },      // 0 dB
        { 1.0f, 4.0f, 1.0e-5f },      // +12 dB
    };
    for (const auto& r : rows)
        EXPECT_NEAR (CoreMixer::levelCurve (r.v), r.gain, r.tolerance) << "v = " << r.v;
}

TEST (CoreMixer, SendModeZeroFollowsTheLevelAndModeOneDoesNot)
{
    CoreMixer mixer;
    // The effects go on first, since an effect that is off would make its sends read 0.
    for (int j = 0; j < CoreMixer::numEffects; ++j)
        mixer.setEffectOn (j, true);
    mixer.setSend (2, 0, 0.5f);
    mixer.setSend (2, 1, 0.25f);

    mixer.setLayerLevel (2, 0.8f);    // gain 1
    EXPECT_NEAR (mixer.getEffectiveSend (2, 0), 0.5f, 1.0e-6f);
    mixer.setLayerLevel (2, 0.5f);
    EXPECT_NEAR (mixer.getEffectiveSend (2, 0), 0.5f * 0.2219f, 1.0e-4f);
    EXPECT_NEAR (mixer.getEffectiveSend (2, 1), 0.25f * 0.2219f, 1.0e-4f);
    EXPECT_NEAR (mixer.getLayerLevel (2), 0.2219f, 1.0e-4f);

    mixer.setSendMode (2, true);
    EXPECT_FLOAT_EQ (mixer.getEffectiveSend (2, 0), 0.5f);
    // Level 1.0 is a gain of 4, so a send that still followed it would read 2.0.
    mixer.setLayerLevel (2, 1.0f);
    EXPECT_FLOAT_EQ (mixer.getEffectiveSend (2, 0), 0.5f);
    EXPECT_FLOAT_EQ (mixer.getEffectiveSend (2, 1), 0.25f);
    EXPECT_EQ (mixer.getEffectiveSend (3, 0), 0.0f);   // other layers untouched
}

TEST (CoreMixer, EffectOffSilencesItsSendsAndOnRestoresThem)
{
    CoreMixer mixer;
    mixer.setEffectOn (1, true);
    for (int l = 0; l < CoreMixer::numLayers; ++l)
    {
        // Level 0.8 is gain 1, so the effective sends below equal the stored ones.
        mixer.setLayerLevel (l, 0.8f);
        mixer.setSend (l, 1, 0.1f * (float) (l + 1));
    }
    mixer.setEffectOn (1, false);
    for (int l = 0; l < CoreMixer::numLayers; ++l)
        EXPECT_EQ (mixer.getEffectiveSend (l, 1), 0.0f);

    // A send set while the effect is off is kept for later.
    mixer.setSend (4, 1, 0.9f);
    EXPECT_EQ (mixer.getEffectiveSend (4, 1), 0.0f);

    mixer.setEffectOn (1, true);
    for (int l = 0; l < CoreMixer::numLayers; ++l)
        EXPECT_NEAR (mixer.getEffectiveSend (l, 1), l == 4 ? 0.9f : 0.1f * (float) (l + 1), 1.0e-6f) << l;
}

TEST (CoreMixer, ReturnPanFoldsBothSidesAtTheEnds)
{
    struct Row { float panValue; float ll, lr, rl, rr; };   // out = (ll L + lr R, rl L + rr R) / G
    // In the last row P = 0.5: the left stays whole, and the right is split half and half between
    // the sides. In each row an input's two shares add up to 1.
    const Row rows[] = {
        { 0.5f, 1.0f, 0.0f, 0.0f, 1.0f },    // P = 1: unchanged
        { 0.0f, 1.0f, 1.0f, 0.0f, 0.0f },    // P = 0: L + R on the left
        { 1.0f, 0.0f, 0.0f, 1.0f, 1.0f },    // P = 2: L + R on the right
        { 0.25f, 1.0f, 0.5f, 0.0f, 0.5f },
    };
    CoreMixer mixer;
    mixer.setReturnLevel (0, 1.0f);
    // The return level is part of the matrix: level 1.0 scales each entry by 4.
    const float g = CoreMixer::levelCurve (1.0f);
    for (const auto& r : rows)
    {
        mixer.setReturnPan (0, r.panValue);
        const auto m = mixer.getReturnMatrix (0);
        EXPECT_NEAR (m.leftFromLeft, r.ll * g, 1.0e-5f) << r.panValue;
        EXPECT_NEAR (m.leftFromRight, r.lr * g, 1.0e-5f) << r.panValue;
        EXPECT_NEAR (m.rightFromLeft, r.rl * g, 1.0e-5f) << r.panValue;
        EXPECT_NEAR (m.rightFromRight, r.rr * g, 1.0e-5f) << r.panValue;
    }
}
