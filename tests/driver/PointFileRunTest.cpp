// The program run whole on point files: those it writes and those --loadRegions
// reads.

#include "support/DriverRunSupport.h"
#include "support/PointFileSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace LumivexTest;

// Equal as far as YORN1's six significant digits carry.
void ExpectNearRows(const std::vector<std::vector<double>>& actual,
                    const std::vector<std::vector<double>>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t r = 0; r < actual.size(); ++r) {
        ASSERT_EQ(actual[r].size(), expected[r].size()) << what << " row " << r;
        for (size_t c = 0; c < actual[r].size(); ++c)
            ASSERT_NEAR(actual[r][c], expected[r][c], 1e-5 * std::max(1.0, std::fabs(expected[r][c])))
                << what << " row " << r << " column " << c;
    }
}

TEST(Driver, SiftAtHarrisLaplacePointsInBothFormats)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::ProcessResult result =
        RunLumivex({"small.jpg", "--descriptor", "sift", "--outputFormat", "binary", "--output",
                    "sift.bin", "--saveRegions", "regions.bin"},
                   dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), "");

    const std::string bytes = LumivexTest::ReadWholeFile(dir.File("sift.bin"));
    EXPECT_EQ(bytes.substr(0, 16), "BINDESC1CIRCLE  ");
    const std::vector<std::uint32_t> counts = BinaryHeaderCounts(bytes);
    const std::uint32_t n = counts[2];
    EXPECT_GT(n, 10u);
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{5, 128, n, 8}));
    EXPECT_EQ(bytes.size(), 32u + 8u * n * (5u + 128u));
    const LumivexTest::PointFileContents sift = LumivexTest::ReadPointFile(dir.File("sift.bin"));
    ASSERT_EQ(sift.points.size(), n);
    for (const std::vector<double>& point : sift.points) {
        // Positions in the 160 x 106 image, counted from 1.
        EXPECT_GE(point[0], 1.0);
        EXPECT_LE(point[0], 160.0);
        EXPECT_GE(point[1], 1.0);
        EXPECT_LE(point[1], 106.0);
        EXPECT_GT(point[2], 0.0);
    }

    // The saved regions are the same points, without descriptors.
    const std::string regionBytes = LumivexTest::ReadWholeFile(dir.File("regions.bin"));
    EXPECT_EQ(BinaryHeaderCounts(regionBytes), (std::vector<std::uint32_t>{5, 0, n, 8}));
    EXPECT_EQ(regionBytes.size(), 32u + 8u * n * 5u);
    EXPECT_EQ(LumivexTest::ReadPointFile(dir.File("regions.bin")).points, sift.points);

    // Loaded instead of detected, written as text: the same points and
    // descriptors, to the digits YORN1 keeps.
    result = RunLumivex({"small.jpg", "--loadRegions", "regions.bin", "--descriptor", "sift",
                         "--output", "sift.txt"},
                        dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::string text = LumivexTest::ReadWholeFile(dir.File("sift.txt"));
    EXPECT_EQ(text.rfind("YORN1\n128\n" + std::to_string(n) + "\n<CIRCLE ", 0), 0u) << text.substr(0, 40);
    const LumivexTest::PointFileContents yorn = LumivexTest::ReadPointFile(dir.File("sift.txt"));
    EXPECT_EQ(yorn.regionType, "CIRCLE");
    ExpectNearRows(yorn.points, sift.points, "points");
    ExpectNearRows(yorn.descriptors, sift.descriptors, "descriptors");
}

// Points whose values are not finite numbers keep them through a text point
// file: saved as YORN1 and loaded again, they are written as binary with the
// very bytes they were loaded from, and get zero descriptors.
TEST(Driver, NonFinitePointsSurviveATextPointFile)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> points = {
        nan, inf, 2, 0, 0,        // not finite
        -inf, -nan, 1.5, 0, -inf, // the signs kept
        20, 30, 2, 0, 0.25,       // inside the image
        1e300, 5, 1e-310, 0, -0.0 // far outside, a denormal scale, a negative zero
    };
    std::string binary = "BINDESC1CIRCLE  ";
    const std::uint32_t fields[4] = {5, 0, 4, 8};
    binary.append(reinterpret_cast<const char*>(fields), sizeof(fields));
    binary.append(reinterpret_cast<const char*>(points.data()), points.size() * sizeof(double));
    LumivexTest::WriteWholeFile(dir.File("in.bin"), binary);

    LumivexTest::ProcessResult result =
        RunLumivex({"small.jpg", "--loadRegions", "in.bin", "--saveRegions", "saved.txt"},
                   dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("saved.txt")),
              "YORN1\n0\n4\n<CIRCLE nan inf 2 0 0>;;\n<CIRCLE -inf -nan 1.5 0 -inf>;;\n"
              "<CIRCLE 20 30 2 0 0.25>;;\n<CIRCLE 1e+300 5 1e-310 0 -0>;;\n");

    result = RunLumivex({"small.jpg", "--loadRegions", "saved.txt", "--saveRegions", "back.bin",
                         "--outputFormat", "binary", "--descriptor", "sift", "--output", "sift.bin"},
                        dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("back.bin")), binary);
    const LumivexTest::PointFileContents sift = LumivexTest::ReadPointFile(dir.File("sift.bin"));
    ASSERT_EQ(sift.descriptors.size(), 4u);
    EXPECT_EQ(sift.descriptors[0], std::vector<double>(128, 0.0));
    EXPECT_EQ(sift.descriptors[1], std::vector<double>(128, 0.0));
    EXPECT_NE(sift.descriptors[2], std::vector<double>(128, 0.0));
    EXPECT_TRUE(Contains(result.out, "WARN  [Core.Feature.DoCalculateFISTDescriptors ] Out of "
                                     "range: 2 of 4 points"))
        << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), "");
}

// Loaded points keep their whole-image positions, so those that lay in a
// border cut off lie outside the region described; those whose window
// reaches none of its pixels get zero SIFT rows, and a WARN counts them.
TEST(Driver, LoadedPointsInACutBorderAreCountedInAWarning)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::ProcessResult result =
        RunLumivex({"small.jpg", "--saveRegions", "points.txt"}, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::string warning =
        "WARN  [Core.Feature.DoCalculateFISTDescriptors ] Outside the image: ";
    const struct
    {
        const char* border;
        const char* region; // what the region described measures
        bool someOutside;   // whether some point's window misses it
    } cases[] = {{"0", "160x106", false}, {"10", "140x86", false}, {"30", "100x46", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.border);
        result = RunLumivex({"small.jpg", "--loadRegions", "points.txt", "--borderWidth", c.border,
                             "--descriptor", "sift", "--outputFormat", "binary", "--output",
                             "sift.bin"},
                            dir.Path());
        ASSERT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), "");
        const LumivexTest::PointFileContents sift = LumivexTest::ReadPointFile(dir.File("sift.bin"));
        ASSERT_EQ(sift.descriptors.size(), 42u);
        const long long zero = std::count(sift.descriptors.begin(), sift.descriptors.end(),
                                          std::vector<double>(128, 0.0));
        const std::string out = LumivexTest::StripLogTimeStamps(result.out);
        EXPECT_EQ(zero > 0, c.someOutside);
        if (zero == 0) {
            EXPECT_FALSE(Contains(out, warning)) << out;
            continue;
        }
        EXPECT_TRUE(Contains(out, warning + std::to_string(zero) +
                                      " of 42 points lie so far outside the " + c.region +
                                      " region described (the image less any border cut off) "
                                      "that their window reaches none of its pixels; they get a "
                                      "zero descriptor\n"))
            << out;
    }
}

// A point file with a damaged line is one that cannot be read, as one cut
// short is: the image fails with the reader's ERROR, which names the file,
// its point file is not written, and the run goes on. A failed read logs no
// warning about a region type it never read.
TEST(Driver, DamagedTextPointFileFailsTheImage)
{
    const std::string header = "YORN1\n4\n2\n";
    const std::string good = "<CIRCLE 20 30 2 0 0>; 1 2 3 4;\n";
    const struct
    {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"cut short", header + good + "<CIRCLE 20 30 2 0 0>; 1 2",
         "Truncated YORN1 file: line 5 of points.txt, the last point line, is cut short"},
        {"cut after its first point line", "YORN1\n128\n564\n" + good,
         "Truncated YORN1 file: 564 points of 128 values cannot fit in the 31 bytes that follow "
         "the header of points.txt"},
        {"a point line missing", header + good,
         "Truncated YORN1 file: 1 of 2 point lines in points.txt"},
        {"short point part", header + "<CIRCLE 30 40>; 5 6;\n" + good,
         "Damaged YORN1 file: line 4 of points.txt: 2 point values, fewer than the 5 of x, y, scale, "
         "orientation and cornerness"},
        {"one point value short", header + "<CIRCLE 20 30 2 0>; 1 2 3 4;\n" + good,
         "Damaged YORN1 file: line 4 of points.txt: 4 point values, fewer than the 5 of x, y, "
         "scale, orientation and cornerness"},
        {"short descriptor part", header + "<CIRCLE 20 30 2 0 0>; 5 6;\n" + good,
         "Damaged YORN1 file: line 4 of points.txt: 2 descriptor values, not the 4 of the header"},
        {"long descriptor part", header + "<CIRCLE 20 30 2 0 0>; 5 6 7 8 9;\n" + good,
         "Damaged YORN1 file: line 4 of points.txt: 5 descriptor values, not the 4 of the header"},
        {"garbled value", header + "<CIRCLE 20 3O 2 0 0>; 1 2 3 4;\n" + good,
         "Damaged YORN1 file: line 4 of points.txt: \"3O\" is not a number"},
        // Read as 2 points, the third line unread, before the lines after the
        // count were looked at.
        {"more point lines than the count", header + good + good + good,
         "Damaged YORN1 file: line 6 of points.txt: \"<CIRCLE 20 30 2 0 0>; 1 2 3 4;\" after "
         "the 2 point lines of the header"},
        {"count with letters", "YORN1\n4\n2abc\n" + good + good,
         "Damaged YORN1 file: line 3 of points.txt: the point count \"2abc\" is not one whole "
         "number"},
        // A line that ends before its region word is whole names no region
        // type: it is damaged, not one of another type that stops the run.
        {"cut inside the region word", header + good + "<CIRC",
         "Truncated YORN1 file: line 5 of points.txt, the last point line, is cut short"},
        {"a line ending inside its region word", header + "<CIRC\n" + good,
         "Damaged YORN1 file: line 4 of points.txt: 0 point values, fewer than the 5 of x, y, "
         "scale, orientation and cornerness"},
        {"a blank line among the point lines", header + good + "\n" + good,
         "Damaged YORN1 file: line 5 of points.txt: 0 point values, fewer than the 5 of x, y, "
         "scale, orientation and cornerness"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        LumivexTest::WriteWholeFile(dir.File("points.txt"), c.bytes);
        const LumivexTest::ProcessResult result = RunLumivex(
            {"small.jpg", "--loadRegions", "points.txt", "--descriptor", "sift", "--output",
             "out.txt"},
            dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << c.name << "\n" << result.out;
        EXPECT_EQ(ErrorLogMessages(dir),
                  "- [Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer ] " +
                      std::string(c.error) +
                      "\n- [Sandbox.yorn.mainLumivex ] Extracting interest points/descriptors "
                      "failed somehow.\n")
            << c.name;
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.txt"))) << c.name;
        EXPECT_FALSE(Contains(result.out, "Data type of file read")) << c.name << "\n" << result.out;
    }
}

// A BINDESC1 point file ends where its header says, 32 + 8 x N x (E + D)
// bytes: one with bytes after that (a count below the points it holds, or
// anything appended) fails its image with the reader's ERROR naming the file
// and the byte at which the extra bytes begin, and a batch goes on with the
// next image. So does a header the reader refuses (fewer than 5 values per
// point, values of another size than 8 bytes, counts beyond int), naming the
// file. The files the program writes read back.
TEST(Driver, BinaryPointFileRefusedFailsItsImageNamingTheFile)
{
    TempDir dir;
    for (const char* image : {"a.jpg", "b.jpg", "c.jpg"})
        CopyFixture(dir, "rocket_small.jpg", image);
    LumivexTest::ProcessResult result =
        RunLumivex({"a.jpg", "--detector", "densesampling", "--ds_spacing", "20", "--descriptor",
                    "rgbhistogram", "--outputFormat", "binary", "--saveRegions", "regions.bin",
                    "--output", "described.bin"},
                   dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::string saved = LumivexTest::ReadWholeFile(dir.File("regions.bin"));
    const std::uint32_t n = BinaryHeaderCounts(saved)[2];
    ASSERT_GT(n, 1u);
    ASSERT_EQ(BinaryHeaderCounts(saved), (std::vector<std::uint32_t>{5, 0, n, 8}));

    // The saved points and the described ones (with their descriptors) load
    // again.
    for (const char* file : {"regions.bin", "described.bin"}) {
        SCOPED_TRACE(file);
        ::remove(dir.File("again.bin").c_str());
        result = RunLumivex({"a.jpg", "--loadRegions", file, "--descriptor", "rgbhistogram",
                             "--outputFormat", "binary", "--output", "again.bin"},
                            dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), "");
        EXPECT_TRUE(LumivexTest::ReadWholeFile(dir.File("again.bin")) ==
                    LumivexTest::ReadWholeFile(dir.File("described.bin")));
    }

    // The header's fields E, D, N and the bytes per value from byte 16.
    const auto withField = [&saved](int offset, std::uint32_t value) {
        std::string bytes = saved;
        std::memcpy(&bytes[offset], &value, 4);
        return bytes;
    };
    const std::string undercounted = withField(24, n - 1);
    const std::string promise = "Damaged BINDESC1 file: the header promises ";
    const struct
    {
        const char* name;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"bytes after the points", saved + "junk",
         promise + std::to_string(n) + " points of 5 values and 0 descriptor values, but 4 bytes "
                                       "more follow them from byte " +
             std::to_string(32 + 40 * n) + " of regions/b.bin"},
        {"a point more than its count", undercounted,
         promise + std::to_string(n - 1) + " points of 5 values and 0 descriptor values, but 40 "
                                           "bytes more follow them from byte " +
             std::to_string(32 + 40 * (n - 1)) + " of regions/b.bin"},
        {"four values per point", withField(16, 4),
         "BINDESC1 file regions/b.bin holds 4 values per point, fewer than the 5 of x, y, scale, "
         "orientation and cornerness"},
        {"four bytes per value", withField(28, 4),
         "Can only read BINDESC1 with 8 bytes per element (double), not the 4 of regions/b.bin"},
        {"a count beyond int", withField(24, 0x80000000u),
         "BINDESC1 header counts out of range: 2147483648 points of 5 values and 0 descriptor "
         "values in regions/b.bin"},
    };
    ::mkdir(dir.File("regions").c_str(), 0755);
    LumivexTest::WriteWholeFile(dir.File("regions/a.bin"), saved);
    LumivexTest::WriteWholeFile(dir.File("regions/c.bin"), saved);
    LumivexTest::WriteWholeFile(dir.File("list.txt"), "a.jpg\nb.jpg\nc.jpg\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::remove(dir.File("errors.log").c_str());
        std::filesystem::remove_all(dir.File("out"));
        LumivexTest::WriteWholeFile(dir.File("regions/b.bin"), c.bytes);
        result = RunLumivex({"--batch", "list.txt", "--loadRegions", "regions", "--output", "out"},
                            dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")),
                  (std::vector<std::string>{"a.bin", "c.bin"}));
        EXPECT_EQ(ErrorLogMessages(dir),
                  "- [Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer ] " + c.error +
                      "\n- [Sandbox.yorn.mainLumivex ] Extracting interest points/descriptors "
                      "failed somehow.\n");
    }
}

// A point file the program writes reads back whatever the length of its
// lines: 400,000 histogram bins per channel give one point line of 2.4 MB,
// taken again with --loadRegions (which describes the point anew, to the
// same file) and with --codebook (one codeword, so the image's one cell
// holds its one point).
TEST(Driver, PointFileOfLongLinesReadsBackAsPointsAndAsCodebook)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    const std::vector<std::string> histogram = {"--descriptor", "rgbhistogram",
                                                "--descriptorBinCount", "400000"};
    std::vector<std::string> args = {"small.jpg", "--detector", "densesampling", "--ds_spacing",
                                     "50", "--output", "points.txt"};
    args.insert(args.end(), histogram.begin(), histogram.end());
    LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::string written = LumivexTest::ReadWholeFile(dir.File("points.txt"));
    ASSERT_EQ(written.compare(0, 17, "YORN1\n1200000\n1\n<"), 0) << written.substr(0, 40);
    ASSERT_GT(written.size(), 2400000u);

    args = {"small.jpg", "--loadRegions", "points.txt", "--output", "again.txt"};
    args.insert(args.end(), histogram.begin(), histogram.end());
    result = RunLumivex(args, dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), "");
    EXPECT_TRUE(LumivexTest::ReadWholeFile(dir.File("again.txt")) == written);

    args = {"small.jpg", "--detector", "densesampling", "--ds_spacing", "50",
            "--codebook", "points.txt", "--output", "coded.txt"};
    args.insert(args.end(), histogram.begin(), histogram.end());
    result = RunLumivex(args, dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), "");
    EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("coded.txt")),
              "YORN1\n1\n1\n<CIRCLE 1 1 0 0 0>; 1;\n");
}

TEST(Driver, ThrownTextStopsTheRunInOrder)
{
    TempDir dir;
    CopyFixture(dir, "palette_gray.png", "a.png");
    CopyFixture(dir, "palette_gray.png", "b.png");
    CopyFixture(dir, "palette_gray.png", "c.png");
    ::mkdir(dir.File("regions").c_str(), 0755);
    LumivexTest::WriteWholeFile(dir.File("regions/a.bin"), "YORN1\n0\n1\n<CIRCLE 2 2 1 0 0>;;\n");
    LumivexTest::WriteWholeFile(dir.File("regions/b.bin"), "YORN1\n0\n1\n<ELLIPSE 2 2 1 0 0>;;\n");
    LumivexTest::WriteWholeFile(dir.File("regions/c.bin"), "YORN1\n0\n1\n<CIRCLE 2 2 1 0 0>;;\n");
    LumivexTest::WriteWholeFile(dir.File("list.txt"), "a.png\nb.png\nc.png\n");
    const LumivexTest::ProcessResult result =
        RunLumivex({"--batch", "list.txt", "--loadRegions", "regions", "--output", "out"},
                   dir.Path());
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), std::vector<std::string>{"a.bin"});
    EXPECT_TRUE(Contains(ErrorLogMessages(dir),
                         "- [Sandbox.yorn.mainLumivex ] Stopped at b.png: Unsupported "
                         "serialization type!\n"))
        << ErrorLogMessages(dir);
    EXPECT_FALSE(Contains(result.out, "Completed in")) << result.out;
    EXPECT_FALSE(Contains(result.out, "Loaded c.png")) << result.out;
    EXPECT_EQ(result.err, "");
}

// In a batch, a --loadRegions line whose whole region word is another than
// "<CIRCLE" stops the run at its image; a line that ends before its region
// word is whole (cut inside it, or blank) is a damaged line: it fails its
// image only, and the images after it are described.
TEST(Driver, RegionWordOfALoadedPointLineStopsTheRunOnlyWhenWhole)
{
    const struct
    {
        const char* name;
        std::string b; // the point file of the second image
        bool stops;
        const char* error; // the reader's ERROR of a damaged line
    } cases[] = {
        {"another region", "YORN1\n0\n1\n<ELLIPSE 2 2 1 0 0>;;\n", true, nullptr},
        {"a longer word", "YORN1\n0\n1\n<CIRCLEX 2 2 1 0 0>;;\n", true, nullptr},
        {"cut after another whole word", "YORN1\n0\n1\n<ELLIPSE 2", true, nullptr},
        // The word begins after the line's leading blanks and one ";".
        {"a semicolon and a blank before the word", "YORN1\n0\n1\n; <CIRCLE 2 2 1 0 0>;;\n",
         true, nullptr},
        {"two semicolons before the word", "YORN1\n0\n1\n;;<CIRCLE 2 2 1 0 0>;;\n", true,
         nullptr},
        {"a tab before the word", "YORN1\n0\n1\n\t<CIRCLE 2 2 1 0 0>;;\n", true, nullptr},
        {"cut inside the region word", "YORN1\n0\n1\n<CIRC", false,
         "Truncated YORN1 file: line 4 of regions/b.bin, the last point line, is cut short"},
        {"a blank line", "YORN1\n0\n2\n<CIRCLE 2 2 1 0 0>;;\n\n<CIRCLE 2 2 1 0 0>;;\n", false,
         "Damaged YORN1 file: line 5 of regions/b.bin: 0 point values, fewer than the 5 of x, "
         "y, scale, orientation and cornerness"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const char* image : {"a.png", "b.png", "c.png"})
            CopyFixture(dir, "palette_gray.png", image);
        ::mkdir(dir.File("regions").c_str(), 0755);
        const std::string good = "YORN1\n0\n1\n<CIRCLE 2 2 1 0 0>;;\n";
        LumivexTest::WriteWholeFile(dir.File("regions/a.bin"), good);
        LumivexTest::WriteWholeFile(dir.File("regions/b.bin"), c.b);
        LumivexTest::WriteWholeFile(dir.File("regions/c.bin"), good);
        LumivexTest::WriteWholeFile(dir.File("list.txt"), "a.png\nb.png\nc.png\n");
        const LumivexTest::ProcessResult result =
            RunLumivex({"--batch", "list.txt", "--loadRegions", "regions", "--output", "out"},
                       dir.Path());
        if (c.stops) {
            EXPECT_EQ(result.exitStatus, 1) << result.out;
            EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")), std::vector<std::string>{"a.bin"});
            EXPECT_TRUE(Contains(ErrorLogMessages(dir),
                                 "- [Sandbox.yorn.mainLumivex ] Stopped at b.png: Unsupported "
                                 "serialization type!\n"))
                << ErrorLogMessages(dir);
            continue;
        }
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(LumivexTest::ListFolder(dir.File("out")),
                  (std::vector<std::string>{"a.bin", "c.bin"}));
        EXPECT_EQ(ErrorLogMessages(dir),
                  "- [Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer ] " +
                      std::string(c.error) +
                      "\n- [Sandbox.yorn.mainLumivex ] Extracting interest points/descriptors "
                      "failed somehow.\n");
        EXPECT_TRUE(Contains(result.out, "Completed in")) << result.out;
    }
}

// A point line may open with ";" after its leading blanks, where the value
// reader begins the line's region part: a --loadRegions file of such lines
// loads as the same file without the ";" (in a batch the images after it are
// described as well), and reads so as a codebook. A blank or a second ";"
// after it makes another region word (see
// RegionWordOfALoadedPointLineStopsTheRunOnlyWhenWhole).
TEST(Driver, PointLinesOpeningWithASemicolonReadAsWithoutIt)
{
    const std::string plain = "YORN1\n3\n2\n<CIRCLE 12.5 10 2.4 0 0.00031>; 0.1 0 0.25;\n"
                              "<CIRCLE 20 30 2 0 0>; 1 2 3;\n";
    const struct
    {
        const char* name;
        std::string bytes;
    } forms[] = {
        {"a semicolon", "YORN1\n3\n2\n;<CIRCLE 12.5 10 2.4 0 0.00031>; 0.1 0 0.25;\n"
                        ";<CIRCLE 20 30 2 0 0>; 1 2 3;\n"},
        {"blanks and a semicolon, CR LF, no last line feed",
         "YORN1\n3\n2\n  ;<CIRCLE 12.5 10 2.4 0 0.00031>; 0.1 0 0.25;\r\n"
         " ;<CIRCLE 20 30 2 0 0>; 1 2 3;"},
    };
    TempDir dir;
    for (const char* image : {"a.jpg", "b.jpg"})
        CopyFixture(dir, "rocket_small.jpg", image);
    ::mkdir(dir.File("regions").c_str(), 0755);
    LumivexTest::WriteWholeFile(dir.File("list.txt"), "a.jpg\nb.jpg\n");
    LumivexTest::WriteWholeFile(dir.File("regions/b.bin"), plain);
    const std::vector<std::string> load = {"--batch", "list.txt", "--loadRegions", "regions",
                                           "--descriptor", "none", "--output", "out"};
    const auto codebook = [](const std::string& file) {
        return std::vector<std::string>{"a.jpg", "--codebook", file, "--descriptor",
                                        "rgbhistogram", "--descriptorBinCount", "1", "--output",
                                        file + ".out"};
    };
    LumivexTest::WriteWholeFile(dir.File("regions/a.bin"), plain);
    LumivexTest::WriteWholeFile(dir.File("plain.txt"), plain);
    ASSERT_EQ(RunLumivex(load, dir.Path()).exitStatus, 0);
    ASSERT_EQ(RunLumivex(codebook("plain.txt"), dir.Path()).exitStatus, 0);
    const std::string loaded = LumivexTest::ReadWholeFile(dir.File("out/a.bin"));
    const std::string encoded = LumivexTest::ReadWholeFile(dir.File("plain.txt.out"));
    ASSERT_EQ(loaded, plain);
    ASSERT_EQ(ErrorLogMessages(dir), "");
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        std::filesystem::remove_all(dir.File("out"));
        LumivexTest::WriteWholeFile(dir.File("regions/a.bin"), form.bytes);
        LumivexTest::WriteWholeFile(dir.File("form.txt"), form.bytes);
        const LumivexTest::ProcessResult result = RunLumivex(load, dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("out/a.bin")), loaded);
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("out/b.bin")), loaded);
        EXPECT_EQ(RunLumivex(codebook("form.txt"), dir.Path()).exitStatus, 0);
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("form.txt.out")), encoded);
        EXPECT_EQ(ErrorLogMessages(dir), "");
    }
}

// A text of a point file that a message quotes (a first line other than
// "YORN1", the first bytes of a file of no known format, the region part of
// a line of another region type, a BINDESC1 region type) is shown as every
// message shows outside text: its first 40 bytes, "..." when more followed,
// and "?" for each control or non-ASCII byte, so that it can neither rewrite
// the terminal (a carriage return would make a refused line look like a good
// one) nor fill the log, however long the file's line.
TEST(Driver, PointFileTextsInMessagesAreShownInPartWithControlBytesAsQuestionMarks)
{
    const std::string ellipse = "<ELLIPSE 1 2 3 4 5>";
    const std::string circle = "<CIRCLE 1 2 3 4 5>";
    std::string longLine = "<ELLIPSE ";
    for (int i = 0; i < 1000000; ++i)
        longLine += "1 ";
    const std::string failed =
        "\n- [Sandbox.yorn.mainLumivex ] Extracting interest points/descriptors failed somehow.\n";
    const std::string stopped =
        "\n- [Sandbox.yorn.mainLumivex ] Stopped at small.jpg: Unsupported serialization type!\n";
    const struct
    {
        const char* name;
        std::string bytes;
        int exitStatus;
        std::string errors; // errors.log without its time stamps
    } cases[] = {
        {"a first line with control bytes", "YORN1\x1b[2J\r" + std::string(100, 'x') + "\n0\n0\n",
         0,
         "- [Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer ] Unsupported region format: "
         "YORN1?[2J?xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..." +
             failed},
        {"a file of no known format", "\x1b[31mRED\nmore\n", 0,
         "- [Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer ] Unknown format to read "
         "point descriptors from: ?[31mRED" +
             failed},
        {"another region, a carriage return and a good line",
         "YORN1\n0\n1\n" + ellipse + "\r" + circle + ";;\n", 1,
         "- [Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer ] Unsupported region: " +
             ellipse + "?" + circle + stopped},
        {"another region on a line of 2 MB", "YORN1\n0\n1\n" + longLine + ">;;\n", 1,
         "- [Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer ] Unsupported region: " +
             longLine.substr(0, 40) + "..." + stopped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        CopyFixture(dir, "rocket_small.jpg", "small.jpg");
        LumivexTest::WriteWholeFile(dir.File("points.txt"), c.bytes);
        const LumivexTest::ProcessResult result = RunLumivex(
            {"small.jpg", "--loadRegions", "points.txt", "--output", "out.txt"}, dir.Path());
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.out.substr(0, 2000);
        EXPECT_EQ(ErrorLogMessages(dir), c.errors);
        EXPECT_LT(result.out.size(), 4000u);
    }

    // A BINDESC1 region type is eight bytes; another than CIRCLE is named in
    // a WARN, shown the same way.
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    std::string binary = "BINDESC1\x1b[2JCIRC";
    const std::uint32_t header[4] = {5, 0, 1, 8};
    const double point[5] = {2, 2, 1, 0, 0};
    binary.append(reinterpret_cast<const char*>(header), sizeof(header));
    binary.append(reinterpret_cast<const char*>(point), sizeof(point));
    LumivexTest::WriteWholeFile(dir.File("points.bin"), binary);
    const LumivexTest::ProcessResult result = RunLumivex(
        {"small.jpg", "--loadRegions", "points.bin", "--output", "out.txt"}, dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_TRUE(Contains(result.out, "Data type of file read is not CIRCLE, but '?[2JCIRC'"))
        << result.out;
    EXPECT_FALSE(Contains(result.out, "\x1b")) << result.out;

    // The reader names a point file as a message shows a name: a terminal
    // escape and a carriage return in it as '?'.
    const struct
    {
        const char* bytes;
        const char* error;
    } named[] = {
        {"YORN1\n4\n",
         "Truncated YORN1 file: the descriptor and point counts of p?[2J?.txt are missing"},
        {"YORN1\n0\n1\n<CIRCLE 1 2 3 4 5>; 6;\n",
         "Damaged YORN1 file: line 4 of p?[2J?.txt: 1 descriptor values, not the 0 of the header"},
    };
    for (const auto& c : named) {
        SCOPED_TRACE(c.bytes);
        TempDir escaped;
        CopyFixture(escaped, "rocket_small.jpg", "small.jpg");
        LumivexTest::WriteWholeFile(escaped.File("p\x1b[2J\r.txt"), c.bytes);
        const LumivexTest::ProcessResult run = RunLumivex(
            {"small.jpg", "--loadRegions", "p\x1b[2J\r.txt", "--output", "out.txt"},
            escaped.Path());
        EXPECT_EQ(run.exitStatus, 0) << run.out;
        EXPECT_EQ(ErrorLogMessages(escaped),
                  "- [Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer ] " +
                      std::string(c.error) + failed);
        EXPECT_FALSE(Contains(run.out, "\x1b")) << run.out;
    }
}

// A point file that cannot be written fails the image, and the ERROR names
// it: a full device, or a file that exists while the ini file forbids
// replacing it (which keeps its contents).
TEST(Driver, PointFileThatCannotBeWrittenFailsTheImage)
{
    struct Case
    {
        const char* output;
        const char* ini; // lumivex.ini, when not null
        const char* errors;
    };
    const Case cases[] = {
        {"/dev/full", nullptr,
         "- [Oskavi.Util.IOBufferFile ] Failed to complete /dev/full\n"
         "- [Oskavi.Core.Feature.InterestPointFeature ] Could not write the point file /dev/full\n"},
        {"out.txt", "override 0\n",
         "- [Oskavi.Persistency.FileSystem ] out.txt already exists, will not override!\n"
         "- [Oskavi.Persistency.File ] Can't get write buffer for invalid file\n"
         "- [Oskavi.Core.Feature.InterestPointFeature ] Could not write the point file out.txt\n"},
    };
    for (const Case& c : cases) {
        if (c.output[0] == '/' && !LumivexTest::PathExists(c.output))
            continue; // no full device here
        TempDir dir;
        CopyFixture(dir, "palette_gray.png", "a.png");
        if (c.ini)
            LumivexTest::WriteWholeFile(dir.File("lumivex.ini"), c.ini);
        LumivexTest::WriteWholeFile(dir.File("out.txt"), "kept");
        const LumivexTest::ProcessResult result =
            RunLumivex({"a.png", "--detector", "dense", "--output", c.output}, dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << c.output << "\n" << result.out;
        EXPECT_EQ(ErrorLogMessages(dir),
                  std::string(c.errors) +
                      "- [Sandbox.yorn.mainLumivex ] Extracting interest points/descriptors "
                      "failed somehow.\n")
            << c.output;
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("out.txt")), "kept") << c.output;
    }
}

} // namespace
