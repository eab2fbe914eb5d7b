/*
 * Checks that grouped arpeggiators share one clock: one member becomes master, and the others take
 * over its start, its step zero, its anchor and its stop. Keys and settings go straight to the
 * arpeggiators, the walk then advances them sample by sample, and the tests read back the recorded
 * events and flags. In each walked sample a master is chosen before the members run and followed
 * after all of them have run, which is why a follower starts one sample late. Joining, leaving and
 * destruction on either side are covered as well.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ArpeggiatorWalk.h"

namespace
{
    // Two arpeggiators in one group, both switched on in mode 1.
    struct GroupFixture : ::testing::Test
    {
        Arpeggiator a, b;
        ArpeggiatorSyncGroup group;
        std::unique_ptr<ArpeggiatorWalk> walk;

        void SetUp() override
        {
            a.setSyncGroup (&group);
            b.setSyncGroup (&group);
            walk = std::make_unique<ArpeggiatorWalk> (std::vector<Arpeggiator*> { &a, &b },
                                                      std::vector<ArpeggiatorSyncGroup*> { &group });
            a.setMode (1);
            b.setMode (1);
            // The mode switch takes effect in this one sample, so the tests begin at sample 1 and
            // its flags stay out of their searches.
            walk->run (1);
            walk->flags.clear();
        }

        long firstNoteOn (int arp) const
        {
            for (const auto& e : walk->events)
                if (e.arp == arp && e.type == 1)
                    return e.sample;
            return -1;
        }
    };
}

TEST_F (GroupFixture, FollowerStartsAtTheMastersFirstGateOnAndPlaysOneSampleLater)
{
    a.noteOn (60, 1.0f);
    b.noteOn (64, 1.0f);
    walk->run (10);

    EXPECT_EQ (group.getMaster(), &a);
    const long masterStart = firstNoteOn (0);
    ASSERT_GE (masterStart, 0);
    EXPECT_EQ (walk->firstSample (0, &ArpeggiatorWalk::Flags::restarted), masterStart);
    EXPECT_EQ (firstNoteOn (1), masterStart + 1);
    EXPECT_EQ (walk->firstSample (1, &ArpeggiatorWalk::Flags::restarted), masterStart + 1);
    EXPECT_DOUBLE_EQ (b.getAnchor(), a.getAnchor());
}

TEST_F (GroupFixture, KeyPressedMidPatternWaitsForStepZero)
{
    a.setPatternLength (4);
    a.noteOn (60, 1.0f);
    walk->run (8000); // into step 1 of the master

    b.noteOn (64, 1.0f);
    // The pattern wraps 4 * 5512.5 = 22050 samples after its start at sample 1, and by now the
    // walk has covered 1 + 8000 + 22052 = 30053 samples.
    walk->run (4 * 5513);

    long wrap = -1;
    for (const auto& f : walk->flags)
        if (f.arp == 0 && f.wrapped)
        {
            wrap = f.sample;
            break;
        }
    // The first wrap on record has to follow the key press, so the master's own start must not be
    // flagged as a wrap.
    ASSERT_GT (wrap, 8000);
    EXPECT_NEAR ((double) wrap, 1 + 4 * 5512.5, 2.0);
    EXPECT_EQ (firstNoteOn (1), wrap + 1);
}

TEST_F (GroupFixture, AllIdleStopsEveryMemberAtTheSameSample)
{
    a.noteOn (60, 1.0f);
    b.noteOn (64, 1.0f);
    walk->run (3 * 5513);
    ASSERT_TRUE (a.isRunning());
    ASSERT_TRUE (b.isRunning());

    // One member idle is not enough.
    a.noteOff (60, 0.0f);
    walk->run (10);
    EXPECT_TRUE (a.isRunning());

    b.noteOff (64, 0.0f);
    // Cleared so that the search below can only find the stop caused by the last key up.
    walk->flags.clear();
    walk->run (3);

    EXPECT_FALSE (a.isRunning());
    EXPECT_FALSE (b.isRunning());
    EXPECT_FALSE (group.hasMaster());
    const long stopA = walk->firstSample (0, &ArpeggiatorWalk::Flags::stopped);
    ASSERT_GE (stopA, 0);
    EXPECT_EQ (walk->firstSample (1, &ArpeggiatorWalk::Flags::stopped), stopA);
}

TEST_F (GroupFixture, LatchedNotesKeepTheGroupRunning)
{
    // Only b latches, so once both keys are up its held note alone has to keep a running too.
    b.setHoldMode (1);
    a.noteOn (60, 1.0f);
    b.noteOn (64, 1.0f);
    walk->run (10);
    a.noteOff (60, 0.0f);
    b.noteOff (64, 0.0f);
    walk->run (10);
    EXPECT_TRUE (a.isRunning());
    EXPECT_TRUE (b.isRunning());

    group.requestResetAll(); // releases the latched notes of every member
    walk->run (3);
    EXPECT_FALSE (a.isRunning());
    EXPECT_FALSE (b.isRunning());
}

TEST (ArpeggiatorSyncGroup, MembershipAndMaster)
{
    Arpeggiator a, b, c;
    ArpeggiatorSyncGroup group;
    for (auto* arp : { &a, &b, &c })
        arp->setSyncGroup (&group);
    a.setSyncGroup (&group); // already a member: once only
    EXPECT_EQ (group.getNumMembers(), 3);

    ArpeggiatorWalk walk ({ &a, &b, &c }, { &group });
    for (auto* arp : { &a, &b, &c })
        arp->setMode (1);
    walk.run (1);
    // c is last in the list but the only member with a key down, so the choice has to pass over a
    // and b.
    c.noteOn (60, 1.0f);
    walk.run (1);
    ASSERT_EQ (group.getMaster(), &c);

    a.setSyncGroup (nullptr); // before the master: the master stays
    EXPECT_EQ (group.getMaster(), &c);
    EXPECT_FALSE (group.isMember (&a));
    EXPECT_EQ (a.getSyncGroup(), nullptr);

    c.setSyncGroup (nullptr); // the master itself: masterless
    EXPECT_FALSE (group.hasMaster());
    EXPECT_EQ (group.getNumMembers(), 1);
}

TEST (ArpeggiatorSyncGroup, LifetimesDetachBothSides)
{
    Arpeggiator a;
    {
        ArpeggiatorSyncGroup group;
        a.setSyncGroup (&group);
        {
            Arpeggiator b;
            b.setSyncGroup (&group);
            EXPECT_EQ (group.getNumMembers(), 2);
        }
        EXPECT_EQ (group.getNumMembers(), 1); // a destroyed member left the list
        EXPECT_TRUE (group.isMember (&a));
    }
    EXPECT_EQ (a.getSyncGroup(), nullptr); // a destroyed group detached its members

    ArpeggiatorSyncGroup first, second;
    a.setSyncGroup (&first);
    // Joining a second group leaves the first one without an explicit setSyncGroup (nullptr).
    a.setSyncGroup (&second);
    EXPECT_FALSE (first.isMember (&a));
    EXPECT_TRUE (second.isMember (&a));
}

TEST (ArpeggiatorSyncGroup, FollowersTakeTheMastersAnchorAfterAHostJump)
{
    Arpeggiator a, b;
    ArpeggiatorSyncGroup group;
    a.setSyncGroup (&group);
    b.setSyncGroup (&group);
    b.setRate (1); // 8 ticks per beat: its own realignment would land elsewhere

    ArpeggiatorWalk walk ({ &a, &b }, { &group });
    for (auto* arp : { &a, &b })
    {
        const juce::ScopedLock sl (arp->getLock());
        arp->setHostPlaying (true);
        arp->setHostPosition (8.0);
        arp->setMode (1);
    }
    walk.run (1);
    a.noteOn (60, 1.0f);
    b.noteOn (64, 1.0f);
    walk.run (3000);
    ASSERT_TRUE (b.isRunning());

    // Both locks are taken in list order and kept through the jump and the alignment, because
    // alignToMaster works across members.
    const juce::ScopedLock la (a.getLock());
    const juce::ScopedLock lb (b.getLock());
    // 2.1 is nearest to 2.0 on a's grid of 0.25 beats but nearest to 2.125 on b's grid of 0.125
    // beats, so the anchors differ until the group aligns them.
    a.setHostPosition (2.1);
    b.setHostPosition (2.1);
    ASSERT_TRUE (a.wasRealigned());
    EXPECT_DOUBLE_EQ (a.getAnchor(), 2.0);
    EXPECT_DOUBLE_EQ (b.getAnchor(), 2.125);

    group.alignToMaster();
    EXPECT_DOUBLE_EQ (b.getAnchor(), 2.0);
}
