/*
 * Checks that the one-machine sharding commands in the README, run through /bin/sh in a temporary
 * folder, write the same descriptor files as one batch run over the same list. OneMachineCommands
 * takes the first sh block of the "Many images" section. The test checks that the block holds the
 * expected split, xargs and option text. It then sets out five fixture images and a list that also
 * holds a comment line and a blank line, and runs the block. Last, it runs the program once with
 * --output whole and compares the two output folders file by file.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using LumivexTest::ListFolder;
using LumivexTest::ReadWholeFile;
using LumivexTest::TempDir;

// The one-machine commands of the README's "Many images" section: its first
// sh block. The test runs them as written, so that they cannot drift from
// what the program does.
std::string OneMachineCommands()
{
    const std::string readme = ReadWholeFile(LumivexTest::SourceFile("README.md"));
    // The leading line feed makes only a heading at the start of a line match.
    const size_t section = readme.find("\n## Many images\n");
    if (section == std::string::npos)
        return "";
    const size_t nextSection = readme.find("\n## ", section + 1);
    const std::string fence = "\n```sh\n";
    const size_t open = readme.find(fence, section);
    // A fence found past the next heading belongs to a later section, so it is refused.
    if (open == std::string::npos || open > nextSection)
        return "";
    const size_t start = open + fence.size();
    const size_t close = readme.find("\n```\n", start);
    if (close == std::string::npos)
        return "";
    // close + 1 keeps the block's last line feed, so every command ends in "\n", as the find calls
    // below expect.
    return readme.substr(start, close + 1 - start);
}

TEST(ShardedBatch, ShardsOfTheReadmeWriteWhatOneRunWrites)
{
    const std::string commands = OneMachineCommands();
    ASSERT_FALSE(commands.empty()) << "no sh block in the README section \"Many images\"";
    // Two shards, two processes at a time, and the options of the single run
    // below.
    ASSERT_NE(commands.find("split -d -n r/2 list.txt shard.\n"), std::string::npos) << commands;
    ASSERT_NE(commands.find("xargs -P 2 "), std::string::npos) << commands;
    ASSERT_NE(commands.find("--descriptor sift --outputFormat binary --output out\n"),
              std::string::npos)
        << commands;

    TempDir dir;
    ::mkdir(dir.File("photos").c_str(), 0755);
    const char* const fixtures[][2] = {
        {"rocket_small.jpg", "photos/a.jpg"}, {"green_palette.png", "photos/b.png"},
        {"palette_gray.png", "photos/c.png"}, {"cmyk_plain.jpg", "photos/d.jpg"},
        {"foo3x5x4indexed.png", "photos/e.png"},
    };
    for (const auto& fixture : fixtures)
        LumivexTest::WriteWholeFile(dir.File(fixture[1]),
                                    ReadWholeFile(LumivexTest::DataFile(fixture[0])));
    LumivexTest::WriteWholeFile(dir.File("list.txt"), "photos/a.jpg\n# a comment\nphotos/b.png\n"
                                                      "photos/c.png\n\nphotos/d.jpg\nphotos/e.png\n");

    // The built program comes first on the PATH; its folder reaches the shell
    // through the environment, never as part of the command text.
    const std::string program = LumivexTest::ProgramPath();
    // Everything before the last slash: for /b/lumivex this is /b.
    const std::string programDir = program.substr(0, program.rfind('/'));
    // The prepended PATH line makes the commands' bare program name resolve to the built program.
    const LumivexTest::ProcessResult sharded =
        LumivexTest::RunProcess("/bin/sh", {"-c", "PATH=\"$LUMIVEX_DIR:$PATH\"\n" + commands},
                                dir.Path(), {"LUMIVEX_DIR=" + programDir});
    ASSERT_EQ(sharded.exitStatus, 0) << sharded.out << sharded.err;
    const std::vector<std::string> shards = {"shard.00", "shard.01"};
    for (const std::string& shard : shards) {
        // Each shard list must be non-empty, and its log must show a finished run.
        EXPECT_NE(ReadWholeFile(dir.File(shard)), "") << shard;
        EXPECT_NE(ReadWholeFile(dir.File(shard + ".log")).find("Completed in"), std::string::npos)
            << shard;
    }
    EXPECT_FALSE(LumivexTest::PathExists(dir.File("errors.log")));

    const LumivexTest::ProcessResult whole =
        LumivexTest::RunLumivex({"--batch", "list.txt", "--noErrorLog", "--descriptor", "sift",
                                 "--outputFormat", "binary", "--output", "whole"},
                                dir.Path());
    ASSERT_EQ(whole.exitStatus, 0) << whole.out;
    const std::vector<std::string> names = ListFolder(dir.File("out"));
    // Comment and blank lines of list.txt yield no file, and each image's output is named by its
    // stem with .bin.
    EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"}));
    EXPECT_EQ(names, ListFolder(dir.File("whole")));
    for (const std::string& name : names)
        EXPECT_TRUE(ReadWholeFile(dir.File("out/" + name)) == ReadWholeFile(dir.File("whole/" + name)))
            << name << " differs";
}

} // namespace
