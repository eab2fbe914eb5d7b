/*
 * Checks how a modulation matrix is turned into XML and read back. A shared fixture registers two
 * parameters, because matrix rows hold parameter indexes while the XML holds names, and both
 * directions need the manager to translate. The cases cover a lossless round trip, the defaults
 * and clamping applied by the reader, and a list longer than the matrix can hold. Loading replaces
 * the old rows and pitch scale, so the outcome depends on the document alone.
 */
#include "framework/parameters/FloatParameter.h"
#include "framework/parameters/ParameterManager.h"
#include "framework/parameters/ParameterModulationMatrix.h"

#include <gtest/gtest.h>

namespace
{
    using Matrix = ParameterModulationMatrix;

    // GoogleTest builds a new fixture for each test, so no test sees a manager changed by another
    // one.
    struct MatrixXmlTest : ::testing::Test
    {
        MatrixXmlTest()
        {
            manager.addParameter (new FloatParameter (1005, "Cutoff", 0.0f, 1.0f, 0.5f));
            manager.addParameter (new FloatParameter (1006, "Resonance", 0.0f, 1.0f, 0.5f));
        }

        ParameterManager manager;
    };
}

TEST_F (MatrixXmlTest, RoundTrip)
{
    Matrix matrix;
    matrix.insertAssignment ({ Matrix::modulationSource, 1005, 0.3f });
    matrix.insertAssignment ({ Matrix::velocitySource, 1006, -0.7f });
    matrix.insertAssignment ({ -1, -1, 0.5f });  // an empty row is not written
    // A source without a parameter still makes a filled row: unlike the row above, this one is
    // written and comes back with parameter -1.
    matrix.insertAssignment ({ Matrix::arpeTieSource, -1, 1.0f });
    matrix.setPitchScale (60, false, 0.123456789f);

    auto xml = matrix.createXml (manager);
    ASSERT_EQ (xml->getTagName(), juce::String ("ModulationMatrix"));
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), juce::String ("Assigns"));
    // Four rows went in and the one with -1 for both source and parameter is left out, so 4 - 1 =
    // 3.
    EXPECT_EQ (xml->getChildElement (0)->getNumChildElements(), 3);
    // There is one element per note from 0 to 127, although a single note was set here.
    EXPECT_EQ (xml->getChildElement (1)->getNumChildElements(), 128);

    Matrix copy;
    copy.loadFromXml (xml.get(), manager);
    ASSERT_EQ (copy.getNumAssignments(), 3);
    EXPECT_EQ (copy.getAssignment (0), (Matrix::Assignment { Matrix::modulationSource, 1005, 0.3f }));
    EXPECT_EQ (copy.getAssignment (1), (Matrix::Assignment { Matrix::velocitySource, 1006, -0.7f }));
    EXPECT_EQ (copy.getAssignment (2), (Matrix::Assignment { Matrix::arpeTieSource, -1, 1.0f }));

    // The comparison is exact, so the text must carry enough digits to restore 0.123456789f to the
    // same float.
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (copy.getPitchScale (note), matrix.getPitchScale (note)) << note;

    // The text form is stable: writing the copy gives the same document.
    EXPECT_TRUE (copy.createXml (manager)->isEquivalentTo (xml.get(), false));
}

TEST_F (MatrixXmlTest, ReadingRules)
{
    // The lower-case root tag is accepted, but the lower-case controller name in the first row is
    // not matched.
    auto xml = juce::parseXML (R"(<modulationmatrix>
        <Assigns>
            <assign controller="modulation" parameter="Cutoff" amount="0.5"/>
            <assign controller="Expression" parameter="Cutoff" amount="3"/>
            <assign controller="Pitch Bend" parameter="Nothing" amount="-0.25"/>
            <assign controller="Sustain" parameter="Resonance"/>
        </Assigns>
        <Assigns><assign controller="Velocity" parameter="Cutoff" amount="1"/></Assigns>
        <PitchScale>
            <scale pitch="200" value="0.5"/>
            <scale pitch="10" value="-0.5"/>
            <scale pitch="11" value="0.25"/>
        </PitchScale>
    </modulationmatrix>)");

    Matrix matrix;
    matrix.insertAssignment ({ Matrix::pitchSource, 1006, 1.0f });  // reading clears first
    matrix.loadFromXml (xml.get(), manager);

    ASSERT_EQ (matrix.getNumAssignments(), 4);
    // An unmatched controller name gives source -1, yet the row stays and keeps its parameter and
    // amount.
    EXPECT_EQ (matrix.getAssignment (0), (Matrix::Assignment { -1, 1005, 0.5f }));
    // The amount 3 is clamped to 1.
    EXPECT_EQ (matrix.getAssignment (1), (Matrix::Assignment { Matrix::expressionSource, 1005, 1.0f }));
    EXPECT_EQ (matrix.getAssignment (2), (Matrix::Assignment { Matrix::pitchBendSource, -1, -0.25f }));
    // A missing amount reads as 0. The Velocity row would have been a fifth one, but the second
    // Assigns element is not read.
    EXPECT_EQ (matrix.getAssignment (3), (Matrix::Assignment { Matrix::sustainSource, 1006, 0.0f }));
    EXPECT_EQ (matrix.getNumPerNoteParameters(), 0);
    EXPECT_EQ (matrix.getNumAssignmentsOfSource (Matrix::modulationSource), 0);

    // The value -0.5 is clamped to 0, and pitch 200 lies outside the 128 notes, so it has no entry
    // to set.
    EXPECT_EQ (matrix.getPitchScale (10), 0.0f);
    EXPECT_EQ (matrix.getPitchScale (11), 0.25f);
    // A note the document does not list gets the default of note / 127.
    EXPECT_FLOAT_EQ (matrix.getPitchScale (12), 12.0f / 127.0f);

    // The unknown source is written back with an empty name.
    auto written = matrix.createXml (manager);
    EXPECT_EQ (written->getChildElement (0)->getChildElement (0)->getStringAttribute ("controller"), juce::String());
    EXPECT_EQ (written->getChildElement (0)->getChildElement (2)->getStringAttribute ("parameter"), juce::String());

    // A foreign element leaves a cleared matrix.
    auto foreign = juce::parseXML ("<Preset/>");
    matrix.loadFromXml (foreign.get(), manager);
    EXPECT_EQ (matrix.getNumAssignments(), 0);
    // Note 10 was 0 after the first load, so this shows that the pitch scale is reset along with
    // the rows.
    EXPECT_EQ (matrix.getPitchScale (10), 10.0f / 127.0f);
}

TEST_F (MatrixXmlTest, AnOverfullListKeepsWhatTheMatrixHoldsInItsOrder)
{
    // 2,500 lines in one layer: the first ones the matrix can hold are kept, in order, and
    // derived once (read line by line, the load took seconds in the sanitizer build).
    juce::XmlElement xml ("ModulationMatrix");
    auto* assigns = xml.createNewChildElement ("Assigns");

    // The three periods differ, which makes a shifted or reordered row visible: row 0 is Velocity,
    // Resonance, 0.00, row 1 is Modulation, Cutoff, 0.01 and row 4 is Velocity, Cutoff, 0.04.
    for (int i = 0; i < 2500; ++i)
    {
        auto* assign = assigns->createNewChildElement ("assign");
        assign->setAttribute ("controller", i % 2 == 0 ? "Velocity" : "Modulation");
        assign->setAttribute ("parameter", i % 3 == 0 ? "Resonance" : "Cutoff");
        assign->setAttribute ("amount", (double) (i % 100) / 100.0);
    }

    Matrix matrix;
    matrix.loadFromXml (&xml, manager);
    ASSERT_EQ (matrix.getNumAssignments(), Matrix::maxAssignments);
    EXPECT_LT (Matrix::maxAssignments, 2500);

    for (int i : { 0, 1, 2, Matrix::maxAssignments - 1 })
    {
        EXPECT_EQ (matrix.getAssignment (i).source, i % 2 == 0 ? Matrix::velocitySource : Matrix::modulationSource) << i;
        EXPECT_EQ (matrix.getAssignment (i).parameter, i % 3 == 0 ? 1006 : 1005) << i;
        EXPECT_FLOAT_EQ (matrix.getAssignment (i).amount, (float) (i % 100) / 100.0f) << i;
    }

    // Parameters are counted once, however many rows name them: the kept rows use just 1005 and
    // 1006.
    EXPECT_EQ (matrix.getNumPerNoteParameters(), 2);

    // A full matrix takes no further line from the table page either.
    EXPECT_FALSE (matrix.insertAssignment ({ Matrix::pitchSource, 1005, 0.5f }));
    EXPECT_EQ (matrix.getNumAssignments(), Matrix::maxAssignments);
    // Removing one row frees exactly the place that the next insert needs.
    matrix.removeAssignment (0);
    EXPECT_TRUE (matrix.insertAssignment ({ Matrix::pitchSource, 1005, 0.5f }));
}
