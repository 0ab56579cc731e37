/*
 * Tests for the point table that keeps five per-point columns (x, y, scale, orientation,
 * cornerness) beside a descriptor matrix, and for its export to and import from the binary and
 * YORN1 text formats. RandomTable builds seeded tables of any size, and Import reads a file back
 * through an IOBufferFile into a table defined as "loaded". The round-trip checks use SixDigits to
 * model the rounding of the text format. The export tests also cover exact file sizes, the
 * one-based, offset coordinates, short descriptor storage, unwritable targets and a failed write
 * that must leave the old file untouched.
 */
#include "features/PointDescriptorTable.h"

#include "foundation/FileSystem.h"
#include "foundation/IOBufferFile.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>

namespace {

using Oskavi::Core::Feature::FeatureDefinition;
using Oskavi::Core::Feature::PointDescriptorTable;
using Oskavi::Persistency::File;
using Oskavi::Persistency::FileSystem;
using Oskavi::Util::IOBuffer;
using Oskavi::Util::IOBufferFile;

const char* kTableCategory = "Oskavi.Core.Feature.PointDescriptorTable";

TEST(PointDescriptorTable, StartsEmptyWithNamedColumns)
{
    struct Case
    {
        const char* definition;
        const char* descriptorName;
    };
    // The descriptor column name can differ from the definition: "sift_ps_P2x2#1_sub_3" names its
    // column "sift", while GetDefinition keeps the full string.
    const Case cases[] = {{"harrislaplace", "harrislaplace"},
                          {"sift_ps_P2x2#1_sub_3", "sift"}};
    for (const Case& c : cases) {
        PointDescriptorTable table{FeatureDefinition(c.definition)};
        // Nine names per table, with the descriptor name in column 5 and the last three left
        // empty.
        const std::vector<std::string> expected = {
            "x", "y", "scale", "orientation", "cornerness", c.descriptorName, "", "", ""};
        EXPECT_EQ(table.GetNames(), expected);
        EXPECT_EQ(table.GetInfo(), "no info");
        EXPECT_EQ(table.GetSize(), 0);
        // A new table reports a counter of -1 but a size of 0.
        EXPECT_EQ(table.GetCounter(), -1);
        EXPECT_EQ(table.GetCapacity(), 0);
        EXPECT_EQ(table.GetDescriptorLength(), 0);
        EXPECT_EQ(table.GetDefinition().AsString(), c.definition);
    }
}

TEST(PointDescriptorTable, AppendingDoublesCapacityAndKeepsRows)
{
    PointDescriptorTable table{FeatureDefinition("dense")};
    ASSERT_TRUE(table.SetDescriptorLength(2));
    // Capacity doubles only when a point does not fit: the 3rd point grows 2 to 4, the 5th 4 to 8,
    // and the 9th 8 to 16.
    const int expectedCapacity[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int i = 0; i < 9; ++i) {
        const double descriptor[2] = {i * 1.0, i * -1.0};
        ASSERT_TRUE(table.AddPoint(i, i + 0.5, 1.5, 0.0, 10.0 * i, descriptor));
        EXPECT_EQ(table.GetCapacity(), expectedCapacity[i]);
        // The descriptor storage grows in step with the point columns, so both report the same
        // capacity after each append.
        EXPECT_EQ(table.Descriptors().GetCapacity(), expectedCapacity[i]);
    }
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(table.X()[i], i);
        EXPECT_EQ(table.Y()[i], i + 0.5);
        EXPECT_EQ(table.Scale()[i], 1.5);
        EXPECT_EQ(table.Cornerness()[i], 10.0 * i);
        EXPECT_EQ(table.Descriptors().GetVectorData(i)[1], -i);
    }
}

TEST(PointDescriptorTable, SetDescriptorLengthKeepsRowsAndCapacity)
{
    PointDescriptorTable table{FeatureDefinition("harrislaplace")};
    // Sixteen rows are reserved but only ten are marked as used, so the descriptor storage must
    // follow the capacity (16) rather than the size (10).
    ASSERT_TRUE(table.Reserve(16, false));
    table.SetSize(10);
    ASSERT_TRUE(table.SetDescriptorLength(128));
    EXPECT_EQ(table.GetSize(), 10);
    EXPECT_EQ(table.GetDescriptorLength(), 128);
    EXPECT_EQ(table.Descriptors().GetStorage()->Width(), 128);
    EXPECT_EQ(table.Descriptors().GetStorage()->Height(), 16);
    EXPECT_EQ(table.Descriptors().GetCapacity(), 16);
    // A negative length is rejected and leaves the earlier length of 128 in place.
    EXPECT_FALSE(table.SetDescriptorLength(-1));
    EXPECT_EQ(table.GetDescriptorLength(), 128);
}

TEST(PointDescriptorTable, WrappedDescriptorMatrixSharesStorage)
{
    PointDescriptorTable table{FeatureDefinition("x")};
    ASSERT_TRUE(table.SetDescriptorLength(3));
    // The caller owns the returned wrapper. For an empty table it is 3 wide and 0 high: width is
    // the descriptor length, height the row count.
    std::unique_ptr<PointDescriptorTable::Matrix> empty(table.GetWrappedDescriptorMatrix());
    EXPECT_EQ(empty->Width(), 3);
    EXPECT_EQ(empty->Height(), 0);

    const double d[3] = {1, 2, 3};
    table.AddPoint(0, 0, 1, 0, 0, d);
    table.AddPoint(1, 1, 1, 0, 0, d);
    table.AddPoint(2, 2, 1, 0, 0, d);
    std::unique_ptr<PointDescriptorTable::Matrix> wrapped(table.GetWrappedDescriptorMatrix());
    EXPECT_TRUE(wrapped->IsWrapper());
    EXPECT_EQ(wrapped->Width(), 3);
    EXPECT_EQ(wrapped->Height(), 3);
    // The wrapper points at the table's own descriptor data instead of a copy.
    EXPECT_EQ(wrapped->Data(), table.Descriptors().GetStorage()->Data());
    wrapped.reset();
    EXPECT_EQ(table.Descriptors().GetVectorData(2)[2], 3.0); // storage survives

    // A storage with fewer rows than the table is never wrapped beyond its end.
    table.Descriptors().SetStorage(new PointDescriptorTable::Matrix(3, 2, 0, 0));
    std::unique_ptr<PointDescriptorTable::Matrix> shorter(table.GetWrappedDescriptorMatrix());
    // The wrapped height is the smaller of the table size (3) and the storage rows (2).
    EXPECT_EQ(shorter->Height(), 2);
    // The next point grows every column, the descriptor storage included.
    ASSERT_TRUE(table.AddPoint(3, 3, 1, 0, 0, d));
    EXPECT_GE(table.Descriptors().GetCapacity(), 4);
}

// A table of n points with descriptors of the given length; values spread
// over many magnitudes so that the text format's rounding shows.
std::unique_ptr<PointDescriptorTable> RandomTable(int n, int length, unsigned seed)
{
    // Every table is a "harrislaplace" one; only the seed, point count and descriptor length vary.
    std::unique_ptr<PointDescriptorTable> table(
        new PointDescriptorTable(FeatureDefinition("harrislaplace")));
    EXPECT_TRUE(table->SetDescriptorLength(length));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> descriptor(length);
    for (int i = 0; i < n; ++i) {
        for (double& v : descriptor)
            v = std::ldexp(uniform(random), static_cast<int>(random() % 60) - 30);
        // All draws come from one generator, so a seed fixes the whole table: x in 0..639, y in
        // 0..479, scale a multiple of 1.2 from 1.2 to 10.8, and cornerness below 1e-6 in size.
        EXPECT_TRUE(table->AddPoint(random() % 640, random() % 480, 1.2 * (1 + random() % 9),
                                    uniform(random), uniform(random) * 1e-6,
                                    descriptor.data()));
    }
    return table;
}

// The value that a text file gives back for v: six significant digits.
double SixDigits(double v)
{
    // A default stream prints with six significant digits in the shortest of fixed or exponent
    // form, so parsing that text back gives the value a YORN1 reader sees.
    std::ostringstream os;
    os << v;
    return std::strtod(os.str().c_str(), nullptr);
}

std::unique_ptr<PointDescriptorTable> Import(const std::string& path, int offset)
{
    // The buffer is released when this function returns, so ImportFromBuffer has to finish reading
    // before then.
    std::unique_ptr<IOBuffer> buffer(new IOBufferFile(path, true, false, false));
    return std::unique_ptr<PointDescriptorTable>(
        PointDescriptorTable::ImportFromBuffer(FeatureDefinition("loaded"), buffer.get(), offset));
}

TEST(PointDescriptorTable, RoundTripsThroughBothFormats)
{
    LumivexTest::TempDir dir;
    FileSystem local("", "");
    // The same offset goes to export and import; the import must undo it, or x and y would come
    // back shifted by 6.
    const int offset = 5;
    auto table = RandomTable(40, 16, 3);
    for (const char* format : {"binary", "yorn1"}) {
        SCOPED_TRACE(format);
        const std::string path = dir.File(std::string("points.") + format);
        ASSERT_TRUE(table->ExportToFile(File(path, &local, true), offset, format));
        auto loaded = Import(path, offset);
        ASSERT_TRUE(loaded);
        // Binary values must match bit for bit; text values only after six-digit rounding.
        const bool text = std::string(format) == "yorn1";
        ASSERT_EQ(loaded->GetSize(), 40);
        ASSERT_EQ(loaded->GetDescriptorLength(), 16);
        // The loaded table takes its descriptor column name from the definition given to Import,
        // not from the file.
        EXPECT_EQ(loaded->GetNames()[5], "loaded");
        for (int i = 0; i < 40; ++i) {
            // x and y go out as x + 1 + offset and come back less both.
            const double x = ((table->X()[i] + 1.0) + offset);
            const double y = ((table->Y()[i] + 1.0) + offset);
            EXPECT_EQ(loaded->X()[i], ((text ? SixDigits(x) : x) - 1.0) - offset);
            EXPECT_EQ(loaded->Y()[i], ((text ? SixDigits(y) : y) - 1.0) - offset);
            const double scale = table->Scale()[i];
            const double orientation = table->Orientation()[i];
            const double cornerness = table->Cornerness()[i];
            EXPECT_EQ(loaded->Scale()[i], text ? SixDigits(scale) : scale);
            EXPECT_EQ(loaded->Orientation()[i], text ? SixDigits(orientation) : orientation);
            EXPECT_EQ(loaded->Cornerness()[i], text ? SixDigits(cornerness) : cornerness);
            for (int j = 0; j < 16; ++j) {
                const double v = table->Descriptors().GetVectorData(i)[j];
                EXPECT_EQ(loaded->Descriptors().GetVectorData(i)[j], text ? SixDigits(v) : v);
            }
        }
    }
}

TEST(PointDescriptorTable, ExportedFilesHaveTheSizesOfTheirLayout)
{
    LumivexTest::TempDir dir;
    FileSystem local("", "");
    struct Case
    {
        int points, length;
        const char* format;
        std::size_t bytes;
    };
    // Binary size is 32 header bytes plus 8 bytes per value per point: 3 points times (5 + 128)
    // values gives 32 + 3192 = 3224. Only the lowercase names "binary" and "bindesc1" select this
    // layout.
    const Case cases[] = {
        {0, 128, "binary", 32},
        {0, 0, "bindesc1", 32},
        {3, 128, "binary", 3224},
        {3, 0, "bindesc1", 32 + 3 * 40},
    };
    for (const Case& c : cases) {
        auto table = RandomTable(c.points, c.length, 1);
        const std::string path = dir.File("sized.bin");
        ASSERT_TRUE(table->ExportToFile(File(path, &local, true), 0, c.format));
        const std::string bytes = LumivexTest::ReadWholeFile(path);
        ASSERT_EQ(bytes.size(), c.bytes);
        // The first 16 header bytes are the 8-byte magic and an 8-byte, space-padded region type.
        EXPECT_EQ(bytes.substr(0, 16), "BINDESC1CIRCLE  ");
        std::uint32_t fields[4];
        std::memcpy(fields, bytes.data() + 16, sizeof(fields));
        EXPECT_EQ(fields[0], 5u);
        // With no points the header gives descriptor length 0 even when the table was set to 128.
        EXPECT_EQ(fields[1], c.points > 0 ? static_cast<std::uint32_t>(c.length) : 0u);
        EXPECT_EQ(fields[2], static_cast<std::uint32_t>(c.points));
        // Four native-order 32-bit fields follow: values per point, descriptor length, point count
        // and bytes per value.
        EXPECT_EQ(fields[3], 8u);
    }
}

TEST(PointDescriptorTable, ExportsOneBasedCoordinatesPlusOffset)
{
    LumivexTest::TempDir dir;
    FileSystem local("", "");
    PointDescriptorTable table{FeatureDefinition("dense")};
    ASSERT_TRUE(table.AddPoint(0.0, 0.0, 2.4, 0.0, 0.00031));
    const std::string path = dir.File("origin.txt");
    // Any other format name, an empty one or one in other case included, writes the YORN1 text
    // form.
    for (const char* format : {"", "BINDESC1", "yorn1", "Binary"}) {
        ASSERT_TRUE(table.ExportToFile(File(path, &local, true), 8, format));
        // Coordinates 0,0 go out as 0 + 1 + 8 = 9; the descriptor length is 0 because the point
        // was added without one.
        EXPECT_EQ(LumivexTest::ReadWholeFile(path), "YORN1\n0\n1\n<CIRCLE 9 9 2.4 0 0.00031>;;\n");
    }
    ASSERT_TRUE(table.ExportToFile(File(path, &local, true), 8, "binary"));
    double written[2];
    // The first point's x and y are the first two doubles after the 32-byte header.
    std::memcpy(written, LumivexTest::ReadWholeFile(path).data() + 32, sizeof(written));
    EXPECT_EQ(written[0], 9.0);
    EXPECT_EQ(written[1], 9.0);
    auto loaded = Import(path, 8);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->X()[0], 0.0);
    EXPECT_EQ(loaded->Y()[0], 0.0);
    // Import subtracts 1 and the offset 8 from both coordinates, bringing 9 back to 0.
    EXPECT_EQ(loaded->Cornerness()[0], 0.00031);
}

TEST(PointDescriptorTable, ExportWritesEveryPointWhenDescriptorsAreShort)
{
    LumivexTest::TempDir dir;
    FileSystem local("", "");
    auto table = RandomTable(3, 2, 4);
    // The new storage is 2 wide and 2 rows high, one row short of the table's 3 points, and holds
    // 1 2 3 4.
    auto* storage = new PointDescriptorTable::Matrix(2, 2, 0, 0);
    for (int i = 0; i < 4; ++i)
        storage->Data()[i] = i + 1;
    table->Descriptors().SetStorage(storage);
    const std::string path = dir.File("short.txt");
    LumivexTest::LogCapture log;
    ASSERT_TRUE(table->ExportToFile(File(path, &local, true), 0, "yorn1"));
    EXPECT_TRUE(log.Has("ERROR", "Core.Feature.PointDescriptorIO.WriteYORN1ToBuffer",
                        "Dimension mismatch in points/descriptors: 3 2"));
    const std::string text = LumivexTest::ReadWholeFile(path);
    EXPECT_EQ(text.substr(0, 10), "YORN1\n2\n3\n");
    EXPECT_NE(text.find(">; 1 2;\n"), std::string::npos);
    EXPECT_NE(text.find(">; 3 4;\n"), std::string::npos);
    // The third point still gets a line, with its missing descriptor written as zeros.
    EXPECT_EQ(text.substr(text.size() - 8), ">; 0 0;\n");
}

TEST(PointDescriptorTable, ExportReportsFilesThatCannotBeWritten)
{
    LumivexTest::TempDir dir;
    FileSystem local("", "");
    auto table = RandomTable(2, 4, 1);
    LumivexTest::LogCapture log;
    EXPECT_FALSE(table->ExportToFile(File(dir.File("x"), &local, false), 0, "binary"));
    EXPECT_FALSE(table->ExportToFile(File(), 0, "yorn1"));
    EXPECT_FALSE(table->ExportToFile(File(dir.File("missing/x"), &local, true), 0, "yorn1"));
    // Each of the three failed exports logs one error.
    EXPECT_EQ(log.Count("ERROR"), 3u);
    // A full device takes the header into the stream's buffer but fails on the
    // bytes beyond it.
    if (LumivexTest::PathExists("/dev/full")) {
        // This table is 32 + 8 * 2000 * 133 bytes, larger than the stream's buffer.
        auto big = RandomTable(2000, 128, 2);
        EXPECT_FALSE(big->ExportToFile(File("/dev/full", &local, true), 0, "binary"));
        EXPECT_FALSE(big->ExportToFile(File("/dev/full", &local, true), 0, "yorn1"));
        // Bytes that all fit into the stream fail when they are pushed out.
        EXPECT_FALSE(table->ExportToFile(File("/dev/full", &local, true), 0, "binary"));
    }
}

TEST(PointDescriptorTable, FailedExportLeavesTheFileAsItWas)
{
    LumivexTest::TempDir dir;
    FileSystem local("", "");
    const std::string path = dir.File("points.bin");
    LumivexTest::WriteWholeFile(path, "old");
    auto big = RandomTable(2000, 128, 2);
    // A file size limit stands in for a full disk: the write stops part-way.
    struct rlimit previous;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Ignoring SIGXFSZ makes an oversized write fail with an error instead of ending the test
    // process.
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = previous;
    // A 64 KiB limit lets the write start but not finish for the 2,128,032-byte file.
    limited.rlim_cur = 65536;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool exported = true;
    {
        LumivexTest::LogCapture log;
        exported = big->ExportToFile(File(path, &local, true), 0, "binary");
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(exported);
    EXPECT_EQ(LumivexTest::ReadWholeFile(path), "old");
    // The failed export leaves no partial or extra file behind in the folder.
    EXPECT_EQ(LumivexTest::ListFolder(dir.Path()), std::vector<std::string>{"points.bin"});

    ASSERT_TRUE(big->ExportToFile(File(path, &local, true), 0, "binary"));
    // Without the limit the same export succeeds and replaces "old" with the full 32 + 8 * 2000 *
    // 133 bytes.
    EXPECT_EQ(LumivexTest::ReadWholeFile(path).size(), 32u + 8u * 2000u * (5u + 128u));
    EXPECT_EQ(LumivexTest::ListFolder(dir.Path()), std::vector<std::string>{"points.bin"});
}

TEST(PointDescriptorTable, ImportWarnsOnOtherRegionTypesAndFailsOnBadFiles)
{
    LumivexTest::TempDir dir;
    const std::string path = dir.File("unknown.bin");
    std::string bytes = "BINDESC1UNKNOWN ";
    // Five values per point, one descriptor value, one point, eight bytes each: six doubles follow
    // the header.
    const std::uint32_t fields[4] = {5, 1, 1, 8};
    bytes.append(reinterpret_cast<const char*>(fields), sizeof(fields));
    const double values[6] = {11, 21, 1.5, 0, 7, 0.25};
    bytes.append(reinterpret_cast<const char*>(values), sizeof(values));
    LumivexTest::WriteWholeFile(path, bytes);
    {
        LumivexTest::LogCapture log;
        auto loaded = Import(path, 0);
        ASSERT_TRUE(loaded);
        EXPECT_TRUE(log.Has("WARN", kTableCategory,
                            "Data type of file read is not CIRCLE, but 'UNKNOWN '"));
        EXPECT_TRUE(log.Has("DEBUG", kTableCategory, "Loaded file: rows=1; cols=5"));
        // With offset 0 the import subtracts only the one-based shift: 11 becomes 10 and 21
        // becomes 20.
        EXPECT_EQ(loaded->X()[0], 10.0);
        EXPECT_EQ(loaded->Y()[0], 20.0);
        EXPECT_EQ(loaded->Descriptors().GetVectorData(0)[0], 0.25);
    }

    const std::string empty = dir.File("empty.txt");
    LumivexTest::WriteWholeFile(empty, "YORN1\n0\n0\n");
    // A text file declaring zero points still loads, giving an empty table and storage of height
    // 0.
    auto none = Import(empty, 0);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetSize(), 0);
    EXPECT_EQ(none->Descriptors().GetStorage()->Height(), 0);

    // A file that cannot be read, of an unknown format or cut short, is
    // reported by the reader alone: no type was read to warn about.
    const std::string bad = dir.File("bad.txt");
    LumivexTest::WriteWholeFile(bad, "P5\n");
    const std::string cut = dir.File("cut.txt");
    // The header declares two points but only one line follows.
    LumivexTest::WriteWholeFile(cut, "YORN1\n0\n2\n<CIRCLE 1 2 3 4 5>;;\n");
    for (const std::string& path : {bad, cut}) {
        LumivexTest::LogCapture log;
        EXPECT_FALSE(Import(path, 0)) << path;
        EXPECT_EQ(log.Count("ERROR"), 1u) << path;
        EXPECT_EQ(log.Count("WARN"), 0u) << ::testing::PrintToString(log.Lines());
    }
    LumivexTest::LogCapture log;
    EXPECT_FALSE(PointDescriptorTable::ImportFromBuffer(FeatureDefinition("x"), nullptr, 0));
    EXPECT_TRUE(log.Has("ERROR", kTableCategory, "ImportFromBuffer: no buffer to read points from"));

    const std::string square = dir.File("square.txt");
    LumivexTest::WriteWholeFile(square, "YORN1\n0\n1\n<SQUARE 1 2 3 4 5>;;\n");
    // A region type other than CIRCLE in a text file ends in a thrown C string, not a null result.
    EXPECT_THROW(Import(square, 0), const char*);
}

} // namespace
