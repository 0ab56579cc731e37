#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

using LumivexTest::ProcessResult;
using LumivexTest::TempDir;

// .ci/run is what CI runs: whatever CI held, the suite it starts sees a
// true CI value, so that no part of it may be skipped. The suite is stood in
// for by a script that prints the CI it was given.
TEST(CiRun, TheSuiteAlwaysRunsWithATrueCiValue)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File(".ci").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.File("scripts").c_str(), 0755), 0);
    LumivexTest::WriteWholeFile(dir.File(".ci/run"),
                                LumivexTest::ReadWholeFile(LumivexTest::SourceFile(".ci/run")));
    LumivexTest::WriteWholeFile(dir.File("scripts/test.sh"), "#!/bin/sh\nprintf 'CI=%s\\n' \"$CI\"\n");
    ASSERT_EQ(::chmod(dir.File("scripts/test.sh").c_str(), 0755), 0);

    struct Case
    {
        const char* ci; // null: CI unset
        const char* seen;
    };
    const Case cases[] = {
        {nullptr, "1"},     {"", "1"},         {"0", "1"},       {"false", "1"},
        {"no", "1"},        {"1", "1"},        {"true", "true"}, {"TRUE", "TRUE"},
        {"yes", "yes"},     {"on", "on"},
    };
    // The stand-in prints a line; a run that reached the real suite would
    // install, build and test for many minutes, and is stopped early.
    LumivexTest::RunBounds bounds;
    bounds.seconds = 30;
    bounds.memoryBytes = 256 << 20;
    for (const Case& c : cases) {
        const std::string shown = c.ci ? "CI='" + std::string(c.ci) + "'" : "CI unset";
        const ProcessResult result =
            LumivexTest::RunProcess("/bin/bash", {dir.File(".ci/run")}, dir.Path(),
                                    {c.ci ? "CI=" + std::string(c.ci) : "CI"}, bounds);
        EXPECT_EQ(result.exitStatus, 0) << shown << "\n" << result.err;
        EXPECT_EQ(result.out, "CI=" + std::string(c.seen) + "\n") << shown;
    }
}

} // namespace
