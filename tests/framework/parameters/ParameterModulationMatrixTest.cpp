/*
 * Tests a matrix of records that each join a source, a parameter index and an amount. Global
 * source values are stored in the matrix and enter through getModulatedValue; velocity and pitch
 * belong to a note, so the caller passes velocity and note number with the query. Record edits
 * reach listeners at once, while the two broadcasters report later from the message loop. Results
 * and derived lists don't depend on the order of the records.
 */
#include "framework/parameters/ParameterModulationMatrix.h"

#include "common/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    using Matrix = ParameterModulationMatrix;
    using Assignment = Matrix::Assignment;

    // Keeps notifications as text, so one comparison checks their kind, content and order. Pitch
    // scale changes are counted apart, because clearing the matrix sends 128 of them.
    struct MatrixChangeLog : Matrix::Listener
    {
        void assignmentAdded (Matrix*, const Assignment& a) override { log.add ("added " + describe (a)); }
        void assignmentRemoved (Matrix*, const Assignment& a) override { log.add ("removed " + describe (a)); }
        void assignmentChanged (Matrix*, const Assignment& a, const Assignment& b) override { log.add ("changed " + describe (a) + " > " + describe (b)); }
        void assignmentMoved (Matrix*, int from, int to) override { log.add ("moved " + juce::String (from) + " > " + juce::String (to)); }
        void pitchScaleChanged (Matrix*, int) override { ++pitchScaleCalls; }

        static juce::String describe (const Assignment& a)
        {
            return juce::String (a.source) + "/" + juce::String (a.parameter) + "/" + juce::String (a.amount);
        }

        juce::StringArray log;
        int pitchScaleCalls = 0;
    };
}

TEST (ParameterModulationMatrix, SourceNames)
{
    const char* names[] = { "Modulation", "Expression", "Pitch Bend", "Velocity", "Pitch",
                            "Channel Pressure", "Sustain", "Arpe Gate", "Arpe Tie" };

    for (int i = 0; i < Matrix::numSources; ++i)
    {
        EXPECT_EQ (Matrix::getSourceName (i), juce::String (names[i]));
        EXPECT_EQ (Matrix::getSourceIndex (names[i]), i);
        EXPECT_EQ (Matrix::isPerNoteSource (i), i == 3 || i == 4);
    }

    EXPECT_EQ (Matrix::getSourceName (9), juce::String());
    EXPECT_EQ (Matrix::getSourceName (-1), juce::String());
    EXPECT_EQ (Matrix::getSourceIndex ("modulation"), -1);
}

TEST (ParameterModulationMatrix, ModulatedValue)
{
    Matrix matrix;
    EXPECT_FLOAT_EQ (matrix.getModulatedValue (1005, 1.3f), 1.3f);  // no assignment: base untouched

    // An amount of 0 adds nothing, yet the result is now limited to 0..1: having a record decides
    // that, not the amount.
    matrix.insertAssignment ({ Matrix::modulationSource, 1005, 0.0f });
    EXPECT_FLOAT_EQ (matrix.getModulatedValue (1005, 1.3f), 1.0f);  // assigned: limited

    struct Case { float source, amount, base, expected; };
    // The result is base + amount * source, limited to 0..1: 0.2 - 0.5 gives 0, 0.8 + 0.5 gives 1,
    // 0.2 + 0.25 gives 0.45 and 0.5 - 0.1 gives 0.4.
    const Case cases[] = { { 0.5f, -1.0f, 0.2f, 0.0f }, { 0.5f, 1.0f, 0.8f, 1.0f }, { 0.5f, 0.5f, 0.2f, 0.45f }, { 0.25f, -0.4f, 0.5f, 0.4f } };

    for (const auto& c : cases)
    {
        matrix.setAssignment (0, { Matrix::modulationSource, 1005, c.amount });
        matrix.setSourceValue (Matrix::modulationSource, c.source);
        EXPECT_NEAR (matrix.getModulatedValue (1005, c.base), c.expected, 1.0e-6f);
    }

    // Per-note sources and other sources do not enter the layer value.
    matrix.insertAssignment ({ Matrix::velocitySource, 1006, 1.0f });
    matrix.setSourceValue (Matrix::velocitySource, 1.0f);
    EXPECT_FLOAT_EQ (matrix.getModulatedValue (1006, 0.3f), 0.3f);

    // Two global sources add up.
    matrix.setAssignment (0, { Matrix::modulationSource, 1005, 0.5f });
    matrix.insertAssignment ({ Matrix::expressionSource, 1005, -0.25f });
    matrix.setSourceValue (Matrix::modulationSource, 1.0f);
    matrix.setSourceValue (Matrix::expressionSource, 0.8f);
    // 0.1 + 0.5 * 1.0 - 0.25 * 0.8 = 0.4.
    EXPECT_NEAR (matrix.getModulatedValue (1005, 0.1f), 0.4f, 1.0e-6f);

    // Values are stored unclamped; sources out of range are ignored.
    matrix.setSourceValue (Matrix::pitchBendSource, -1.0f);
    EXPECT_FLOAT_EQ (matrix.getSourceValue (Matrix::pitchBendSource), -1.0f);
    matrix.setSourceValue (9, 1.0f);
    EXPECT_FLOAT_EQ (matrix.getSourceValue (9), 0.0f);
}

TEST (ParameterModulationMatrix, PerNoteScalingAndOffset)
{
    Matrix matrix;
    // Without a record the scaling is 0, not a neutral 1, so a caller that multiplies by it has to
    // ask hasPerNoteModulation first.
    EXPECT_FLOAT_EQ (matrix.getPerNoteScaling (1010, 60, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ (matrix.getPerNoteModulation (1010, 60, 1.0f), 0.0f);

    struct Case { float amount, velocity, scaling, offset; };
    // The offset is amount * velocity. The velocity scaling is 1 - amount + amount * velocity for
    // a positive amount and 1 + amount * velocity for a negative one, so it peaks at 1: an amount
    // of 0.5 rises from 0.5 to 1 with velocity, and -0.5 falls from 1 to 0.5.
    const Case cases[] = {
        { 0.5f, 0.0f, 0.5f, 0.0f }, { 0.5f, 1.0f, 1.0f, 0.5f },
        { -0.5f, 0.0f, 1.0f, 0.0f }, { -0.5f, 1.0f, 0.5f, -0.5f },
        { 1.0f, 0.25f, 0.25f, 0.25f },
    };

    matrix.insertAssignment ({ Matrix::velocitySource, 1010, 0.0f });

    for (const auto& c : cases)
    {
        matrix.setAssignment (0, { Matrix::velocitySource, 1010, c.amount });
        EXPECT_NEAR (matrix.getPerNoteScaling (1010, 60, c.velocity), c.scaling, 1.0e-6f) << c.amount << " " << c.velocity;
        EXPECT_NEAR (matrix.getPerNoteModulation (1010, 60, c.velocity), c.offset, 1.0e-6f) << c.amount << " " << c.velocity;
    }

    // Pitch reads the pitch scale; notes off the table give 0, not a stray read.
    matrix.setAssignment (0, { Matrix::pitchSource, 1010, 0.5f });
    // Velocity is passed as 0, so the result comes from the pitch scale, which is 1 at note 127:
    // 0.5 * 1 = 0.5.
    EXPECT_NEAR (matrix.getPerNoteModulation (1010, 127, 0.0f), 0.5f, 1.0e-6f);
    EXPECT_NEAR (matrix.getPerNoteScaling (1010, 0, 0.0f), 0.0f, 1.0e-6f);

    for (const int note : { -1, 128, 100000, -100000 })
    {
        EXPECT_FLOAT_EQ (matrix.getPerNoteModulation (1010, note, 1.0f), 0.0f) << note;
        EXPECT_FLOAT_EQ (matrix.getPerNoteScaling (1010, note, 1.0f), 0.0f) << note;
    }

    // Two records limit to -1..1.
    matrix.insertAssignment ({ Matrix::velocitySource, 1010, 1.0f });
    // Pitch gives 0.5 * 1 and velocity 1 * 1; the sum of 1.5 is limited to 1.
    EXPECT_FLOAT_EQ (matrix.getPerNoteModulation (1010, 127, 1.0f), 1.0f);
    EXPECT_TRUE (matrix.hasPerNoteModulation (1010));
    EXPECT_FALSE (matrix.hasPerNoteModulation (1011));
}

TEST (ParameterModulationMatrix, DerivedListsAndIgnoredRecords)
{
    Matrix matrix;
    matrix.insertAssignment ({ Matrix::modulationSource, 1005, 0.5f });
    matrix.insertAssignment ({ Matrix::modulationSource, 1007, 0.5f });
    matrix.insertAssignment ({ Matrix::modulationSource, 1005, 0.1f });
    matrix.insertAssignment ({ Matrix::velocitySource, 1020, 0.5f });
    matrix.insertAssignment ({ Matrix::pitchSource, 1020, 0.5f });
    matrix.insertAssignment ({ Matrix::pitchSource, 1021, 0.5f });
    matrix.insertAssignment ({ -1, 1030, 1.0f });                 // unknown source
    matrix.insertAssignment ({ Matrix::modulationSource, -1, 1.0f });  // no parameter

    // All eight records are stored, the two unusable ones included. The derived lists leave those
    // out and name a parameter once, though 1005 has two modulation records and 1020 is driven by
    // both velocity and pitch.
    EXPECT_EQ (matrix.getNumAssignments(), 8);
    EXPECT_EQ (matrix.getNumAssignmentsOfSource (Matrix::modulationSource), 2);
    EXPECT_EQ (matrix.getAssignmentOfSource (Matrix::modulationSource, 0), 1005);
    EXPECT_EQ (matrix.getAssignmentOfSource (Matrix::modulationSource, 1), 1007);
    EXPECT_EQ (matrix.getAssignmentOfSource (Matrix::modulationSource, 2), -1);
    EXPECT_EQ (matrix.getNumAssignmentsOfSource (-1), 0);
    EXPECT_EQ (matrix.getNumAssignmentsOfSource (42), 0);
    EXPECT_EQ (matrix.getNumPerNoteParameters(), 2);
    EXPECT_EQ (matrix.getPerNoteParameter (0), 1020);
    EXPECT_EQ (matrix.getPerNoteParameter (1), 1021);
    EXPECT_EQ (matrix.getPerNoteParameter (2), -1);
    EXPECT_FLOAT_EQ (matrix.getModulatedValue (1030, 0.3f), 0.3f);

    // Moving changes no result and no derived list.
    matrix.setSourceValue (Matrix::modulationSource, 1.0f);
    const float before = matrix.getModulatedValue (1005, 0.2f);
    // The record from 0 ends up at 5 and those between move down one, so record 0 is now for 1007.
    // The source's list still starts with 1005, so it doesn't follow record order.
    matrix.moveAssignment (0, 5);
    EXPECT_FLOAT_EQ (matrix.getModulatedValue (1005, 0.2f), before);
    EXPECT_EQ (matrix.getAssignmentOfSource (Matrix::modulationSource, 0), 1005);
    EXPECT_EQ (matrix.getAssignment (5).parameter, 1005);

    // An amount edit reaches the results without a source or parameter change.
    matrix.setAssignment (5, { Matrix::modulationSource, 1005, -0.1f });
    // 0.2 + 0.1 from the untouched record - 0.1 from this one gives 0.2; before the edit the
    // result was 0.8.
    EXPECT_NEAR (matrix.getModulatedValue (1005, 0.2f), 0.2f, 1.0e-6f);

    const Assignment outOfRange = matrix.getAssignment (99);
    EXPECT_EQ (outOfRange, (Assignment { -1, -1, 0.0f }));
}

TEST (ParameterModulationMatrix, ListenersAndClear)
{
    Matrix matrix;
    MatrixChangeLog listener;
    // Added twice and then with a null, yet the log below has one entry for a change: duplicates
    // and null are dropped.
    matrix.addListener (&listener);
    matrix.addListener (&listener);
    matrix.addListener (nullptr);

    matrix.insertAssignment ({ 0, 1005, 0.5f });
    // Goes in at index 0 and pushes the first record to 1, which is why the next two calls address
    // 1.
    matrix.insertAssignment ({ 1, 1006, 0.5f }, 0, false);  // quiet insert
    matrix.setAssignment (1, { 0, 1005, 0.5f });         // identical: nobody told
    matrix.setAssignment (1, { 0, 1005, 0.25f });
    matrix.moveAssignment (0, 1);
    matrix.moveAssignment (1, 1);                        // in place: nobody told
    matrix.moveAssignment (4, 0);                        // out of range: nothing
    matrix.removeAssignment (0);
    matrix.removeAssignment (7);                         // out of range: nothing

    EXPECT_EQ (listener.log.joinIntoString ("; "),
               juce::String ("added 0/1005/0.5; changed 0/1005/0.5 > 0/1005/0.25; moved 0 > 1; removed 0/1005/0.25"));

    // The flag asks for a notification. One of these three calls counts: the second is quiet, and
    // note 128 is outside the table, so its flag has no effect.
    matrix.setPitchScale (64, true, 2.0f);
    EXPECT_FLOAT_EQ (matrix.getPitchScale (64), 1.0f);
    matrix.setPitchScale (65, false, -0.5f);
    EXPECT_FLOAT_EQ (matrix.getPitchScale (65), 0.0f);
    matrix.setPitchScale (128, true, 0.5f);
    EXPECT_EQ (listener.pitchScaleCalls, 1);

    listener.log.clear();
    matrix.clear();
    EXPECT_EQ (matrix.getNumAssignments(), 0);
    EXPECT_TRUE (listener.log.isEmpty());  // clearing tells no removal
    // Clearing puts the scale back to note / 127 and reports the 128 notes one by one, on top of
    // the one call from before.
    EXPECT_EQ (listener.pitchScaleCalls, 1 + 128);
    EXPECT_EQ (matrix.getPitchScale (127), 1.0f);
    EXPECT_EQ (matrix.getPitchScale (0), 0.0f);
    EXPECT_FLOAT_EQ (matrix.getPitchScale (64), 64.0f / 127.0f);
    EXPECT_EQ (matrix.getPitchScale (128), 0.0f);

    float table[128] = {};
    matrix.copyPitchScale (table);
    EXPECT_EQ (table[127], 1.0f);
}

TEST (ParameterModulationMatrix, BroadcastersDeliverLaterOnTheMessageThread)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    };

    Matrix matrix;
    Counter sources, assignments;
    matrix.getSourceValueBroadcaster().addChangeListener (&sources);
    matrix.getAssignmentsBroadcaster().addChangeListener (&assignments);

    // Starts at 1 so that the check for 0 fails if the thread never stores its count.
    std::size_t allocations = 1;

    std::thread audio ([&] {
        plixtest::ScopedAllocationCounter counter;

        for (int i = 0; i < 1000; ++i)
        {
            matrix.setSourceValue (i % Matrix::numSources, (float) i / 1000.0f);
            (void) matrix.getModulatedValue (1005, 0.5f);
            (void) matrix.getPerNoteScaling (1005, i % 128, 0.5f);
        }

        allocations = counter.count();
    });
    // The join makes the plain variable ready to read. No messages have been dispatched since the
    // listeners were added, so a callback counted now would have come straight from the other
    // thread.
    audio.join();
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (sources.calls, 0);

    auto* mm = juce::MessageManager::getInstance();

    // Waits up to 500 * 10 ms but stops at the first call, so the test needn't know when the
    // update will be delivered.
    for (int i = 0; i < 500 && sources.calls == 0; ++i)
        mm->runDispatchLoopUntil (10);

    // Three more intervals, so that a second call would show: the 1000 changes are merged into
    // one.
    mm->runDispatchLoopUntil (3 * LockFreeAsyncUpdater::refreshIntervalMs);
    EXPECT_EQ (sources.calls, 1);
    EXPECT_EQ (assignments.calls, 0);

    matrix.clear();

    for (int i = 0; i < 500 && assignments.calls == 0; ++i)
        mm->runDispatchLoopUntil (10);

    EXPECT_EQ (assignments.calls, 1);
}
