// The program run whole with a codebook: the encoded rows, point selectors and
// the codebook and reduction files it reads.

#include "support/DriverRunSupport.h"
#include "support/CodebookFiles.h"
#include "support/PngFixture.h"
#include "support/PointFileSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace LumivexTest;

// The BLAS works on one thread whatever the environment asks for: a product
// split over threads may end in other last bits. The program is run against
// the threaded OpenBLAS asked for 8 threads, with a stand-in for cblas_dgemm
// preloaded that records, at every product, how many threads the BLAS would
// split it over. Every product of a codebook encoding (dense SIFT descriptors
// weighted by the soft assignment onto themselves) must see one, and the
// encoding must be the one made with the serial OpenBLAS.
TEST(Driver, BlasIsHeldToOneThreadWhateverTheEnvironmentAsksFor)
{
    const std::string threadedDir = LUMIVEX_OPENBLAS_PTHREAD_DIR;
    ASSERT_TRUE(LumivexTest::PathExists(threadedDir + "/libopenblas.so.0"))
        << "no threaded OpenBLAS in " << threadedDir
        << ": scripts/install-deps.sh installs libopenblas0-pthread for the tests";
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    const std::vector<std::string> dense = {"small.jpg", "--detector", "none", "--descriptor",
                                            "dift", "--ds_scales", "4-4", "--outputFormat",
                                            "binary"};
    std::vector<std::string> args = dense;
    args.insert(args.end(), {"--output", "codebook.bin"});
    LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    args = dense;
    args.insert(args.end(), {"--codebook", "codebook.bin", "--codebookMode", "unc",
                             "--codebookSigma", "0.2", "--output", "serial.bin"});
    result = RunLumivex(args, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;

    args.back() = "threaded.bin";
    // The stand-in is loaded ahead of the sanitizer runtime, which would
    // otherwise refuse to start.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions =
        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
        "verify_asan_link_order=0";
    // The threaded OpenBLAS maps a working buffer for each of its threads:
    // 1.1 GiB of address space for 8, little of it resident, where no other
    // run comes near 1 GiB.
    LumivexTest::RunBounds bounds;
    bounds.memoryBytes = std::uint64_t(4) << 30;
    result = RunLumivex(args, dir.Path(),
                        {"LD_LIBRARY_PATH=" + threadedDir,
                         std::string("LD_PRELOAD=") + LUMIVEX_BLAS_PROBE,
                         "LUMIVEX_BLAS_PROBE=" + dir.File("probe.txt"), "OPENBLAS_NUM_THREADS=8",
                         "OMP_NUM_THREADS", "GOTO_NUM_THREADS", asanOptions},
                        bounds);
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;

    // One line per product: the BLAS's threads for it, its build (1: the
    // threaded one) and the threads of the process.
    std::istringstream probe(LumivexTest::ReadWholeFile(dir.File("probe.txt")));
    int blasThreads = 0;
    int build = 0;
    int processThreads = 0;
    int products = 0;
    while (probe >> blasThreads >> build >> processThreads) {
        ++products;
        ASSERT_EQ(build, 1) << "product " << products << " was not made by the threaded OpenBLAS";
        if (processThreads < 2)
            GTEST_SKIP() << "the threaded OpenBLAS started no worker here (one processor)";
        EXPECT_EQ(blasThreads, 1) << "product " << products << " of a process of "
                                  << processThreads << " threads";
    }
    EXPECT_GT(products, 0);
    EXPECT_TRUE(LumivexTest::ReadWholeFile(dir.File("threaded.bin")) ==
                LumivexTest::ReadWholeFile(dir.File("serial.bin")));
}

TEST(Driver, CodebookWritesOneHistogramPerPyramidCell)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::ProcessResult result = RunLumivex(
        {"small.jpg", "--descriptor", "sift", "--outputFormat", "binary", "--output", "sift.bin"},
        dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const LumivexTest::PointFileContents sift = LumivexTest::ReadPointFile(dir.File("sift.bin"));
    const std::size_t k = sift.descriptors.size();
    ASSERT_GT(k, 4u);
    // Every descriptor is its own nearest codeword only when no two are equal.
    std::vector<std::vector<double>> sorted = sift.descriptors;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

    // The image's own descriptors as codebook: each point votes for its own
    // codeword, so the whole-image cell holds 1/k everywhere and each
    // codeword lands in exactly one quadrant, with equal shares there.
    result = RunLumivex({"small.jpg", "--descriptor", "sift", "--codebook", "sift.bin",
                         "--pointSelector", "pyramid-1x1-2x2", "--outputFormat", "binary",
                         "--output", "cells.bin"},
                        dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), "");
    const LumivexTest::PointFileContents cells = LumivexTest::ReadPointFile(dir.File("cells.bin"));
    ASSERT_EQ(cells.descriptorLength, static_cast<int>(k));
    ASSERT_EQ(cells.descriptors.size(), 5u);
    // A cell row's point is (0, 0), written 1-based like every position.
    for (const std::vector<double>& point : cells.points)
        EXPECT_EQ(point, (std::vector<double>{1, 1, 0, 0, 0}));
    for (std::size_t w = 0; w < k; ++w)
        EXPECT_NEAR(cells.descriptors[0][w], 1.0 / k, 1e-15) << "codeword " << w;
    std::vector<int> quadrants(k, 0);
    for (std::size_t c = 1; c < 5; ++c) {
        const std::vector<double>& cell = cells.descriptors[c];
        const std::size_t members = k - std::count(cell.begin(), cell.end(), 0.0);
        for (std::size_t w = 0; w < k; ++w) {
            if (cell[w] == 0.0)
                continue;
            ++quadrants[w];
            EXPECT_NEAR(cell[w], 1.0 / members, 1e-15) << "cell " << c << " codeword " << w;
        }
    }
    EXPECT_EQ(quadrants, std::vector<int>(k, 1));

    // Codewords of another length stop the run at the first image.
    LumivexTest::WriteWholeFile(dir.File("short.txt"), "YORN1\n2\n1\n<CIRCLE 1 1 1 0 0>; 0 1;\n");
    result = RunLumivex({"small.jpg", "--descriptor", "sift", "--codebook", "short.txt",
                         "--output", "short.bin"},
                        dir.Path());
    EXPECT_EQ(result.exitStatus, 1) << result.out;
    EXPECT_FALSE(LumivexTest::PathExists(dir.File("short.bin")));
    EXPECT_TRUE(Contains(ErrorLogMessages(dir),
                         "- [Sandbox.yorn.mainLumivex ] Stopped at small.jpg: Dimensionality "
                         "mismatch!\n"))
        << ErrorLogMessages(dir);
}

// An image in which the detector finds no point is encoded as an image whose
// cells are all empty: one zero row per cell, as long as the encoding, so
// that one row per cell per image stays true across a batch. "hardindex"
// writes a row per point, so none.
TEST(Driver, CodebookGivesAnImageWithoutPointsAZeroRowPerCell)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::PngFixture flat;
    flat.width = 16;
    flat.height = 16;
    flat.pixels.assign(16 * 16, '\x80');
    LumivexTest::WriteWholeFile(dir.File("flat.png"), LumivexTest::MakePng(flat));
    LumivexTest::WriteWholeFile(dir.File("list.txt"), "small.jpg\nflat.png\n");
    std::string words = "YORN1\n128\n3\n";
    for (int w = 0; w < 3; ++w) {
        words += "<CIRCLE 1 1 1 0 0>;";
        for (int v = 0; v < 128; ++v)
            words += " " + std::to_string((v * (w + 3)) % 41);
        words += ";\n";
    }
    LumivexTest::WriteWholeFile(dir.File("words.txt"), words);

    struct Case
    {
        const char* name;
        std::vector<std::string> options;
        std::size_t cells; // rows of the flat image
        int length;        // of each row
        double corner;     // where a row's point (0, 0) is written
    };
    const Case cases[] = {
        {"hard, 1x1 and 2x2", {"--pointSelector", "pyramid-1x1-2x2"}, 5, 3, 1},
        {"hard, whole image", {}, 1, 3, 1},
        {"hard, two grid cells, text", {"--pointSelector", "P2x2#0+P2x2#3", "--outputFormat", ""}, 2, 3, 1},
        {"unc", {"--codebookMode", "unc", "--codebookSigma", "50", "--pointSelector", "pyramid-1x1-2x2"}, 5, 3, 1},
        {"sig0", {"--codebookMode", "sig0", "--pointSelector", "pyramid-1x1-2x2"}, 5, 3 * 128, 1},
        {"border of 2", {"--borderWidth", "2", "--pointSelector", "pyramid-1x1-2x2"}, 5, 3, 3},
        {"hardindex", {"--codebookMode", "hardindex", "--pointSelector", "pyramid-1x1-2x2"}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::remove(dir.File("out/small.bin").c_str());
        ::remove(dir.File("out/flat.bin").c_str());
        std::vector<std::string> args = {"--batch",    "list.txt",  "--descriptor",  "sift",
                                         "--codebook", "words.txt", "--outputFormat", "binary",
                                         "--output",   "out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        ASSERT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), "");
        // The image with points has a row per cell as well.
        const LumivexTest::PointFileContents small =
            LumivexTest::ReadPointFile(dir.File("out/small.bin"));
        if (c.cells > 0) {
            EXPECT_EQ(small.points.size(), c.cells);
            EXPECT_EQ(small.descriptorLength, c.length);
        }
        const std::string bytes = LumivexTest::ReadWholeFile(dir.File("out/flat.bin"));
        const LumivexTest::PointFileContents empty =
            LumivexTest::ReadPointFile(dir.File("out/flat.bin"));
        ASSERT_EQ(empty.points.size(), c.cells);
        EXPECT_EQ(empty.descriptorLength, c.length);
        for (std::size_t r = 0; r < c.cells; ++r) {
            EXPECT_EQ(empty.points[r], (std::vector<double>{c.corner, c.corner, 0, 0, 0})) << r;
            EXPECT_EQ(empty.descriptors[r], std::vector<double>(c.length, 0.0)) << r;
        }
        if (c.options.size() > 3 && c.options[3] == "") {
            std::string text = "YORN1\n3\n2\n";
            for (std::size_t r = 0; r < c.cells; ++r)
                text += "<CIRCLE 1 1 0 0 0>; 0 0 0;\n";
            EXPECT_EQ(bytes, text);
        } else {
            EXPECT_EQ(BinaryHeaderCounts(bytes),
                      (std::vector<std::uint32_t>{5, static_cast<std::uint32_t>(c.length),
                                                  static_cast<std::uint32_t>(c.cells), 8}));
        }
    }
}

// How a codebook run takes a pointSelector: refused (sameAs null), the run
// stopping before the first image with nothing written and an ERROR that
// names the value, or as the plain cell list sameAs, whose rows it writes
// byte for byte.
struct PointSelectorCase
{
    const char* pointSelector;
    const char* sameAs;
    std::size_t rows;
};

void ExpectPointSelectorsTaken(const std::vector<PointSelectorCase>& cases)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::WriteWholeFile(
        dir.File("words.raw"),
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 2, nr: 1\n"
        "0.5 0.5 0.5 0.5 0.5 0.5\n1 0 1 0 1 0\n");
    const auto run = [&dir](const std::string& pointSelector, const std::string& output) {
        ::remove(dir.File("errors.log").c_str());
        return RunLumivex({"small.jpg", "--descriptor", "rgbhistogram", "--descriptorBinCount",
                           "2", "--codebook", "words.raw", "--pointSelector", pointSelector,
                           "--outputFormat", "binary", "--output", output},
                          dir.Path());
    };
    for (const PointSelectorCase& c : cases) {
        const std::string label = std::string("\"") + c.pointSelector + "\"";
        ::remove(dir.File("out.bin").c_str());
        LumivexTest::ProcessResult result = run(c.pointSelector, "out.bin");
        if (!c.sameAs) {
            EXPECT_EQ(result.exitStatus, 1) << label << "\n" << result.out;
            const std::string stopped = "- [Sandbox.yorn.mainLumivex ] Stopped before the "
                                        "first image: Unknown pointSelector " +
                                        label + ": ";
            const std::string errors = ErrorLogMessages(dir);
            EXPECT_EQ(errors.compare(0, stopped.size(), stopped), 0) << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
            EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.bin"))) << label;
            EXPECT_FALSE(Contains(result.out, "Loaded small.jpg")) << label;
            continue;
        }
        EXPECT_EQ(result.exitStatus, 0) << label << "\n" << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), "") << label;
        EXPECT_EQ(LumivexTest::ReadPointFile(dir.File("out.bin")).descriptors.size(), c.rows)
            << label;
        result = run(c.sameAs, "plain.bin");
        ASSERT_EQ(result.exitStatus, 0) << c.sameAs;
        EXPECT_TRUE(LumivexTest::ReadWholeFile(dir.File("out.bin")) ==
                      LumivexTest::ReadWholeFile(dir.File("plain.bin")))
            << label;
    }
}

// A pointSelector that yields no cell, holds cells after an empty piece or
// has a cell that goes on after its last number stops the run before the
// first image, as an unknown cell does; the texts that read as a plain list
// write the rows of that list.
TEST(Driver, PointSelectorsThatLoseCellsStopTheRun)
{
    ExpectPointSelectorsTaken({
        {"+", nullptr, 0},
        {"++P1x1#0", nullptr, 0},
        {"P1x1#0+++P2x2#0", nullptr, 0},
        {"P1x1#0abc", nullptr, 0},
        {"P1x1#0 abc", nullptr, 0},
        {"P1x1#0+P2x2#", nullptr, 0},
        {"+P1x1#0", "P1x1#0", 1},
        {"P1x1#0+", "P1x1#0", 1},
        {"P1x1#0++P2x2#1", "P1x1#0+P2x2#1", 2},
        {"P1x1#0 + P2x2#3 ", "P1x1#0+P2x2#3", 2},
        {"pyramid-1x1-2x2", "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3", 5},
    });
}

// Every field of a cell is read whole, white space around it aside: a field
// that is missing or is not wholly a number of its kind stops the run before
// the first image instead of being read by its leading number, and every
// spelling that is taken writes the bytes of its plain one.
TEST(Driver, PointSelectorCellFieldsAreReadWhole)
{
    ExpectPointSelectorsTaken({
        // Grid sizes and cell numbers.
        {"P2.5x2#0", nullptr, 0},
        {"P2abcx2#0", nullptr, 0},
        {"P2x2abc#1", nullptr, 0},
        {"P2x2.9#0", nullptr, 0},
        {"P2x2", nullptr, 0},
        {"P2#0", nullptr, 0},
        {"P2x0x10#0", nullptr, 0},
        {"P2e10x1#0", nullptr, 0},
        {"P1x1#99999999999", nullptr, 0},
        {"P1x1#0+P2x2.5#0", nullptr, 0},
        // Box bounds.
        {"Babc#5/1#5", nullptr, 0},
        {"B5abc#5/1#5", nullptr, 0},
        {"B1#nan/1#5", nullptr, 0},
        {"B1#5/-NaN#5", nullptr, 0},
        {"B0x10#50/1#50", nullptr, 0},
        {"B1#infinite/1#50", nullptr, 0},
        {"B#50/1#50", nullptr, 0},
        {"B1#50//1#50", nullptr, 0},
        // A delimiter doubled or standing first leaves a field empty.
        {"Px2x2#0", nullptr, 0},
        {"P2x#2#0", nullptr, 0},
        {"B#1#80/1#50", nullptr, 0},
        {"B1#/80/1#50", nullptr, 0},
        {"B1#80/#1#50", nullptr, 0},
        // Whole numbers in other forms, and infinite bounds in every field.
        {"P2.0x2#0", "P2x2#0", 1},
        {"P1e1x1#3", "P10x1#3", 1},
        {"P2x20e-1#3", "P2x2#3", 1},
        {"B1#30/1#inf", "B1#30/1#1000000", 1},
        {"B1#inf/1#30", "B1#1000000/1#30", 1},
        // (A bound's own "+" sign would cut the cell list there.)
        {"B1#30/-INF#Infinity", "B1#30/-1000000#1000000", 1},
        {"B-inf#inf/-inf#inf", "P1x1#0", 1},
        {"B-1e999#1e999/-1e999#1e999", "P1x1#0", 1},
        // The spellings that worked before write what they wrote.
        {"P1x1#0", "", 1},
        {" P 2 x 2 # 3 ", "P2x2#3", 1},
        // Beyond the grid and before it: an empty cell.
        {"P2x2#4", "B0#0/0#0", 1},
        {"P2x2#-1", "B0#0/0#0", 1},
        {"B 1 # 100 / 1 # 50 ", "B1#100/1#50", 1},
        {"B1#100.0/1#5e1", "B1#100/1#50", 1},
        {"pyramid-1x1", "P1x1#0", 1},
        {"pyramid-1x1-2x2", "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3", 5},
        {"pyramid-1x1-2x2-3x1", "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P3x1#0+P3x1#1+P3x1#2", 8},
        {"pyramid-1x1-1x3", "P1x1#0+P1x3#0+P1x3#1+P1x3#2", 4},
        {"pyramid-1x1-2x2-1x3", "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P1x3#0+P1x3#1+P1x3#2", 8},
        {"pyramid-1x1-2x2-4x4",
         "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P4x4#0+P4x4#1+P4x4#2+P4x4#3+P4x4#4+P4x4#5+P4x4#6+"
         "P4x4#7+P4x4#8+P4x4#9+P4x4#10+P4x4#11+P4x4#12+P4x4#13+P4x4#14+P4x4#15",
         21},
        {"pyramid-1x1-2x2-4x4-1x3",
         "P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P4x4#0+P4x4#1+P4x4#2+P4x4#3+P4x4#4+P4x4#5+P4x4#6+"
         "P4x4#7+P4x4#8+P4x4#9+P4x4#10+P4x4#11+P4x4#12+P4x4#13+P4x4#14+P4x4#15+P1x3#0+P1x3#1+"
         "P1x3#2",
         24},
    });
}

// A refused pointSelector is named in the message that stops the run, with
// the cell that fails (its place in the list counted from 1) or the cells
// that would be lost, each shown as outside text is.
TEST(Driver, RefusedPointSelectorIsNamedWithItsCell)
{
    const std::string cell =
        ", is neither a grid cell P<nx>x<ny>#<cell> (nx and ny whole numbers from 1, cell an "
        "integer) nor a box B<x1>#<x2>/<y1>#<y2> (each bound a decimal number or inf)";
    const struct
    {
        std::string pointSelector;
        std::string refusal; // after "Unknown pointSelector "
    } cases[] = {
        {"pyramid-2x2", "\"pyramid-2x2\": its cell 1, \"pyramid-2x2\"" + cell},
        {"P1x1#0+P2x2#0+P2.5x2#0", "\"P1x1#0+P2x2#0+P2.5x2#0\": its cell 3, \"P2.5x2#0\"" + cell},
        {"B1#100/1#50+B1#nan/1#5", "\"B1#100/1#50+B1#nan/1#5\": its cell 2, \"B1#nan/1#5\"" + cell},
        {" P1x1#0 + P2x2 ", "\" P1x1#0 + P2x2 \": its cell 2, \"P2x2 \"" + cell},
        // Control bytes are shown as '?', and a long value is cut after 40
        // bytes; the cell is shown whole.
        {"P1x1#0+P\x01\t", "\"P1x1#0+P??\": its cell 2, \"P??\"" + cell},
        {"P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P3x1#0+B1#2/3",
         "\"P1x1#0+P2x2#0+P2x2#1+P2x2#2+P2x2#3+P3x1#...\": its cell 7, \"B1#2/3\"" + cell},
        {"+", "\"+\": it names no cell"},
        {"P1x1#0+++P2x2#0", "\"P1x1#0+++P2x2#0\": an empty piece (a \"+\" doubled, or one too "
                            "many at the start) ends its cells, and \"P2x2#0\" after it would "
                            "be left out"},
        {"++P1x1#0", "\"++P1x1#0\": an empty piece (a \"+\" doubled, or one too many at the "
                     "start) ends its cells, and \"P1x1#0\" after it would be left out"},
    };
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::WriteWholeFile(
        dir.File("words.raw"),
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 2, nr: 1\n"
        "0.5 0.5 0.5 0.5 0.5 0.5\n1 0 1 0 1 0\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointSelector);
        ::remove(dir.File("errors.log").c_str());
        const LumivexTest::ProcessResult result =
            RunLumivex({"small.jpg", "--descriptor", "rgbhistogram", "--descriptorBinCount", "2",
                        "--codebook", "words.raw", "--pointSelector", c.pointSelector,
                        "--output", "out.txt"},
                       dir.Path());
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), "- [Sandbox.yorn.mainLumivex ] Stopped before the first "
                                         "image: Unknown pointSelector " +
                                             c.refusal + "\n");
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.txt")));
    }
}

// A codebook or reduction file that the options name and that yields no
// matrix stops the run before its first image: a run without it would write
// per-point descriptors, or unreduced ones, where encodings were asked for.
// The last ERROR is the driver's, after the reader's own report of the cause.
TEST(Driver, CodebookOrReductionThatCannotBeReadStopsTheRun)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    const std::vector<std::string> args = {"small.jpg", "--descriptor", "sift", "--outputFormat",
                                           "binary", "--output", "out.bin"};
    LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    LumivexTest::WriteWholeFile(dir.File("words.bin"), LumivexTest::ReadWholeFile(dir.File("out.bin")));
    const std::string withoutCodebook = LumivexTest::ReadWholeFile(dir.File("out.bin"));

    std::string codeword(128 * 8, '\0');
    const double nan = std::nan("");
    std::memcpy(&codeword[8 * 5], &nan, sizeof(nan));
    std::string points(5 * 8, '\0');
    std::string bindesc = std::string("BINDESC1") + "CIRCLE  ";
    for (std::uint32_t count : {5u, 128u, 1u, 8u})
        bindesc.append(reinterpret_cast<const char*>(&count), 4);
    std::string realHeader = "version: 1, binary: 1, type: real64, elemSize: 1, width: 128, "
                             "height: 10, nr: 1";
    realHeader.resize(200, '\0');
    std::string text = "version: 1, binary: 0, type: real64, elemSize: 1, width: 128, height: 1, "
                       "nr: 1\n0 inf ";
    for (int i = 2; i < 128; ++i)
        text += "0 ";
    std::string tableHeader = "oskavitableversion: 2, columns: 2, size: 3\n";
    tableHeader.resize(1152, '\0');
    LumivexTest::WriteWholeFile(dir.File("short.raw"), realHeader + std::string(16, '\x01'));
    // Ten codewords of 0.5 under a header whose nr is not a whole number.
    std::string notWhole = "version: 1, binary: 1, type: real64, elemSize: 1, width: 128, "
                           "height: 10, nr: 1.5";
    notWhole.resize(200, '\0');
    const double half = 0.5;
    for (int i = 0; i < 1280; ++i)
        notWhole.append(reinterpret_cast<const char*>(&half), sizeof(half));
    LumivexTest::WriteWholeFile(dir.File("nr.raw"), notWhole);
    LumivexTest::WriteWholeFile(dir.File("ids.tab"),
                                tableHeader + "version: 1, binary: 0, type: uint64, elemSize: 1, "
                                              "width: 3, height: 0, nr: 9223372036854775807\n");
    LumivexTest::WriteWholeFile(dir.File("text.raw"), text);
    // 128 values and one more.
    std::string extra = "version: 1, binary: 0, type: real64, elemSize: 1, width: 128, height: 1, "
                        "nr: 1\n";
    for (int i = 0; i < 129; ++i)
        extra += "0.5 ";
    LumivexTest::WriteWholeFile(dir.File("extra.raw"), extra + "\n");
    LumivexTest::WriteWholeFile(dir.File("nan.bin"), bindesc + points + codeword);
    LumivexTest::WriteWholeFile(dir.File("empty.bin"), "");
    LumivexTest::WriteWholeFile(dir.File("cut.bin"), withoutCodebook.substr(0, 1000));
    // A text codebook whose second codeword lost 100 of its 128 values.
    std::string whole = "<CIRCLE 10 20 2 0 0>;";
    std::string damaged = whole;
    for (int i = 0; i < 128; ++i) {
        whole += " " + std::to_string(i);
        if (i < 28)
            damaged += " " + std::to_string(i);
    }
    LumivexTest::WriteWholeFile(dir.File("damaged.txt"),
                                "YORN1\n128\n3\n" + whole + ";\n" + damaged + ";\n" + whole + ";\n");
    // A text codebook of 2 codewords whose header counts 1.
    LumivexTest::WriteWholeFile(dir.File("uncounted.txt"),
                                "YORN1\n128\n1\n" + whole + ";\n" + whole + ";\n");
    // Text codebooks with a blank line among the codewords, and cut inside
    // the region word of the last.
    LumivexTest::WriteWholeFile(dir.File("blank.txt"),
                                "YORN1\n128\n3\n" + whole + ";\n\n" + whole + ";\n");
    LumivexTest::WriteWholeFile(dir.File("cutword.txt"), "YORN1\n128\n2\n" + whole + ";\n<CIRC");
    ::mkdir(dir.File("folder.raw").c_str(), 0755);

    const std::string driver = "- [Sandbox.yorn.mainLumivex ] ";
    struct Case
    {
        std::string file;
        std::string error; // the driver's, once the option is given
    };
    const Case cases[] = {
        {"missing.raw", "IOBuffer is 0"},
        {"folder.raw", "IOBuffer is 0"},
        {"empty.bin", "no values read from empty.bin"},
        {"cut.bin", "no values read from cut.bin"},
        {"damaged.txt", "no values read from damaged.txt"},
        {"uncounted.txt", "no values read from uncounted.txt"},
        {"blank.txt", "no values read from blank.txt"},
        {"cutword.txt", "no values read from cutword.txt"},
        {"short.raw", "no values read from short.raw"},
        {"nr.raw", "no values read from nr.raw"},
        {"ids.tab", "no values read from ids.tab"},
        {"text.raw", "value inf at row 0, column 1 of text.raw is not finite"},
        {"extra.raw", "no values read from extra.raw"},
        {"nan.bin", "value nan at row 0, column 5 of nan.bin is not finite"},
    };
    // Named on the command line or in the ini file; as codebook, or as
    // reduction matrix beside a codebook that can be read.
    const struct
    {
        const char* name;
        const char* option;
        bool inIniFile;
    } ways[] = {
        {"codebook", "codebook", false},
        {"codebook in ini", "codebook", true},
        {"reduction", "descriptorReduce", false},
        {"reduction in ini", "descriptorReduce", true},
    };
    for (const auto& way : ways) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way.name) + " " + c.file);
            ::remove(dir.File("errors.log").c_str());
            ::remove(dir.File("out.bin").c_str());
            ::remove(dir.File("lumivex.ini").c_str());
            std::vector<std::string> run = args;
            const bool reduce = std::string(way.option) == "descriptorReduce";
            if (reduce)
                run.insert(run.end(), {"--codebook", "words.bin"});
            if (way.inIniFile)
                LumivexTest::WriteWholeFile(dir.File("lumivex.ini"),
                                            std::string(way.option) + " " + c.file + "\n");
            else
                run.insert(run.end(), {std::string("--") + way.option, c.file});
            result = RunLumivex(run, dir.Path());
            EXPECT_EQ(result.exitStatus, 1) << result.out;
            const std::string errors = ErrorLogMessages(dir);
            const std::string last = driver + (reduce ? "SetCodebook-reduce: " : "SetCodebook: ") +
                                     c.error + "\n";
            EXPECT_TRUE(errors.size() >= last.size() &&
                        errors.compare(errors.size() - last.size(), last.size(), last) == 0)
                << errors;
            EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.bin")));
            EXPECT_FALSE(Contains(result.out, "Loaded codebook")) << result.out;
            EXPECT_FALSE(Contains(result.out, "Loaded small.jpg")) << result.out;
        }
    }

    // Without a codebook a reduction file is not read: the run is the one
    // without either.
    ::remove(dir.File("errors.log").c_str());
    ::remove(dir.File("lumivex.ini").c_str());
    std::vector<std::string> run = args;
    run.insert(run.end(), {"--descriptorReduce", "missing.raw"});
    result = RunLumivex(run, dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), "");
    EXPECT_TRUE(LumivexTest::ReadWholeFile(dir.File("out.bin")) == withoutCodebook);
}

// A codebook or reduction file in binary form ends where its header says: a
// BINDESC1 file after its descriptors, a raw array file after its values or
// compressed blocks, a table file after its last column. Any byte after that
// stops the run before its first image, with the reader's ERROR naming the
// file and the byte at which the extra bytes begin. The same files without
// them give the codewords of the text codebook.
TEST(Driver, BinaryCodebookWithBytesAfterItsDataStopsTheRun)
{
    using LumivexTest::CodebookKind;
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    // Two codewords of rgbhistogram's 6 values, and a reduction that keeps
    // them as they are.
    const std::vector<std::vector<double>> rows = {{0.5, 0.5, 0.5, 0.5, 0.5, 0.5},
                                                   {1, 0, 1, 0, 1, 0}};
    std::vector<std::vector<double>> identity(6, std::vector<double>(6, 0.0));
    for (int i = 0; i < 6; ++i)
        identity[i][i] = 1.0;
    const auto words = LumivexTest::MatrixOf(rows);
    const auto keep = LumivexTest::MatrixOf(identity);
    LumivexTest::WriteWholeFile(
        dir.File("words.raw"),
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 2, nr: 1\n"
        "0.5 0.5 0.5 0.5 0.5 0.5\n1 0 1 0 1 0\n");
    const std::vector<std::string> args = {"small.jpg", "--detector", "densesampling",
                                           "--ds_spacing", "20", "--descriptor", "rgbhistogram",
                                           "--descriptorBinCount", "2", "--output", "out.txt"};
    std::vector<std::string> run = args;
    run.insert(run.end(), {"--codebook", "words.raw"});
    LumivexTest::ProcessResult result = RunLumivex(run, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::string expected = LumivexTest::ReadWholeFile(dir.File("out.txt"));

    const std::string driver = "- [Sandbox.yorn.mainLumivex ] ";
    const std::string col2 = "- [Oskavi.Core.Table.Read ] col2 has different size than col1\n";
    struct Case
    {
        CodebookKind kind;
        const char* file;
        const char* keepFile;
        // Where the data of the codebook and of the reduction end, counted
        // from the layouts; -1 for the compressed form: its file size.
        long long wordsEnd, keepEnd;
        std::string reader; // the reader's ERROR line up to "at byte "
        std::string declares; // the rest of it, for the codebook and for the reduction
        std::string keepDeclares;
        std::string after;  // the lines between the reader's and the driver's
    };
    const std::string raw = "- [Oskavi.Core.Array.ReadRaw ] Bytes after the last value at byte ";
    const std::string bindesc =
        "- [Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer ] Damaged BINDESC1 file: the "
        "header promises ";
    const Case cases[] = {
        // 32 + 8 x 2 x (5 + 6) and 32 + 8 x 6 x (5 + 6).
        {CodebookKind::Bindesc1, "words.bin", "keep.bin", 208, 560, bindesc, "2 points of 5 values and 6 "
         "descriptor values, but ", "6 points of 5 values and 6 descriptor values, but ", ""},
        // 200 + 2 x 6 x 8 and 200 + 6 x 6 x 8.
        {CodebookKind::Raw, "words.plain", "keep.plain", 296, 488, raw, "(the header declares 12 values)",
         "(the header declares 36 values)", ""},
        {CodebookKind::RawCompressed, "words.zlib", "keep.zlib", -1, -1, raw, "(the header declares 12 values)",
         "(the header declares 36 values)", ""},
        // 1152 + (200 + 2 x 2 x 8) + 296 and 1152 + (200 + 2 x 6 x 8) + 488.
        {CodebookKind::Table, "words.tab", "keep.tab", 1680, 1936, raw, "(the header declares 12 values)",
         "(the header declares 36 values)", col2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(LumivexTest::CodebookKindName(c.kind));
        const std::string wordBytes = LumivexTest::CodebookFileBytes(*words, c.kind);
        const std::string keepBytes = LumivexTest::CodebookFileBytes(*keep, c.kind);
        const long long wordsEnd = c.wordsEnd >= 0 ? c.wordsEnd : wordBytes.size();
        const long long keepEnd = c.keepEnd >= 0 ? c.keepEnd : keepBytes.size();
        ASSERT_EQ(static_cast<long long>(wordBytes.size()), wordsEnd);
        ASSERT_EQ(static_cast<long long>(keepBytes.size()), keepEnd);
        const std::string keepFile = c.keepFile;
        const bool isBindesc = c.kind == CodebookKind::Bindesc1;
        // The reader's line for the file with "junk" after its data.
        const auto readerLine = [&](const std::string& file, long long end, const std::string& declares) {
            if (isBindesc)
                return c.reader + declares + "4 bytes more follow them from byte " +
                       std::to_string(end) + " of " + file + "\n";
            return c.reader + std::to_string(end) + " of " + file + ": 4 bytes " + declares + "\n";
        };
        const struct
        {
            std::string codebook, reduction; // the files named
            std::string bytes;               // of the file given junk, empty: none
            std::string errors;
        } runs[] = {
            {c.file, "", "", ""},
            {c.file, keepFile, "", ""},
            {c.file, "", wordBytes + "junk",
             readerLine(c.file, wordsEnd, c.declares) + c.after + driver +
                 "SetCodebook: no values read from " + c.file + "\n"},
            {c.file, keepFile, keepBytes + "junk",
             readerLine(keepFile, keepEnd, c.keepDeclares) + c.after + driver +
                 "SetCodebook-reduce: no values read from " + keepFile + "\n"},
        };
        for (const auto& r : runs) {
            SCOPED_TRACE(r.codebook + " " + r.reduction + (r.bytes.empty() ? "" : " with junk"));
            ::remove(dir.File("errors.log").c_str());
            ::remove(dir.File("out.txt").c_str());
            LumivexTest::WriteWholeFile(dir.File(c.file), wordBytes);
            LumivexTest::WriteWholeFile(dir.File(keepFile), keepBytes);
            if (!r.bytes.empty())
                LumivexTest::WriteWholeFile(dir.File(r.reduction.empty() ? r.codebook : r.reduction),
                                            r.bytes);
            run = args;
            run.insert(run.end(), {"--codebook", r.codebook});
            if (!r.reduction.empty())
                run.insert(run.end(), {"--descriptorReduce", r.reduction});
            result = RunLumivex(run, dir.Path());
            if (r.errors.empty()) {
                EXPECT_EQ(result.exitStatus, 0) << result.out;
                EXPECT_EQ(ErrorLogMessages(dir), "");
                EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("out.txt")), expected);
                continue;
            }
            EXPECT_EQ(result.exitStatus, 1) << result.out;
            EXPECT_EQ(ErrorLogMessages(dir), r.errors);
            EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.txt")));
            EXPECT_FALSE(Contains(result.out, "Loaded small.jpg")) << result.out;
        }
    }
}

// The raw array file the program writes, outlier.raw (the plane of a pure
// yellow region's opponent channel, 25 x 25 values around a point of scale
// 1.2), reads back whole: as the codebook of 25 hue histogram bins.
TEST(Driver, OutlierDumpReadsBackAsACodebook)
{
    TempDir dir;
    LumivexTest::PngFixture yellow;
    yellow.width = 40;
    yellow.height = 40;
    yellow.colorType = 2;
    for (int i = 0; i < 40 * 40; ++i)
        yellow.pixels += std::string("\xff\xff\0", 3);
    LumivexTest::WriteWholeFile(dir.File("yellow.png"), LumivexTest::MakePng(yellow));
    LumivexTest::ProcessResult result =
        RunLumivex({"yellow.png", "--detector", "densesampling", "--ds_spacing", "6",
                    "--descriptor", "opponenthistogram", "--output", "out.txt"},
                   dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::string dump = LumivexTest::ReadWholeFile(dir.File("outlier.raw"));
    std::string header =
        "version: 1, binary: 1, type: real64, elemSize: 1, width: 25, height: 25, nr: 1";
    header.resize(200, '\0');
    ASSERT_EQ(dump.substr(0, 200), header);
    ASSERT_EQ(dump.size(), 200u + 25 * 25 * 8);

    result = RunLumivex({"yellow.png", "--detector", "densesampling", "--ds_spacing", "6",
                         "--descriptor", "huehistogram", "--descriptorBinCount", "25",
                         "--codebook", "outlier.raw", "--output", "coded.txt"},
                        dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(ErrorLogMessages(dir), "");
    EXPECT_TRUE(Contains(result.out, "Loaded codebook")) << result.out;
    EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("coded.txt")).compare(0, 12, "YORN1\n25\n1\n<"),
              0);
}

// The two codewords of six values (a two-bin RGB histogram) that every
// codebook spelling below holds, one per line.
const std::string kTwoCodewords = "0.5 0.5 0.5 0.5 0.5 0.5\n1 0 1 0 1 0\n";

// What a codebook run over small.jpg (copied into dir), dense two-bin RGB
// histograms encoded on kTwoCodewords, writes with the raw codebook
// words.raw as the writer spells it; empty when that run fails. args then
// names `codebook` and out.txt in its place, for a spelling under test to
// give the same.
std::string EncodingOnTwoCodewords(const TempDir& dir, const std::string& codebook,
                                   std::vector<std::string>& args)
{
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::WriteWholeFile(
        dir.File("words.raw"),
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 2, nr: 1\n" +
            kTwoCodewords);
    args = {"small.jpg", "--detector", "densesampling", "--ds_spacing", "20", "--descriptor",
            "rgbhistogram", "--descriptorBinCount", "2", "--codebook", "words.raw", "--output",
            "raw.txt"};
    const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    args[args.size() - 3] = codebook;
    args.back() = "out.txt";
    return result.exitStatus == 0 ? LumivexTest::ReadWholeFile(dir.File("raw.txt")) : "";
}

// A table codebook in text form takes exactly the values its columns
// declare, as a raw codebook does: values after them on a column's last line,
// or text after the last column, stop the run before its first image with the
// raw reader's ERROR naming the file, the line and the word. White space after
// them plays no part, however long the line it makes: the table then gives
// the codewords of the same raw codebook. So do the old form's info and name
// lines, however long.
TEST(Driver, TextTableCodebookTakesExactlyTheValuesOfItsColumns)
{
    TempDir dir;
    std::vector<std::string> args;
    const std::string expected = EncodingOnTwoCodewords(dir, "words.tab", args);
    ASSERT_FALSE(expected.empty());
    LumivexTest::ProcessResult result;
    // The codewords without the line feed of the last, so that text can
    // follow the last value on its line.
    const std::string words = kTwoCodewords.substr(0, kTwoCodewords.size() - 1);

    // The same codewords in a table, with the text given after the last
    // identifier (line 4), after the last codeword (line 7) and after the
    // table.
    std::string header = "oskavitableversion: 2, columns: 2, size: 2\n";
    header.resize(1152, '\0');
    const auto table = [&](const std::string& afterIds, const std::string& afterWords,
                           const std::string& afterTable) {
        return header + "version: 1, binary: 0, type: uint64, elemSize: 1, width: 2, height: 2, nr: 1\n"
                        "0 0\n0 1" + afterIds +
               "\nversion: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 2, nr: 1\n" +
               words + afterWords + "\n" + afterTable;
    };
    const std::string blanks(2 * 1048576, ' ');
    const std::string oldForm = "Oskavi::Table\n" + std::string(2 * 1048576, 'i') + "\nobject\n" +
                                std::string(2 * 1048576, 'n') + "\n\n\n\n\n\n\n\n" +
                                table("", "", "").substr(1152);
    const std::string raw = "- [Oskavi.Core.Array.ReadRaw ] Text after the last value at line ";
    const std::string col1 = "- [Oskavi.Core.Table.Read ] col1 has different size than header\n";
    const std::string col2 = "- [Oskavi.Core.Table.Read ] col2 has different size than col1\n";
    const std::string none =
        "- [Sandbox.yorn.mainLumivex ] SetCodebook: no values read from words.tab\n";
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string errors; // empty: the codewords of words.raw
    };
    const Case cases[] = {
        {"white space after each column", table(" \t", "\r", "\n \t\n"), ""},
        {"2 MiB of blanks after each column", table(blanks, blanks, blanks), ""},
        {"old form with an info line and a name of 2 MiB", oldForm, ""},
        {"an identifier more", table(" 2", "", ""),
         raw + "4 of words.tab: \"2\" (the header declares 4 values)\n" + col1 + col2 + none},
        {"a value more on the last codeword's line", table("", " 0", ""),
         raw + "7 of words.tab: \"0\" (the header declares 12 values)\n" + col2 + none},
        {"a codeword more after the table", table("", "", "1 1 1 1 1 1\n"),
         raw + "8 of words.tab: \"1\" (the header declares 12 values)\n" + col2 + none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::remove(dir.File("errors.log").c_str());
        ::remove(dir.File("out.txt").c_str());
        LumivexTest::WriteWholeFile(dir.File("words.tab"), c.bytes);
        result = RunLumivex(args, dir.Path());
        if (c.errors.empty()) {
            EXPECT_EQ(result.exitStatus, 0) << result.out;
            EXPECT_EQ(ErrorLogMessages(dir), "");
            EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("out.txt")), expected);
            continue;
        }
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), c.errors);
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.txt")));
    }
}

// The first line of a table codebook's header begins with its pattern, and
// both numbers are read whole: columns, which is not used, may be any whole
// number, and size is a whole number of rows from 0 to 2147483647. What a
// blank or a comma sets off after the size is not read. A size out of range,
// or one that runs on into other text, stops the run before its first image
// with an ERROR naming the file; every spelling that is taken gives the
// codewords of the same raw codebook.
TEST(Driver, TableCodebookHeaderIsReadWhole)
{
    TempDir dir;
    std::vector<std::string> args;
    const std::string expected = EncodingOnTwoCodewords(dir, "words.tab", args);
    ASSERT_FALSE(expected.empty());
    LumivexTest::ProcessResult result;
    const std::string& words = kTwoCodewords;

    // The table the Python of docs/table-files.md writes, with the header text given.
    const auto table = [&](const std::string& headerText) {
        std::string header = headerText;
        header.resize(1152, '\0');
        return header +
               "version: 1, binary: 0, type: uint64, elemSize: 1, width: 2, height: 2, nr: 1\n"
               "0 0 \n0 0 \n"
               "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 2, nr: 1\n" +
               words;
    };
    const std::string none =
        "- [Sandbox.yorn.mainLumivex ] SetCodebook: no values read from words.tab\n";
    const std::string reader = "- [Oskavi.Core.Table.Read ] ";
    const std::string refused = reader + "Header of words.tab is not compatible: ";
    struct Case
    {
        const char* name;
        std::string header;
        std::string error; // after refused; both empty: the codewords of words.raw
        std::string errors = ""; // the reader's lines, when not refused + error
    };
    const Case cases[] = {
        {"as docs/table-files.md writes it", "oskavitableversion: 2, columns: 2, size: 2\n", ""},
        {"no blanks, no line feed", "oskavitableversion:2,columns:2,size:2", ""},
        {"signs, leading zeros, carriage returns and names",
         "oskavitableversion: 2, columns: +2, size: 02 \r\ncolumn1: object\r\ninfo: two words\r\n",
         ""},
        {"columns 1", "oskavitableversion: 2, columns: 1, size: 2\n", ""},
        {"columns 3", "oskavitableversion: 2, columns: 3, size: 2\n", ""},
        {"columns 9", "oskavitableversion: 2, columns: 9, size: 2\n", ""},
        {"columns -7", "oskavitableversion: 2, columns: -7, size: 2\n", ""},
        {"columns 2 + 2^32", "oskavitableversion: 2, columns: 4294967298, size: 2\n", ""},
        {"another key after the size", "oskavitableversion: 2, columns: 2, size: 2, dim: 6\n", ""},
        {"a word after the size", "oskavitableversion: 2, columns: 2, size: 2 x\n", ""},
        {"a tab and a word after the size", "oskavitableversion: 2, columns: 2, size: 2\tx\n", ""},
        {"a comma after the size", "oskavitableversion: 2, columns: 3, size: 2,\ninfo: words\n",
         ""},
        {"size 2abc", "oskavitableversion: 2, columns: 2, size: 2abc\n",
         "size==2abc (should be a whole number from 0 to 2147483647), startPos==0"},
        {"size 2x, dim: 6", "oskavitableversion: 2, columns: 3, size: 2x, dim: 6\n",
         "size==2x (should be a whole number from 0 to 2147483647), startPos==0"},
        {"size 2.9", "oskavitableversion: 2, columns: 2, size: 2.9\n",
         "size==2.9 (should be a whole number from 0 to 2147483647), startPos==0"},
        {"size 2 + 2^32", "oskavitableversion: 2, columns: 2, size: 4294967298\n",
         "size==4294967298 (should be 0 to 2147483647), startPos==0"},
        {"size -2", "oskavitableversion: 2, columns: 2, size: -2, dim: 6\n",
         "size==-2 (should be 0 to 2147483647), startPos==0"},
        // The largest size an int holds passes the bound, and the columns
        // then disagree with it; one more is out of range.
        {"size 2147483647", "oskavitableversion: 2, columns: 2, size: 2147483647\n", "",
         reader + "col1 has different size than header\n" + reader +
             "col2 has different size than col1\n"},
        {"size 2147483648", "oskavitableversion: 2, columns: 2, size: 2147483648\n",
         "size==2147483648 (should be 0 to 2147483647), startPos==0"},
        // The column count is not used: a line refused after it shows it as
        // written, not as 0.
        {"no colon after size, after columns beyond 64 bits",
         "oskavitableversion: 2, columns: 99999999999999999999, size 2\n", "",
         reader + "Header is not compatible: res==1 (should be 2), size==0, "
                  "columns==99999999999999999999, startPos==0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::remove(dir.File("errors.log").c_str());
        ::remove(dir.File("out.txt").c_str());
        LumivexTest::WriteWholeFile(dir.File("words.tab"), table(c.header));
        result = RunLumivex(args, dir.Path());
        if (c.error.empty() && c.errors.empty()) {
            EXPECT_EQ(result.exitStatus, 0) << result.out;
            EXPECT_EQ(ErrorLogMessages(dir), "");
            EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("out.txt")), expected);
            continue;
        }
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir),
                  (c.errors.empty() ? refused + c.error + "\n" : c.errors) + none);
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.txt")));
        EXPECT_FALSE(Contains(result.out, "Loaded small.jpg")) << result.out;
    }
}

// A codebook is known for a raw array file as the raw header reader reads
// its version: "version:", whatever white space follows (none included).
// Every such spelling gives the codewords of the raw codebook as the writer
// spells it, whatever the file's name; none is taken for a table file.
TEST(Driver, RawCodebookIsKnownByItsHeaderReader)
{
    TempDir dir;
    std::vector<std::string> args;
    const std::string expected = EncodingOnTwoCodewords(dir, "words.cb", args);
    ASSERT_FALSE(expected.empty());
    LumivexTest::ProcessResult result;
    const std::string fields = ", type: real64, elemSize: 1, width: 6, height: 2, nr: 1";
    const std::string& words = kTwoCodewords;
    std::string values;
    for (const double v : {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 1.0, 0.0, 1.0, 0.0, 1.0, 0.0})
        values.append(reinterpret_cast<const char*>(&v), sizeof(v));
    const auto padded = [](std::string header) {
        header.resize(200, '\0');
        return header;
    };

    const std::pair<const char*, std::string> cases[] = {
        {"text, no blank", "version:1, binary: 0" + fields + "\n" + words},
        {"text, a tab", "version:\t1, binary: 0" + fields + "\n" + words},
        {"binary, no blank", padded("version:1, binary: 1" + fields) + values},
        {"binary, blanks and a tab", padded("version: \t 1, binary: 1" + fields) + values},
        {"version 3 of plain values, no blank",
         padded("version:3, binary: 1" + fields + ", zlib: 0") + values},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        ::remove(dir.File("errors.log").c_str());
        ::remove(dir.File("out.txt").c_str());
        LumivexTest::WriteWholeFile(dir.File("words.cb"), c.second);
        result = RunLumivex(args, dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir), "");
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("out.txt")), expected);
    }
}

// The 200-byte header of the binary raw record at the offset, with the text
// given added after its last field.
std::string WithTextAfterLastField(std::string bytes, std::size_t at, const std::string& tail)
{
    std::string header = bytes.substr(at, 200);
    header = header.substr(0, header.find('\0')) + tail;
    header.resize(200, '\0');
    return bytes.replace(at, 200, header);
}

// A codebook, a reduction matrix and the records of a table codebook read
// their raw headers as a raw image does: what a blank or a comma sets off
// after the last field is not read (up to the text form's line feed, or the
// binary forms' zero byte, past which nothing is read), and a header of text
// values names any compressor and rows per block, of any size. Every spelling
// gives the codewords of the raw codebook, and the reduction, the identity,
// keeps them.
TEST(Driver, CodebookHeadersPassOverTextAfterTheirLastField)
{
    TempDir dir;
    std::vector<std::string> args;
    const std::string expected = EncodingOnTwoCodewords(dir, "words.cb", args);
    ASSERT_FALSE(expected.empty());
    std::string identity;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            identity += std::string(r == c ? "1" : "0") + (c == 5 ? "\n" : " ");
    std::vector<std::vector<double>> identityRows(6, std::vector<double>(6, 0.0));
    for (int i = 0; i < 6; ++i)
        identityRows[i][i] = 1.0;
    const auto words = LumivexTest::MatrixOf({{0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, {1, 0, 1, 0, 1, 0}});
    const auto keep = LumivexTest::MatrixOf(identityRows);

    // A matrix of 6 columns: the codewords (2 rows) or the reduction (6).
    struct Matrix
    {
        int rows;
        std::string text;
        const Oskavi::Core::Array::Array2dScalarReal64* values;
    };
    const Matrix matrices[] = {{2, kTwoCodewords, words.get()}, {6, identity, keep.get()}};
    const auto sizes = [](const char* type, int width, int height) {
        return std::string("type: ") + type + ", elemSize: 1, width: " + std::to_string(width) +
               ", height: " + std::to_string(height) + ", nr: 1";
    };
    const auto textRaw = [&](const std::string& version, const std::string& tail,
                             const Matrix& m) {
        return "version: " + version + ", binary: 0, " + sizes("real64", 6, m.rows) + tail + "\n" +
               m.text;
    };
    // A table of text records, each of whose headers ends with the text given.
    const auto textTable = [&](const std::string& version, const std::string& tail,
                               const Matrix& m) {
        std::string bytes = "oskavitableversion: 2, columns: 2, size: " + std::to_string(m.rows) +
                            "\n";
        bytes.resize(1152, '\0');
        std::string first, second;
        for (int r = 0; r < m.rows; ++r) {
            first += "0 ";
            second += std::to_string(r) + " ";
        }
        return bytes + "version: " + version + ", binary: 0, " + sizes("uint64", m.rows, 2) +
               tail + "\n" + first + "\n" + second + "\nversion: " + version + ", binary: 0, " +
               sizes("real64", 6, m.rows) + tail + "\n" + m.text;
    };
    using LumivexTest::CodebookKind;
    using LumivexTest::CodebookFileBytes;
    // The binary forms: a plain and a compressed raw file, and a table of
    // plain records (its identifiers at byte 1152, its vectors after them).
    const auto plain = [&](const std::string& tail, const Matrix& m) {
        return WithTextAfterLastField(CodebookFileBytes(*m.values, CodebookKind::Raw), 0, tail);
    };
    const auto compressed = [&](const std::string& tail, const Matrix& m) {
        return WithTextAfterLastField(CodebookFileBytes(*m.values, CodebookKind::RawCompressed), 0,
                                      tail);
    };
    const auto table = [&](const std::string& tail, const Matrix& m) {
        const std::string bytes = CodebookFileBytes(*m.values, CodebookKind::Table);
        return WithTextAfterLastField(WithTextAfterLastField(bytes, 1152, tail),
                                      1152 + 200 + 16 * m.rows, tail);
    };
    const std::string junk = std::string(1, '\0') + "junk";
    using Spelling = std::function<std::string(const Matrix&)>;
    const auto text = [&](const std::string& version, const std::string& tail) -> Spelling {
        return [=](const Matrix& m) { return textRaw(version, tail, m); };
    };
    const struct
    {
        const char* name;
        Spelling bytes;
    } cases[] = {
        {"text, an info text", text("1", ", info: my codebook")},
        {"text, an extra field", text("1", ", extra: 5")},
        {"text, a word", text("1", " x")},
        {"text, bzip 5", text("3", ", bzip: 5")},
        {"text, gzip 1", text("3", ", gzip: 1")},
        {"text, ZLIB 2", text("3", ", ZLIB: 2")},
        {"text, abcd 3", text("3", ", abcd: 3")},
        {"text, zlib 4 and a level", text("3", ", zlib: 4, level: 6")},
        {"text, rows per block beyond 64 bits", text("3", ", zlib: 99999999999999999999")},
        {"plain, bytes after the zero byte", [&](const Matrix& m) { return plain(junk, m); }},
        {"plain, an extra field", [&](const Matrix& m) { return plain(", extra: 5", m); }},
        {"compressed, a level", [&](const Matrix& m) { return compressed(", level: 6", m); }},
        {"table of text records, gzip 1 and an info text",
         [&](const Matrix& m) { return textTable("3", ", gzip: 1, info: a column", m); }},
        {"table of text records, rows per block beyond 64 bits",
         [&](const Matrix& m) { return textTable("3", ", zlib: -99999999999999999999", m); }},
        {"table of plain records, bytes after the zero byte",
         [&](const Matrix& m) { return table(junk, m); }},
    };
    for (const auto& c : cases) {
        for (const bool reduction : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reduction ? ", reduction" : ", codebook"));
            ::remove(dir.File("errors.log").c_str());
            ::remove(dir.File("out.txt").c_str());
            std::vector<std::string> run = args;
            if (reduction) {
                LumivexTest::WriteWholeFile(dir.File("words.cb"),
                                            LumivexTest::ReadWholeFile(dir.File("words.raw")));
                LumivexTest::WriteWholeFile(dir.File("keep.cb"), c.bytes(matrices[1]));
                run.insert(run.end(), {"--descriptorReduce", "keep.cb"});
            } else {
                LumivexTest::WriteWholeFile(dir.File("words.cb"), c.bytes(matrices[0]));
            }
            const LumivexTest::ProcessResult result = RunLumivex(run, dir.Path());
            EXPECT_EQ(result.exitStatus, 0) << result.out;
            EXPECT_EQ(ErrorLogMessages(dir), "");
            EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("out.txt")), expected);
        }
    }
}

// FNV-1a over the bytes: a fingerprint of a file written before the codebook
// modes were checked, to show that what they write has not changed by a bit.
std::uint64_t Fingerprint(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Every codebook mode this program can serve writes what it wrote before;
// any other ends the run before the first image with an ERROR that names the
// mode and, where no setting helps, the modes that can be served. The
// codebook is every fifth SIFT descriptor of the image: whole numbers, so
// that every distance to a codeword is exact whatever kernel the BLAS picks.
TEST(Driver, CodebookModesThatCannotBeServedStopTheRun)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    LumivexTest::ProcessResult result = RunLumivex(
        {"small.jpg", "--descriptor", "sift", "--outputFormat", "binary", "--output", "sift.bin"},
        dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const LumivexTest::PointFileContents sift = LumivexTest::ReadPointFile(dir.File("sift.bin"));
    ASSERT_EQ(sift.descriptors.size(), 42u);
    std::string words = "YORN1\n128\n9\n";
    for (std::size_t r = 0; r < sift.descriptors.size(); r += 5) {
        words += "<CIRCLE 1 1 1 0 0>;";
        for (const double v : sift.descriptors[r]) {
            ASSERT_EQ(v, std::floor(v));
            words += " " + std::to_string(static_cast<long long>(v));
        }
        words += ";\n";
    }
    LumivexTest::WriteWholeFile(dir.File("words.txt"), words);

    const std::string pipeline = "- [Oskavi.Core.Feature.InterestPointFeature ] codebookMode ";
    const std::string served = "; the modes that can be served are hard, hardmatrix, hardindex, "
                               "unc (with codebookSigma), sig...\n";
    const std::string statistics = " needs the difference statistics of the codebook (lower "
                                   "bounds, upper bounds and spreads of the residuals, 9 x 128 "
                                   "each), and none are loaded";
    struct Case
    {
        std::vector<std::string> mode; // the options that choose it
        std::uint64_t fingerprint;     // of the file written, when served
        std::string error;             // errors.log, when not
    };
    const Case cases[] = {
        {{}, 0x4865c1b9660f188fULL, ""},
        {{"--codebookMode", "hard"}, 0x4865c1b9660f188fULL, ""},
        {{"--codebookMode", "hardmatrix"}, 0x4865c1b9660f188fULL, ""},
        {{"--codebookMode", "hardindex"}, 0xebb33171567d99d4ULL, ""},
        {{"--codebookMode", "unc", "--codebookSigma", "100"}, 0x526622585e51fc79ULL, ""},
        {{"--codebookMode", "sig0"}, 0x8e9a45196082afbfULL, ""},
        {{"--codebookMode", "sig2"}, 0x493bfe1a4973a67eULL, ""},
        {{"--codebookMode", "sig"}, 0x8d78962a1cbdc7e8ULL, ""},
        {{"--codebookMode", "sigma"}, 0x8d78962a1cbdc7e8ULL, ""},
        {{"--codebookMode", "Hard"}, 0, pipeline + "\"Hard\" is no codebook mode" + served},
        {{"--codebookMode", "hardidx"}, 0, pipeline + "\"hardidx\" is no codebook mode" + served},
        {{"--codebookMode", "soft"}, 0, pipeline + "\"soft\" is no codebook mode" + served},
        {{"--codebookMode", ""}, 0, pipeline + "\"\" is no codebook mode" + served},
        {{"--codebookMode", "fisher"}, 0, pipeline + "fisher needs a quantizer, and none is set" + served},
        {{"--codebookMode", "kdhard"}, 0, pipeline + "kdhard needs a quantizer, and none is set" + served},
        {{"--codebookMode", "closestword"}, 0,
         pipeline + "closestword needs a quantizer, and none is set" + served},
        {{"--codebookMode", "closestword5"}, 0,
         pipeline + "closestword5 needs a quantizer, and none is set" + served},
        {{"--codebookMode", "forest"}, 0,
         pipeline + "forest needs a random-forest codebook, and none is loaded" + served},
        {{"--codebookMode", "sdc"}, 0, pipeline + "sdc" + statistics + served},
        {{"--codebookMode", "mdc8"}, 0, pipeline + "mdc8" + statistics + served},
        {{"--codebookMode", "unc"}, 0,
         pipeline + "unc needs a kernel width: codebookSigma is empty, 0 or too close to 0\n"},
    };
    for (const Case& c : cases) {
        const std::string label = c.mode.empty() ? std::string("(default)") : c.mode[1];
        ::remove(dir.File("errors.log").c_str());
        ::remove(dir.File("out.bin").c_str());
        std::vector<std::string> args = {"small.jpg", "--descriptor", "sift", "--codebook",
                                         "words.txt", "--pointSelector", "pyramid-1x1-2x2",
                                         "--outputFormat", "binary", "--output", "out.bin"};
        args.insert(args.end(), c.mode.begin(), c.mode.end());
        result = RunLumivex(args, dir.Path());
        EXPECT_EQ(ErrorLogMessages(dir), c.error) << label;
        if (c.error.empty()) {
            EXPECT_EQ(result.exitStatus, 0) << label << "\n" << result.out;
            EXPECT_EQ(Fingerprint(LumivexTest::ReadWholeFile(dir.File("out.bin"))), c.fingerprint)
                << label;
        } else {
            EXPECT_EQ(result.exitStatus, 1) << label << "\n" << result.out;
            EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.bin"))) << label;
            EXPECT_FALSE(Contains(result.out, "Loaded small.jpg")) << label << "\n" << result.out;
        }
    }
}

} // namespace
