#include "pipeline/InterestPointFeature.h"

#include "arrays/ArrayCreate.h"
#include "arrays/ArraySystem.h"
#include "foundation/FileSystem.h"
#include "foundation/PropertySet.h"
#include "foundation/Random.h"
#include "support/LogCapture.h"
#include "support/MemoryRoom.h"
#include "support/PointFileSupport.h"
#include "support/TestSupport.h"
#include "support/TimerText.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Oskavi::Quid;
using Oskavi::Core::Array::ArraySystem;
using Oskavi::Core::Feature::FeatureDefinition;
using Oskavi::Core::Feature::FeatureTable;
using Oskavi::Core::Feature::InterestPointFeature;
using Oskavi::Core::Feature::PointDescriptorTable;
using Oskavi::Persistency::File;
using Oskavi::Persistency::FileSystem;
using LumivexTest::LogCapture;
using LumivexTest::PointFileContents;
using LumivexTest::ReadPointFile;
using LumivexTest::TempDir;

typedef InterestPointFeature::Image Image;

const char kCategory[] = "Oskavi.Core.Feature.InterestPointFeature";
const char kNoOutput[] = "Warning: no output file to write to. Did you forget to specify --output?";

// A color ramp of the given size.
std::unique_ptr<Image> MakeImage(int width, int height)
{
    std::unique_ptr<Image> image(Oskavi::Core::Array::ArrayCreate<Image>(width, height, 0, 0));
    for (int y = 0; y < height; ++y) {
        unsigned char* pixel = image->PixelPtr(0, y);
        for (int x = 0; x < width; ++x, pixel += 3) {
            pixel[0] = static_cast<unsigned char>(7 * x);
            pixel[1] = static_cast<unsigned char>(11 * y);
            pixel[2] = static_cast<unsigned char>(3 * (x + y));
        }
    }
    return image;
}

// The settings a run would have, with the given ones replaced. Seeded
// subsampling, so that runs can be compared.
Oskavi::Util::PropertySet Settings(const std::map<std::string, std::string>& changes)
{
    Oskavi::Util::PropertySet properties;
    const std::map<std::string, std::string> defaults = {
        {"borderWidth", "0"},     {"descriptor", ""},        {"outputFormat", "binary"},
        {"clusterInput", "0"},    {"keepLimited", "-1"},     {"noRandomizeSeed", "1"},
        {"detector", "denseall"}, {"harrisThreshold", "1e-9"}, {"harrisK", "0.06"},
        {"laplaceThreshold", "0.03"}, {"ds_spacing", "6"},   {"ds_scales", ""},
    };
    for (const auto& entry : defaults) {
        const auto changed = changes.find(entry.first);
        properties.Add(entry.first, changed == changes.end() ? entry.second : changed->second);
    }
    return properties;
}

// A point file with these points (file coordinates) and descriptors of
// length 3 holding i, -i, 0.5 i, written by the system's own export.
void WritePointFile(const std::string& path, const std::vector<std::vector<double>>& points)
{
    FileSystem local("", "");
    PointDescriptorTable table{FeatureDefinition("given")};
    ASSERT_TRUE(table.SetDescriptorLength(3));
    for (size_t i = 0; i < points.size(); ++i) {
        const double descriptor[3] = {1.0 * i, -1.0 * i, 0.5 * i};
        const std::vector<double>& p = points[i];
        ASSERT_TRUE(table.AddPoint(p[0] - 1.0, p[1] - 1.0, p[2], p[3], p[4], descriptor));
    }
    ASSERT_TRUE(table.ExportToFile(File(path, &local, true), 0, "binary"));
}

class FindInterestPointsTest : public ::testing::Test
{
protected:
    File Named(const std::string& name) { return File(mDir.File(name), &mLocal, true); }

    TempDir mDir;
    FileSystem mLocal{"", ""};
};

TEST_F(FindInterestPointsTest, BorderCutsTheRegionAndFilesHoldWholeImagePositions)
{
    const std::unique_ptr<Image> image = MakeImage(40, 30);
    struct Case
    {
        const char* border;
        size_t points;
        std::vector<double> first;
        std::vector<double> last;
    };
    // Every pixel of the region is a point: (0, 0) of a region cut 10 pixels
    // in is pixel 11 of the whole image, counted from 1.
    const Case cases[] = {
        {"0", 40 * 30, {1, 1}, {40, 30}},
        {"10", 20 * 10, {11, 11}, {30, 20}},
        {"14", 12 * 2, {15, 15}, {26, 16}},
    };
    for (const Case& c : cases) {
        Oskavi::Util::PropertySet properties = Settings({{"borderWidth", c.border}});
        InterestPointFeature pipeline(properties);
        LogCapture log;
        ASSERT_TRUE(pipeline.FindInterestPoints(image.get(), Quid(), Named("out.bin"), false, File(),
                                                File()));
        // The region inside a border is a copy; without a border the image
        // is used as it is.
        const std::string regionBlock = ") " + std::to_string(3 * c.points) + " times 1,";
        const std::vector<std::string> debug = log.Of("DEBUG");
        const auto copies = std::count_if(debug.begin(), debug.end(), [&](const std::string& line) {
            return line.rfind("Oskavi.Core.Array.ArraySystem: Alloc ", 0) == 0 &&
                   line.find(regionBlock) != std::string::npos;
        });
        EXPECT_EQ(copies, std::string(c.border) == "0" ? 0 : 1) << c.border;
        const PointFileContents file = ReadPointFile(mDir.File("out.bin"));
        ASSERT_EQ(file.points.size(), c.points) << c.border;
        EXPECT_EQ(file.points.front()[0], c.first[0]) << c.border;
        EXPECT_EQ(file.points.front()[1], c.first[1]) << c.border;
        EXPECT_EQ(file.points.back()[0], c.last[0]) << c.border;
        EXPECT_EQ(file.points.back()[1], c.last[1]) << c.border;
    }

    // The whole image keeps the offset of the border it did not cut.
    Oskavi::Util::PropertySet properties = Settings({{"borderWidth", "10"}});
    InterestPointFeature pipeline(properties);
    ASSERT_TRUE(
        pipeline.FindInterestPoints(image.get(), Quid(), Named("whole.bin"), true, File(), File()));
    const PointFileContents whole = ReadPointFile(mDir.File("whole.bin"));
    ASSERT_EQ(whole.points.size(), 40u * 30u);
    EXPECT_EQ(whole.points.front()[0], 11.0);
}

TEST_F(FindInterestPointsTest, BorderOfHalfTheImageOrMoreFails)
{
    const std::unique_ptr<Image> image = MakeImage(40, 30);
    for (const char* border : {"15", "20", "100"}) {
        Oskavi::Util::PropertySet properties = Settings({{"borderWidth", border}});
        InterestPointFeature pipeline(properties);
        LogCapture log;
        EXPECT_FALSE(pipeline.FindInterestPoints(image.get(), Quid(), Named("out.bin"), false,
                                                 File(), File()))
            << border;
        EXPECT_TRUE(log.Has("ERROR", kCategory,
                            std::string("Border width ") + border +
                                " leaves no region of the 40x30 image"))
            << border;
    }
    EXPECT_FALSE(LumivexTest::PathExists(mDir.File("out.bin")));
}

TEST_F(FindInterestPointsTest, WithoutDescriptorThePointsAreWrittenAndSaved)
{
    const std::unique_ptr<Image> image = MakeImage(12, 9);
    Oskavi::Util::PropertySet properties = Settings({{"borderWidth", "2"}});
    InterestPointFeature pipeline(properties);
    LogCapture log;
    ASSERT_TRUE(pipeline.FindInterestPoints(image.get(), Quid(), Named("out.bin"), false, File(),
                                            Named("saved.bin")));
    const PointFileContents output = ReadPointFile(mDir.File("out.bin"));
    EXPECT_EQ(output.regionType, "CIRCLE  ");
    EXPECT_EQ(output.points.size(), 8u * 5u);
    EXPECT_EQ(output.descriptorLength, 0);
    EXPECT_EQ(LumivexTest::ReadWholeFile(mDir.File("saved.bin")),
              LumivexTest::ReadWholeFile(mDir.File("out.bin")));
    EXPECT_EQ(log.Count("WARN"), 0u);
    // The pipeline's own messages, in order (the detector may add its own);
    // a timed one ends in the time its step took, however long that was.
    struct Message
    {
        std::string text;
        bool timed;
    };
    const std::vector<Message> expected = {
        {"start FindInterestPoints", false},
        {"applying detector", false},
        {"Saving regions", false},
        {"[Timing] Region loading / applying detector finished in ", true},
        {"computing descriptor", false},
        {"Completed denseall-_ds_6-1.2 in ", true},
    };
    size_t next = 0;
    for (const std::string& line : log.Of("DEBUG")) {
        const std::string prefix = std::string(kCategory) + ": " + expected[next].text;
        if (next < expected.size() && line.compare(0, prefix.size(), prefix) == 0 &&
            (!expected[next].timed || LumivexTest::IsTimerText(line.substr(prefix.size()))))
            ++next;
        if (next == expected.size())
            break;
    }
    EXPECT_EQ(next, expected.size())
        << "missing: " << expected[std::min(next, expected.size() - 1)].text;

    // No output file: a warning, and the image still counts as done.
    log.Clear();
    EXPECT_TRUE(pipeline.FindInterestPoints(image.get(), Quid(), File(), false, File(), File()));
    EXPECT_EQ(log.Of("WARN"), std::vector<std::string>{std::string(kCategory) + ": " + kNoOutput});
}

TEST_F(FindInterestPointsTest, PointFilesThatCannotBeWrittenFailTheImage)
{
    const std::unique_ptr<Image> image = MakeImage(12, 9);
    const File unwritable[] = {
        File(mDir.File("no/such/folder/out.bin"), &mLocal, true),
        // Named, but the persistency layer could not resolve it (it exists
        // and may not be replaced): named as it was asked for.
        File("", &mLocal, true, "taken.bin"),
    };
    const std::string named[] = {mDir.File("no/such/folder/out.bin"), "taken.bin"};
    for (const char* descriptor : {"", "none"}) {
        Oskavi::Util::PropertySet properties = Settings({{"descriptor", descriptor}});
        InterestPointFeature pipeline(properties);
        for (int i = 0; i < 2; ++i) {
            const File& output = unwritable[i];
            LogCapture log;
            EXPECT_FALSE(
                pipeline.FindInterestPoints(image.get(), Quid(), output, false, File(), File()))
                << descriptor << named[i];
            EXPECT_TRUE(log.Has("ERROR", kCategory, "Could not write the point file " + named[i]))
                << descriptor << named[i];
            EXPECT_EQ(log.Count("WARN"), 0u);
        }
        // A saveRegions file that cannot be written fails the image too, after
        // the output was written.
        LogCapture log;
        EXPECT_FALSE(pipeline.FindInterestPoints(image.get(), Quid(), Named("out.bin"), false,
                                                 File(), unwritable[0]));
        EXPECT_EQ(ReadPointFile(mDir.File("out.bin")).points.size(), 12u * 9u);
        std::remove(mDir.File("out.bin").c_str());
    }
}

TEST_F(FindInterestPointsTest, ImageWhoseBlocksCannotBeHadFailsWithoutWriting)
{
    const std::unique_ptr<Image> image = MakeImage(40, 30);
    Oskavi::Util::PropertySet properties = Settings({{"descriptor", "sift"}});
    InterestPointFeature pipeline(properties);
    // The allocator's books are filled to 256 KiB short of the machine with a
    // block announced without being held: the 1200 points are found, but not
    // the 1200 x 128 values of their descriptors.
    ArraySystem& system = ArraySystem::Instance();
    const std::uint64_t physical =
        static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    const std::uint64_t announced = physical - system.BytesInUse() - (256 << 10);
    unsigned char* token = static_cast<unsigned char*>(std::malloc(1));
    system.External(announced, token);
    {
        LogCapture log;
        EXPECT_FALSE(pipeline.FindInterestPoints(image.get(), Quid(), Named("out.bin"), false,
                                                 File(), File()));
        EXPECT_TRUE(log.Has("ERROR", kCategory,
                            "Memory ran out while describing the image; its points are not "
                            "written"))
            << ::testing::PrintToString(log.Of("ERROR"));
    }
    system.Deallocate(token, announced);
    EXPECT_FALSE(LumivexTest::PathExists(mDir.File("out.bin")));

    // With the memory back, the same image is described.
    ASSERT_TRUE(pipeline.FindInterestPoints(image.get(), Quid(), Named("out.bin"), false, File(),
                                            File()));
    EXPECT_EQ(ReadPointFile(mDir.File("out.bin")).descriptorLength, 128);
}

TEST_F(FindInterestPointsTest, GridWhosePointTableCannotBeHadFailsWithoutWriting)
{
    // Every pixel of 200 x 150 is a point: five columns of 30000 values, far
    // beyond the room left. The detector can only give an empty table, which
    // must not be written as the image's points.
    const std::unique_ptr<Image> image = MakeImage(200, 150);
    Oskavi::Util::PropertySet properties = Settings({});
    InterestPointFeature pipeline(properties);
    {
        LumivexTest::MemoryRoom left(64 << 10);
        LogCapture log;
        EXPECT_FALSE(pipeline.FindInterestPoints(image.get(), Quid(), Named("out.bin"), false,
                                                 File(), File()));
        EXPECT_TRUE(log.Has("ERROR", kCategory,
                            "Memory ran out while describing the image; its points are not "
                            "written"))
            << ::testing::PrintToString(log.Of("ERROR"));
    }
    EXPECT_FALSE(LumivexTest::PathExists(mDir.File("out.bin")));

    ASSERT_TRUE(pipeline.FindInterestPoints(image.get(), Quid(), Named("out.bin"), false, File(),
                                            File()));
    EXPECT_EQ(ReadPointFile(mDir.File("out.bin")).points.size(), 30000u);
}

// The blocks in use, above the given count, just before the first large
// scratch buffer of the logged run (64 KiB or more: the point table's columns,
// also counted as scratch, come before it and are small), the most they
// reached before it, and that buffer's bytes; all 0 when the run took no
// such buffer.
struct FirstScratch
{
    std::uint64_t inUse = 0;
    std::uint64_t peak = 0;
    std::uint64_t bytes = 0;
};

FirstScratch FindFirstScratch(const LogCapture& log, std::uint64_t baseline)
{
    const std::string prefix = "Oskavi.Core.Array.ArraySystem: ";
    FirstScratch first;
    for (const std::string& line : log.Of("DEBUG")) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const std::size_t to = line.rfind(" to ");
        if (to == std::string::npos)
            continue;
        const std::uint64_t usage = std::stoull(line.substr(to + 4)) - baseline;
        if (line.rfind(prefix + "Scratch ", 0) == 0) {
            std::istringstream words(line.substr(prefix.size() + 8));
            std::uint64_t count = 0;
            std::string times;
            std::uint64_t size = 0;
            words >> count >> times >> size;
            if (count * size < (64u << 10)) {
                first.peak = std::max(first.peak, usage);
                continue;
            }
            first.bytes = count * size;
            first.inUse = usage - first.bytes;
            return first;
        }
        first.peak = std::max(first.peak, usage);
    }
    return FirstScratch{};
}

TEST_F(FindInterestPointsTest, ImageWhoseScratchMemoryCannotBeHadFailsWithoutWriting)
{
    // Dense SIFT of a wide, low image: its rows of sums are large beside its
    // planes. A first run shows where its first scratch buffer comes; the
    // second leaves the guard room for everything before that buffer and
    // half of it.
    const std::unique_ptr<Image> image = MakeImage(3000, 20);
    Oskavi::Util::PropertySet properties =
        Settings({{"descriptor", "dift"}, {"detector", "densesampling"}, {"ds_scales", "4-8"}});
    InterestPointFeature pipeline(properties);
    ArraySystem& system = ArraySystem::Instance();
    FirstScratch first;
    {
        const std::uint64_t baseline = system.BytesInUse();
        LogCapture log;
        ASSERT_TRUE(pipeline.FindInterestPoints(image.get(), Quid(), Named("whole.bin"), false,
                                                File(), File()));
        first = FindFirstScratch(log, baseline);
    }
    ASSERT_GT(first.bytes, 0u);
    const std::uint64_t room = std::max(first.peak, first.inUse) + first.bytes / 2;
    ASSERT_LT(room, first.inUse + first.bytes) << "the planes alone need more";

    const std::int32_t refusals = system.RefusalCount();
    {
        LumivexTest::MemoryRoom left(room);
        LogCapture log;
        EXPECT_FALSE(pipeline.FindInterestPoints(image.get(), Quid(), Named("out.bin"), false,
                                                 File(), File()));
        EXPECT_EQ(system.RefusalCount(), refusals + 1);
        EXPECT_EQ(log.Of("ERROR").size(), 2u) << ::testing::PrintToString(log.Of("ERROR"));
        EXPECT_TRUE(log.Has("ERROR", kCategory,
                            "Memory ran out while describing the image; its points are not "
                            "written"));
    }
    EXPECT_FALSE(LumivexTest::PathExists(mDir.File("out.bin")));

    // The next image is described as if nothing had happened.
    ASSERT_TRUE(pipeline.FindInterestPoints(image.get(), Quid(), Named("out.bin"), false, File(),
                                            File()));
    EXPECT_EQ(LumivexTest::ReadWholeFile(mDir.File("out.bin")),
              LumivexTest::ReadWholeFile(mDir.File("whole.bin")));
}

TEST_F(FindInterestPointsTest, LoadedPointsReplaceTheDetector)
{
    const std::string regions = mDir.File("regions.bin");
    WritePointFile(regions, {{14, 15, 2.5, 0, 7}, {20, 16, 1.5, 0, 3}, {13, 13, 1.0, 0, 1}});
    const std::unique_ptr<Image> image = MakeImage(40, 30);
    Oskavi::Util::PropertySet properties =
        Settings({{"borderWidth", "10"}, {"descriptor", "none"}, {"detector", "nosuch"}});
    InterestPointFeature pipeline(properties);
    ASSERT_TRUE(pipeline.FindInterestPoints(image.get(), Quid(), Named("out.bin"), false,
                                            File(regions, &mLocal, false), File()));
    const PointFileContents output = ReadPointFile(mDir.File("out.bin"));
    const PointFileContents input = ReadPointFile(regions);
    EXPECT_EQ(output.points, input.points);
    EXPECT_EQ(output.descriptors, input.descriptors);

    // A file to load that is not there: the detector runs, and fails here.
    LogCapture log;
    EXPECT_FALSE(pipeline.FindInterestPoints(image.get(), Quid(), Named("out2.bin"), false,
                                             File("", &mLocal, false), File()));
    EXPECT_TRUE(log.Has("ERROR", kCategory, "[ERROR] Unknown detector mode: nosuch"));
    // A file that holds no points: no table, nothing written.
    LumivexTest::WriteWholeFile(mDir.File("broken.bin"), "BINDESC1CIRCLE  ");
    EXPECT_FALSE(pipeline.FindInterestPoints(image.get(), Quid(), Named("out2.bin"), false,
                                             File(mDir.File("broken.bin"), &mLocal, false), File()));
    EXPECT_FALSE(LumivexTest::PathExists(mDir.File("out2.bin")));

    // A text thrown by the reader passes through, and nothing is left behind.
    LumivexTest::WriteWholeFile(mDir.File("ellipse.txt"), "YORN1\n0\n1\n<ELLIPSE 1 2 3 4 5>;;\n");
    EXPECT_THROW(pipeline.FindInterestPoints(image.get(), Quid(), Named("out2.bin"), false,
                                             File(mDir.File("ellipse.txt"), &mLocal, false), File()),
                 const char*);
    EXPECT_FALSE(LumivexTest::PathExists(mDir.File("out2.bin")));
}

TEST_F(FindInterestPointsTest, KeepLimitedKeepsTheFirstShuffledRowsInTableOrder)
{
    const int n = 10 * 8;
    const std::unique_ptr<Image> image = MakeImage(10, 8);
    Oskavi::Util::PropertySet all = Settings({{"descriptor", "none"}});
    InterestPointFeature everything(all);
    ASSERT_TRUE(everything.FindInterestPoints(image.get(), Quid(), Named("all.bin"), false, File(),
                                              File()));
    const PointFileContents full = ReadPointFile(mDir.File("all.bin"));
    ASSERT_EQ(full.points.size(), static_cast<size_t>(n));

    for (int keep : {-1, 0, n, n + 5, 1, 7, n - 1}) {
        Oskavi::Util::PropertySet properties =
            Settings({{"descriptor", "none"}, {"keepLimited", std::to_string(keep)}});
        InterestPointFeature pipeline(properties);
        // Two images in a row: the second draws on from where the first left.
        Oskavi::Util::Random random;
        for (int image_ = 0; image_ < 2; ++image_) {
            ASSERT_TRUE(pipeline.FindInterestPoints(image.get(), Quid(), Named("kept.bin"), false,
                                                    File(), File()));
            const PointFileContents kept = ReadPointFile(mDir.File("kept.bin"));
            std::vector<std::vector<double>> expected = full.points;
            if (keep >= 1 && keep < n) {
                std::vector<int> order(n);
                for (int i = 0; i < n; ++i)
                    order[i] = i;
                Oskavi::Util::RandomShuffle(order.begin(), order.end(), random);
                std::sort(order.begin(), order.begin() + keep);
                expected.clear();
                for (int i = 0; i < keep; ++i)
                    expected.push_back(full.points[order[i]]);
            }
            EXPECT_EQ(kept.points, expected) << keep << " image " << image_;
        }
    }
}

TEST_F(FindInterestPointsTest, ClusterInputGathersDescriptorsInsteadOfWriting)
{
    const std::string regions = mDir.File("regions.bin");
    WritePointFile(regions, {{4, 5, 2.5, 0, 7}, {6, 6, 1.5, 0, 3}, {3, 3, 1.0, 0, 1}});
    const std::unique_ptr<Image> image = MakeImage(10, 8);
    Oskavi::Util::PropertySet properties =
        Settings({{"descriptor", "none"}, {"clusterInput", "yes"}, {"keepLimited", "2"}});
    InterestPointFeature pipeline(properties);
    LogCapture log;
    const Quid first(1, 2);
    const Quid second(3, 4);
    ASSERT_TRUE(pipeline.FindInterestPoints(image.get(), first, File(), false,
                                            File(regions, &mLocal, false), File()));
    ASSERT_TRUE(pipeline.FindInterestPoints(image.get(), second, Named("out.bin"), false,
                                            File(regions, &mLocal, false), File()));
    EXPECT_FALSE(LumivexTest::PathExists(mDir.File("out.bin")));
    EXPECT_EQ(log.Count("WARN"), 0u);

    const FeatureTable* gathered = pipeline.GetClusterInputData();
    ASSERT_NE(gathered, nullptr);
    EXPECT_EQ(gathered->GetDefinition().AsString(),
              "denseall-none_ds_6-1.2_clusterinput_2");
    ASSERT_EQ(gathered->GetSize(), 4);
    EXPECT_EQ(gathered->Vectors().GetVectorLength(), 3);
    const std::vector<std::vector<double>> descriptors = ReadPointFile(regions).descriptors;
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(gathered->Identifiers()[row], row < 2 ? first : second);
        const double* vector = gathered->Vectors().GetVectorData(row);
        // Two of the three rows of each image, in table order.
        bool found = false;
        for (const std::vector<double>& d : descriptors)
            found = found || std::equal(d.begin(), d.end(), vector);
        EXPECT_TRUE(found) << row;
    }
}

} // namespace
