/*
 * Tries moves in a scratch folder and checks the result code along with what is left on disk. The
 * steps share that folder, so a.txt has to outlast the refused moves to be the source of the one
 * that succeeds at the end.
 */
#include "framework/resources/SafeFileMover.h"

#include <gtest/gtest.h>

TEST (SafeFileMover, NeverReplacesAndRefusesNonsense)
{
    const auto base = juce::File::createTempFile ("plix-move");
    base.createDirectory();
    const auto a = base.getChildFile ("a.txt"), b = base.getChildFile ("b.txt");
    a.replaceWithText ("a");
    b.replaceWithText ("b");
    base.getChildFile ("dir/inner").createDirectory();
    base.getChildFile ("other/inner").createDirectory();

    EXPECT_EQ (SafeFileMover::move (a, b), SafeFileMover::Result::targetExists);
    EXPECT_EQ (b.loadFileAsString(), "b");
    EXPECT_EQ (SafeFileMover::move (base.getChildFile ("dir"), base.getChildFile ("other")), SafeFileMover::Result::targetExists);
    EXPECT_TRUE (base.getChildFile ("dir/inner").isDirectory());
    EXPECT_EQ (SafeFileMover::move (base.getChildFile ("missing"), base.getChildFile ("x")), SafeFileMover::Result::failed);
    // The target of a move onto itself does exist, yet the expected answer is failed rather than
    // targetExists.
    EXPECT_EQ (SafeFileMover::move (a, a), SafeFileMover::Result::failed);

    EXPECT_TRUE (SafeFileMover::moveWithoutReplacing (a, base.getChildFile ("c.txt")));
    EXPECT_EQ (base.getChildFile ("c.txt").loadFileAsString(), "a");
    EXPECT_FALSE (a.exists());
    base.deleteRecursively();
}
