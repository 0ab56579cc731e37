#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using LumivexTest::RunLumivex;
using LumivexTest::TempDir;

const std::string sBanner = "Lumivex Extractor v4.0\n======================\n\n";

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(Driver, ExitStatusOfTheCommandLine)
{
    struct Case
    {
        std::vector<std::string> args;
        int exitStatus;
        const char* outputPart; // expected after the banner
    };
    const Case cases[] = {
        {{}, 1, "\nUsage : "},
        {{"-h"}, 1, "\nUsage : "},
        {{"--help", "a.jpg"}, 1, "\nUsage : "},
        {{"a.jpg", "--nosuch"}, 1, "\nUsage : "},
        {{"a.jpg", "--version"}, 1, "\nUsage : "},
        {{"--verb", "-1", "a.jpg"}, 1, "\nUsage : "},
        {{"--verb", "2", "a.jpg"}, 0, ""},
        {{"--batch", "nil"}, 0, ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const LumivexTest::ProcessResult result = RunLumivex(c.args, dir.Path());
        const std::string label = c.args.empty() ? std::string("(none)") : c.args[0];
        EXPECT_EQ(result.exitStatus, c.exitStatus) << label;
        EXPECT_EQ(result.out.rfind(sBanner, 0), 0u) << label << "\n" << result.out;
        EXPECT_TRUE(Contains(result.out, c.outputPart)) << label << "\n" << result.out;
    }
}

TEST(Driver, VersionLine)
{
    TempDir dir;
    const LumivexTest::ProcessResult result = RunLumivex({"--version", "--nosuch"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, sBanner + "Oskavi framework version 4.0\n");
    EXPECT_EQ(result.err, "");
}

TEST(Driver, UsageListsTheVisibleOptions)
{
    TempDir dir;
    const LumivexTest::ProcessResult result = RunLumivex({"--help"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(Contains(result.out, " filename\n\n  Options:\n    -h  --help\n        --version\n"
                                     "        --logPriority DEBUG|INFO|WARN|ERROR\n"))
        << result.out;
    EXPECT_TRUE(Contains(result.out, "        --cudaOff  [default: 0]\n"
                                     "        --override  [default: 1]\n"
                                     "        --batch  [default: 0]\n"
                                     "        --descriptorReduce filename\n"))
        << result.out;
    for (const char* hidden : {"--verb", "--debugCat", "--tmpPath", "--data ", "--noFeatureCache"})
        EXPECT_FALSE(Contains(result.out, hidden)) << hidden;
}

} // namespace
