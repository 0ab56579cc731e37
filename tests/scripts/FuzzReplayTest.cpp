#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

using LumivexTest::ProcessResult;
using LumivexTest::TempDir;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The replay run where no clang-14 can be found: the PATH holds only the
// tools the script needs before it looks for the compiler. Only a true CI
// value makes the missing replay fail the run.
TEST(FuzzReplay, OnlyATrueCiValueMakesAMissingCompilerFail)
{
    TempDir dir;
    const std::string bin = dir.File("bin");
    ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
    ASSERT_EQ(::symlink("/usr/bin/dirname", (bin + "/dirname").c_str()), 0);

    struct Case
    {
        const char* ci; // null: CI unset
        bool required;
    };
    const Case cases[] = {
        {nullptr, false}, {"", false},    {"0", false},   {"false", false}, {"FALSE", false},
        {"no", false},    {"off", false}, {"1", true},    {"true", true},   {"True", true},
        {"TRUE", true},   {"yes", true},  {"on", true},
    };
    // The script ends in a few shell steps; one that found a compiler would
    // go on to build the harnesses, for minutes and gigabytes, and is
    // stopped early.
    LumivexTest::RunBounds bounds;
    bounds.seconds = 30;
    bounds.memoryBytes = 256 << 20;
    for (const Case& c : cases) {
        const std::string shown = c.ci ? "CI='" + std::string(c.ci) + "'" : "CI unset";
        const ProcessResult result = LumivexTest::RunProcess(
            "/bin/bash", {LumivexTest::SourceFile("scripts/fuzz-replay.sh"), dir.File("fuzz")},
            dir.Path(), {"PATH=" + bin, c.ci ? "CI=" + std::string(c.ci) : "CI"}, bounds);
        if (c.required) {
            EXPECT_EQ(result.exitStatus, 1) << shown << "\n" << result.out << result.err;
            EXPECT_TRUE(Contains(result.err, "CI is set, so the fuzz corpora must be replayed"))
                << shown << "\n" << result.err;
        } else {
            EXPECT_EQ(result.exitStatus, 0) << shown << "\n" << result.out << result.err;
            EXPECT_TRUE(Contains(result.out, "fuzz corpora not replayed"))
                << shown << "\n" << result.out;
        }
    }
}

} // namespace
