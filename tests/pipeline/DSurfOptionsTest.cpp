/*
 * Checks that AddDSurfOptions appends three SURF settings with their defaults on every call,
 * duplicates included, and that parsing sets one from the command line.
 */
#include "pipeline/DSurfOptions.h"

#include "foundation/CmdOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(DSurfOptions, AppendsTheThreeSettingsEachTimeItIsCalled)
{
    Oskavi::CmdOptions options;
    const int before = options.GetNrOptions();
    Oskavi::Core::Feature::AddDSurfOptions(options);
    Oskavi::Core::Feature::AddDSurfOptions(options);
    ASSERT_EQ(options.GetNrOptions() - before, 6);
    const char* const names[] = {"surf-haar-size", "surf-subregion-size", "surf-spaciality"};
    const char* const defaults[] = {"3", "2", "4"};
    for (int i = 0; i < 6; ++i) {
        // i % 3 repeats the list for the second call: i = 4 is the second surf-subregion-size,
        // default 2.
        EXPECT_EQ(options.GetOptionNames()[before + i], names[i % 3]);
        EXPECT_EQ(options.GetValue(before + i), defaults[i % 3]);
    }
    // They take a value on the command line.
    EXPECT_EQ(options.DoParseArgs({"test", "--surf-spaciality", "8", "img.jpg"}, 1), "");
    EXPECT_EQ(options.GetString("surf-spaciality", ""), "8");
}

} // namespace
