// The program run whole over a batch list.

#include "support/DriverRunSupport.h"
#include "support/PointFileSupport.h"
#include "support/TestSupport.h"
#include "support/UnreadableNames.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace LumivexTest;

TEST(Driver, UnreadableImageStopsTheBatch)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "first.jpg");
    CopyFixture(dir, "truncated.jpg", "second.jpg");
    CopyFixture(dir, "rocket_small.jpg", "third.jpg");
    LumivexTest::WriteWholeFile(dir.File("list.txt"), "first.jpg\nsecond.jpg\nthird.jpg\n");
    const LumivexTest::ProcessResult result =
        RunLumivex({"list.txt", "--batch", "--detector", "dense", "--output", "out"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), std::vector<std::string>{"first.bin"});
    EXPECT_TRUE(Contains(result.out, "Loaded first.jpg at ")) << result.out;
    EXPECT_FALSE(Contains(result.out, "third.jpg")) << result.out;
    EXPECT_FALSE(Contains(result.out, "Completed in")) << result.out;
    EXPECT_TRUE(Contains(ErrorLogMessages(dir),
                         "- [Sandbox.yorn.mainLumivex ] [ERROR] Could not read input file: is it "
                         "really a valid image? second.jpg\n"))
        << ErrorLogMessages(dir);
}

TEST(Driver, BatchNamesPointFilesAfterTheImageStems)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "photos/a.jpg");
    CopyFixture(dir, "palette_gray.png", "x.y/img.png");
    CopyFixture(dir, "rocket_small.jpg", "img.tar.jpg");
    CopyFixture(dir, "palette_gray.png", " c.png");
    CopyFixture(dir, "palette_gray.png", "other/a.png");
    LumivexTest::WriteWholeFile(dir.File("list.txt"),
                                "photos/a.jpg\n\n#b.jpg\nx.y/img.png\nimg.tar.jpg\n c.png\n"
                                "other/a.png\n");
    const LumivexTest::ProcessResult result =
        RunLumivex({"--batch", "list.txt", "--detector", "dense", "--outputFormat", "binary",
                    "--output", "out", "--saveRegions", "regions/"},
                   dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    const std::vector<std::string> written = {" c.bin", "a.bin", "img.bin", "img.tar.bin"};
    EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), written);
    EXPECT_EQ(LumivexTest::ListFolder(dir.File("regions")), written);
    // The second image of stem "a" replaced the first one's points, and said so.
    EXPECT_EQ(LumivexTest::ReadPointFile(dir.File("out/a.bin")).points.size(), 4u);
    EXPECT_EQ(LumivexTest::ReadPointFile(dir.File("out/img.tar.bin")).points.size(), 27u * 18u);
    const std::string out = LumivexTest::StripLogTimeStamps(result.out);
    EXPECT_TRUE(Contains(out, "WARN  [Sandbox.yorn.mainLumivex ] out/a.bin was already written for "
                              "photos/a.jpg in this run; other/a.png writes it again\n"))
        << out;
    EXPECT_TRUE(Contains(out, "WARN  [Sandbox.yorn.mainLumivex ] regions/a.bin was already written "
                              "for photos/a.jpg in this run; other/a.png writes it again\n"))
        << out;
    EXPECT_FALSE(Contains(out, "b.jpg")) << out;
    EXPECT_EQ(ErrorLogMessages(dir), "");
}

// The lines of a batch list may be of any length: a comment, or what follows
// a carriage return or zero byte that ends a line early, is passed over
// however long it is, and only the other lines name images.
TEST(Driver, BatchListLinesOfAnyLength)
{
    TempDir dir;
    CopyFixture(dir, "palette_gray.png", "a.png");
    CopyFixture(dir, "palette_gray.png", "b.png");
    const std::string tail(3 * 1048576, 'x');
    LumivexTest::WriteWholeFile(dir.File("list.txt"), "#" + tail + "\na.png\r" + tail + "\n" +
                                                          std::string(1, '\0') + tail +
                                                          "\n\nb.png\n#" + tail);
    const LumivexTest::ProcessResult result =
        RunLumivex({"--batch", "list.txt", "--detector", "dense", "--output", "out"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out.substr(0, 2000);
    EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")),
              (std::vector<std::string>{"a.bin", "b.bin"}));
    EXPECT_EQ(ErrorLogMessages(dir), "");
}

// Whether a path names no file whatever is on disk: 4096 bytes or more (a
// path has fewer), or a piece between slashes of more than 255 bytes.
bool NamesNoFile(const std::string& path)
{
    std::size_t piece = 0;
    for (const char c : path) {
        piece = c == '/' ? 0 : piece + 1;
        if (piece > 255)
            return true;
    }
    return path.size() >= 4096;
}

// A name as messages show it: whole up to 4096 bytes, else its first 4096
// bytes and "..." (the names here are printable).
std::string ShownName(const std::string& name)
{
    return name.size() > 4096 ? name.substr(0, 4096) + "..." : name;
}

// A list line names no file from 4096 bytes on, and the run names it as
// written however little of it it keeps: its messages show its first 4096
// bytes and "...", and its point files take its whole stem, which may come
// after those bytes (a short name after the last "/", or a stem up to a last
// "." far on), and are missing or refused as theirs, in a folder or in the
// working folder. Every length around the bound, and lines that run on
// after it.
TEST(Driver, BatchListLineThatNamesNoFileIsNamedAsWritten)
{
    const struct
    {
        const char* name;
        std::string (*line)(std::size_t);
        std::string (*stem)(std::size_t);
    } shapes[] = {
        {"a stem after the last slash",
         [](std::size_t length) {
             // "d/d/.../img.raw": pieces that a file system takes, and a
             // short stem after them.
             std::string line;
             while (line.size() + 2 + 7 <= length)
                 line += "d/";
             return std::string(length - line.size() - 7, 'd') + line + "img.raw";
         },
         [](std::size_t) { return std::string("img"); }},
        {"a stem up to a last dot far on",
         [](std::size_t length) { return "x.y" + std::string(length - 7, 'a') + ".raw"; },
         [](std::size_t length) { return "x.y" + std::string(length - 7, 'a'); }},
    };
    const std::string cannotRead = "- [Oskavi.Persistency.FileSystem ] Cannot read ";
    const std::string unableToFind = "- [Oskavi.Persistency.FileSystem ] Unable to find ";
    const auto missing = [&](const std::string& name) {
        return NamesNoFile(name) ? cannotRead + ShownName(name) + ": File name too long\n"
                                 : unableToFind + name + " in path \n";
    };
    TempDir dir;
    std::filesystem::create_directory(dir.File("regions"));
    for (const std::string folder : {"regions/", ""}) {
        for (const auto& shape : shapes) {
            for (const std::size_t length : {4094, 4095, 4096, 4097, 4098, 4099, 4300}) {
                const std::string line = shape.line(length);
                SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(length) +
                             " bytes, in \"" + folder + "\"");
                ASSERT_EQ(line.size(), length);
                LumivexTest::WriteWholeFile(dir.File("list.txt"), line + "\n");
                std::remove(dir.File("errors.log").c_str());
                const LumivexTest::ProcessResult result = RunLumivex(
                    {"--batch", "list.txt", "--loadRegions", folder.empty() ? "." : folder,
                     "--output", "out"},
                    dir.Path());
                EXPECT_EQ(result.exitStatus, 1) << result.out.substr(0, 2000);
                EXPECT_EQ(ErrorLogMessages(dir),
                          missing(line) + missing(folder + shape.stem(length) + ".bin") +
                              "- [Sandbox.yorn.mainLumivex ] [ERROR] Could not read input file: "
                              "is it really a valid image? " +
                              ShownName(line) + "\n");
            }
        }
    }
}

// The driver's ERROR for a batch list that is there but is not a regular
// file; kind is what it is ("a folder", "a pipe", ...).
std::string NotARegularFile(const std::string& list, const std::string& kind)
{
    return "- [Sandbox.yorn.mainLumivex ] The batch list " + list + " is " + kind +
           ", not a regular file: write the list to a file first\n";
}

// A batch list that is not there or cannot be read stops the run before its
// first image, after the persistency layer's ERROR that says why: a run over
// a list it never saw has not succeeded. An empty list, or one of comments
// only (a shard left empty), is a run of no images, as is the argument nil or
// empty, which names no list.
TEST(Driver, BatchListThatCannotBeReadStopsTheRun)
{
    const std::string noBuffer =
        "- [Oskavi.Persistency.File ] Can't get read buffer for invalid file\n";
    struct Case
    {
        std::string list;
        int exitStatus;
        std::string errorLog;
    };
    std::vector<Case> cases = {
        {"missing.txt", 1,
         "- [Oskavi.Persistency.FileSystem ] Unable to find missing.txt in path \n" + noBuffer},
        {"empty.txt", 0, ""},
        {"comments.txt", 0, ""},
        {"nil", 0, ""},
        {"empty", 0, ""},
    };
    {
        TempDir probe;
        // A folder is refused as every list that is not a regular file is
        // (see BatchListThatIsNotARegularFileStopsTheRun).
        for (const LumivexTest::UnreadableName& c : LumivexTest::MakeUnreadableNames(probe.Path()))
            if (std::error_code none; std::filesystem::is_directory(probe.File(c.name), none))
                cases.push_back({c.name, 1, NotARegularFile(c.name, "a folder")});
            else if (!LumivexTest::Readable(probe.Path(), c.name))
                cases.push_back({c.name, 1,
                                 "- [Oskavi.Persistency.FileSystem ] Cannot read " + c.name + ": " +
                                     c.reason + "\n" + noBuffer});
    }
    for (const Case& c : cases) {
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        LumivexTest::WriteWholeFile(dir.File("empty.txt"), "");
        LumivexTest::WriteWholeFile(dir.File("comments.txt"), "# small.jpg\n\n");
        LumivexTest::MakeUnreadableNames(dir.Path());
        const LumivexTest::ProcessResult result =
            RunLumivex({"--batch", c.list, "--detector", "densesampling", "--output", "out"},
                       dir.Path());
        EXPECT_EQ(result.exitStatus, c.exitStatus) << c.list << "\n" << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), c.errorLog) << c.list;
        EXPECT_EQ(HasCompletedLine(result.out), c.exitStatus == 0)
            << c.list << "\n" << result.out;
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("out"))) << c.list;
    }
}

// A batch list that is there but is not a regular file stops the run before
// its first image with one refusal, whatever it is: a character device
// reports no size and was read as an empty list (a run over /dev/zero
// succeeded having read nothing), a pipe has no size either, and a folder
// or a socket can hold no list.
TEST(Driver, BatchListThatIsNotARegularFileStopsTheRun)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    ASSERT_EQ(::mkdir(dir.File("lists").c_str(), 0755), 0);
    // A pipe with a writer (this process holds it open for reading and
    // writing), so that an opening of it never waits.
    ASSERT_EQ(::mkfifo(dir.File("pipe.txt").c_str(), 0644), 0);
    const int pipe = ::open(dir.File("pipe.txt").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(pipe, 0);
    ASSERT_EQ(::write(pipe, "small.jpg\n", 10), 10);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.File("socket.txt");
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

    const struct
    {
        const char* list;
        const char* kind;
    } cases[] = {
        {"/dev/zero", "a character device"},
        {"/dev/null", "a character device"},
        {"lists", "a folder"},
        {"pipe.txt", "a pipe"},
        {"socket.txt", "a socket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        ::remove(dir.File("errors.log").c_str());
        const LumivexTest::ProcessResult result =
            RunLumivex({"--batch", c.list, "--detector", "densesampling", "--output", "out"},
                       dir.Path());
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), NotARegularFile(c.list, c.kind));
        EXPECT_FALSE(Contains(result.out, "Completed in")) << result.out;
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("out")));
    }
    ::close(socket);
    ::close(pipe);
}

} // namespace
