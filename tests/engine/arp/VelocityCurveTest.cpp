#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/arp/VelocityCurve.h"

TEST (VelocityCurve, CurvesAtKnownPoints)
{
    VelocityCurve vc;
    EXPECT_EQ (vc.getCurve(), 3);

    const float at64[] = { 0.900610f, 0.783551f, 0.616135f, 0.503937f, 0.391149f, 0.221075f, 0.101002f };
    const char* names[] = { "Convex 3", "Convex 2", "Convex 1", "Linear", "Concave 1", "Concave 2", "Concave 3" };

    for (int c = 0; c < VelocityCurve::numCurves; ++c)
    {
        vc.setCurve (c);
        EXPECT_NEAR (vc.getEntry (c, 64), at64[c], 1e-6) << c;
        EXPECT_EQ (vc.apply (0.0f), 0.0f) << c;
        EXPECT_EQ (vc.apply (1.0f), 1.0f) << c;
        EXPECT_EQ (std::string (VelocityCurve::getCurveName (c)), names[c]);

        for (int i = 0; i < VelocityCurve::numEntries; ++i)
        {
            // Convex above the line, concave below, and the two families mirror each other.
            const float x = i / 127.0f;
            if (c < 3) { EXPECT_GE (vc.getEntry (c, i), x - 1e-6f); }
            if (c > 3) { EXPECT_LE (vc.getEntry (c, i), x + 1e-6f); }
            EXPECT_NEAR (vc.getEntry (c, i), 1.0f - vc.getEntry (6 - c, 127 - i), 1e-6f);
        }
    }
}

TEST (VelocityCurve, SetCurveClamps)
{
    VelocityCurve vc;
    vc.setCurve (9);
    EXPECT_EQ (vc.getCurve(), 6);
    vc.setCurve (-1);
    EXPECT_EQ (vc.getCurve(), 0);
}

TEST (VelocityCurve, IndexIsTruncatedAndClamped)
{
    VelocityCurve vc;   // linear: entry i is i / 127

    // byte * (1/127) in single precision lands one entry low for these bytes.
    for (int byte : { 9, 13, 18, 26, 36, 52, 72, 104 })
        EXPECT_NEAR (vc.apply ((float) byte * (1.0f / 127.0f)), (byte - 1) / 127.0f, 1e-6f) << byte;
    EXPECT_NEAR (vc.apply (64.0f / 127.0f), 64.0f / 127.0f, 1e-6f);

    // Out-of-range velocities read the ends of the table, never past them.
    EXPECT_EQ (vc.apply (1.5f), 1.0f);
    EXPECT_EQ (vc.apply (1.0e30f), 1.0f);
    EXPECT_EQ (vc.apply (-0.5f), 0.0f);
    EXPECT_EQ (vc.apply (std::nanf ("")), 0.0f);
}
