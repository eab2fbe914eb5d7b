/*
 * Exercises a seeded random generator for repeatability, the range and spread of its draws, and
 * the absence of allocation while drawing. Each generator holds its own stream, so two made from
 * one seed stay in step only while they make the same draws. The source of fresh seeds is reached
 * through static functions instead, so pinning it in one place affects later callers too.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/AllocationCounter.h"
#include "engine/dsp/FastRandom.h"

TEST (FastRandom, SeededSequencesRepeat)
{
    // Seed 0 gets its own generator because a state of zero that is only shifted or multiplied
    // stays zero, and the check in the loop would catch that.
    FastRandom a (42), b (42), c (43), zero (0);
    bool differs = false;
    for (int i = 0; i < 100; ++i)
    {
        const auto x = a.nextUInt64();
        EXPECT_EQ (x, b.nextUInt64());
        differs |= x != c.nextUInt64();
        EXPECT_NE (zero.nextUInt64(), 0u);
    }
    EXPECT_TRUE (differs);

    a.setSeed (7);
    b.setSeed (7);
    EXPECT_EQ (a.nextFloat(), b.nextFloat());
}

TEST (FastRandom, RangesAndDistribution)
{
    FastRandom r (12345);
    constexpr int n = 200000;
    double sum = 0.0, sumBipolar = 0.0;
    int buckets[10] = {};

    plixtest::ScopedAllocationCounter counter;
    for (int i = 0; i < n; ++i)
    {
        const float f = r.nextFloat();
        ASSERT_GE (f, 0.0f);
        ASSERT_LT (f, 1.0f);
        sum += f;
        const float b = r.nextBipolarFloat();
        ASSERT_GE (b, -1.0f);
        ASSERT_LT (b, 1.0f);
        sumBipolar += b;
        const double d = r.nextDouble();
        ASSERT_GE (d, 0.0);
        ASSERT_LT (d, 1.0);
        const int k = r.nextInt (10);
        ASSERT_GE (k, 0);
        ASSERT_LT (k, 10);
        ++buckets[k];
    }
    EXPECT_EQ (counter.count(), 0u);

    // The mean of 200000 uniform draws has a standard error of about 0.289 / sqrt (200000) =
    // 0.00065, so 0.005 leaves more than seven of them; the bipolar range is twice as wide and
    // gets twice the tolerance.
    EXPECT_NEAR (sum / n, 0.5, 0.005);
    EXPECT_NEAR (sumBipolar / n, 0.0, 0.01);
    for (int count : buckets)
        EXPECT_NEAR (count, n / 10, n / 100);
    // An empty or negative range has no valid result, so 0 is the agreed answer.
    EXPECT_EQ (r.nextInt (0), 0);
    EXPECT_EQ (r.nextInt (-3), 0);
    EXPECT_NE (FastRandom::freshSeed(), FastRandom::freshSeed());
}

TEST (FastRandom, RepeatedFreshSeedsStartAgainAtEachCall)
{
    FastRandom::repeatFreshSeeds (11);
    const auto first = FastRandom::freshSeed(), second = FastRandom::freshSeed();
    EXPECT_NE (first, second);

    FastRandom::repeatFreshSeeds (11);
    EXPECT_EQ (FastRandom::freshSeed(), first);
    EXPECT_EQ (FastRandom::freshSeed(), second);

    FastRandom::repeatFreshSeeds (12);
    EXPECT_NE (FastRandom::freshSeed(), first);
}
