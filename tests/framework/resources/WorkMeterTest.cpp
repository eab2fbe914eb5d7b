/*
 * Exercises a budget kept separately for three kinds of work, given in the order entriesCompared,
 * bytesInflated, decodeUnits. A charge asks beforehand and may be refused, while chargeDone
 * records work already finished.
 */
#include "framework/resources/WorkMeter.h"

#include <gtest/gtest.h>

using Work = WorkMeter::Work;

TEST (WorkMeter, AChargePastWhatIsLeftIsRefusedAndSmallerOnesStillFit)
{
    WorkMeter meter ({ 10, 100, 1000 });
    EXPECT_TRUE (meter.charge (Work::decodeUnits, 600));
    // After 600 of 1000 only 400 are left, so 500 is refused and 400 fits.
    EXPECT_FALSE (meter.charge (Work::decodeUnits, 500));   // refused, not charged: the kind is not spent
    EXPECT_FALSE (meter.isSpent (Work::decodeUnits));
    EXPECT_TRUE (meter.charge (Work::decodeUnits, 400));
    EXPECT_EQ (meter.getLeft (Work::decodeUnits), 0);
    EXPECT_EQ (meter.getDone (Work::decodeUnits), 1000);

    // Work found done past the budget (an entry longer than it said) spends the kind.
    meter.chargeDone (Work::bytesInflated, 101);
    EXPECT_TRUE (meter.isSpent (Work::bytesInflated));
    EXPECT_FALSE (meter.charge (Work::bytesInflated, 0));
    EXPECT_EQ (meter.getLeft (Work::entriesCompared), 10);
}

TEST (WorkMeter, APartIsBoundByItsOwnBudgetAndWhatTheWholeHasLeft)
{
    WorkMeter whole ({ 100, 100, 100 });
    {
        WorkMeter part (whole, { 30, 30, 30 });
        EXPECT_TRUE (part.charge (Work::entriesCompared, 30));
        EXPECT_FALSE (part.charge (Work::entriesCompared, 1));
        // The part passes its charges on, and they stay with the whole after the part is gone.
        EXPECT_EQ (whole.getDone (Work::entriesCompared), 30);
    }

    whole.chargeDone (Work::decodeUnits, 90);
    WorkMeter part (whole, { 30, 30, 30 });
    // The smaller of its own 30 and the 10 the whole has left.
    EXPECT_EQ (part.getLeft (Work::decodeUnits), 10);
    EXPECT_FALSE (part.charge (Work::decodeUnits, 11));
    whole.spend (Work::bytesInflated);
    EXPECT_TRUE (part.isSpent (Work::bytesInflated));
    EXPECT_EQ (part.getLeft (Work::bytesInflated), 0);
}
