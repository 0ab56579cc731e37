/*
 * Checks dense SURF descriptors: the table is filled with a regular grid of points whatever it
 * held before, and each color channel's 64 values sit side by side in a row, equal to DSurf run on
 * that channel alone. Image builds one textured 70 by 58 test image, and ChannelDescriptors the
 * single-channel reference. Further tests cover the warning when existing points are replaced, the
 * errors that leave empty descriptors, and channel allocation refused under a memory limit.
 */
#include "features/CalculateSurfDescriptors.h"

#include "features/DSurf.h"
#include "features/DenseTestImages.h"
#include "features/GetColorChannels.h"
#include "arrays/ArraySystem.h"
#include "support/LogCapture.h"
#include "support/MemoryRoom.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Feature::CalculateSurfDescriptors;
using Oskavi::Core::Feature::DSurf;
using Oskavi::Core::Feature::GetColorChannels;
using Oskavi::Core::Feature::PointDescriptorTable;

typedef std::unique_ptr<PointDescriptorTable> Table;
using DenseTest::EmptyTable;
typedef std::unique_ptr<Array2dScalarReal64> Matrix;

std::unique_ptr<Array2dVec3UInt8> Image()
{
    return DenseTest::Rgb(70, 58, [](int x, int y, int c) { return DenseTest::Texture(x, y, c); });
}

// The descriptors of one channel of the model, on a fresh grid.
Matrix ChannelDescriptors(Array2dVec3UInt8* image, const std::string& model, size_t channel)
{
    // GetColorChannels returns new arrays that the caller must delete; all are freed once the
    // wanted one is described.
    std::vector<Array2dScalarReal64*> channels = GetColorChannels(image, model);
    Table table = EmptyTable();
    // DSurf returns a matrix with one row per grid position, read as Value(v, row); the table it
    // fills is thrown away.
    Matrix m(DSurf(channels.at(channel), table.get(), 3, 2, 4));
    for (Array2dScalarReal64* c : channels)
        delete c;
    return m;
}

TEST(CalculateSurfDescriptors, ChannelsSideBySideOnTheGrid)
{
    std::unique_ptr<Array2dVec3UInt8> image = Image();
    struct Case
    {
        const char* name;
        const char* model;
        int channels;
    } cases[] = {{"surf", "", 1}, {"rgbsurf", "rgb", 3}, {"opponentsurf", "opponent", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table table = EmptyTable();
        LumivexTest::LogCapture log;
        CalculateSurfDescriptors(image.get(), table.get(), c.name, 3, 2, 4);
        EXPECT_EQ(log.Count("WARN"), 0u);
        EXPECT_EQ(log.Count("ERROR"), 0u);
        // 70 x 58: 23 x 19 blocks, 11 x 9 cells, 8 x 6 positions.
        ASSERT_EQ(table->GetSize(), 48);
        ASSERT_EQ(table->GetDescriptorLength(), 64 * c.channels);
        // Grid index 1 is the second column and index 8 the start of the second row, both at 12 +
        // 6 = 18.
        EXPECT_EQ(table->X()[1], 18.0);
        EXPECT_EQ(table->Y()[8], 18.0);
        // Channel k's values must be columns 64k to 64k + 63, equal to the run on that channel
        // alone.
        for (int k = 0; k < c.channels; ++k) {
            Matrix alone = ChannelDescriptors(image.get(), c.model, k);
            for (int row = 0; row < 48; ++row)
                for (int v = 0; v < 64; ++v)
                    ASSERT_EQ(table->Descriptors().GetVectorData(row)[64 * k + v],
                              alone->Value(v, row));
        }
    }
}

// Points already in the table (a detector's, or loaded ones) give way to the
// grid: every row is a grid position with the descriptor computed there, as
// on an empty table.
TEST(CalculateSurfDescriptors, PointsOfADetectorAreReplacedByTheGrid)
{
    std::unique_ptr<Array2dVec3UInt8> image = Image();
    // One point, exactly as many as the grid, and more than the grid, so replacement is checked
    // when the table grows, keeps its size and shrinks.
    for (int points : {1, 48, 50}) {
        SCOPED_TRACE(points);
        Table table = EmptyTable();
        for (int r = 0; r < points; ++r)
            table->AddPoint(r + 0.5, 3.0, 2.0, 0.5, 100.0 - r);
        LumivexTest::LogCapture log;
        CalculateSurfDescriptors(image.get(), table.get(), "rgbsurf", 3, 2, 4);
        // A single warning naming how many points were dropped.
        EXPECT_EQ(log.Of("WARN"), std::vector<std::string>{
                                      "Core.Feature.CalculateSurfDescriptors: SURF describes its "
                                      "own dense grid: the " + std::to_string(points) +
                                      " points of the table were replaced by the SURF grid"});

        // A fresh run on an empty table gives the reference rows.
        Table grid = EmptyTable();
        CalculateSurfDescriptors(image.get(), grid.get(), "rgbsurf", 3, 2, 4);
        ASSERT_EQ(grid->GetSize(), 48);
        ASSERT_EQ(table->GetSize(), 48);
        ASSERT_EQ(table->GetDescriptorLength(), 192);
        for (int r = 0; r < 48; ++r) {
            // 8 positions across, 6 pixels apart, from 12.
            ASSERT_EQ(table->X()[r], 12.0 + 6 * (r % 8)) << r;
            ASSERT_EQ(table->Y()[r], 12.0 + 6 * (r / 8)) << r;
            // Scale and orientation both come back as 25, and cornerness as 0, whatever the
            // replaced points held.
            ASSERT_EQ(table->Scale()[r], 25.0) << r;
            ASSERT_EQ(table->Orientation()[r], 25.0) << r;
            ASSERT_EQ(table->Cornerness()[r], 0.0) << r;
            for (int v = 0; v < 192; ++v)
                ASSERT_EQ(table->Descriptors().GetVectorData(r)[v],
                          grid->Descriptors().GetVectorData(r)[v])
                    << r << " " << v;
        }
    }
}

// Failures keep the points and leave one empty descriptor per point.
TEST(CalculateSurfDescriptors, FailuresLeaveEmptyDescriptors)
{
    std::unique_ptr<Array2dVec3UInt8> image = Image();
    struct Case
    {
        const char* name;
        int h, s, p;
        const char* mention; // in the ERROR
    } cases[] = {
        {"bogussurf", 3, 2, 4, "'bogus'"},
        {"surf", 0, 2, 4, "surf-haar-size"},
        {"surf", 3, 2, 0, "surf-spaciality"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table table = EmptyTable();
        for (int r = 0; r < 4; ++r)
            table->AddPoint(r, r, 1.0, 0.0, 0.0);
        // The length of 10 set here must drop to 0.
        table->SetDescriptorLength(10);
        LumivexTest::LogCapture log;
        CalculateSurfDescriptors(image.get(), table.get(), c.name, c.h, c.s, c.p);
        ASSERT_EQ(log.Count("ERROR"), 1u);
        EXPECT_NE(log.Of("ERROR").front().find(c.mention), std::string::npos)
            << log.Of("ERROR").front();
        EXPECT_EQ(table->GetSize(), 4);
        EXPECT_EQ(table->GetDescriptorLength(), 0);
        // The descriptor matrix still has room for all four points, only with no columns.
        EXPECT_EQ(table->Descriptors().GetCapacity(), 4);
    }
}

// Memory refused for the channels is no color model without channels: the
// only ERRORs are the allocator's, and the points keep empty descriptors.
// The room left holds the double copy of the image and half a plane; with
// no limit the same model gives descriptors.
TEST(CalculateSurfDescriptors, MemoryRefusedForTheChannelsBlamesNoColorModel)
{
    std::unique_ptr<Array2dVec3UInt8> image = Image();
    // The image's bytes when held as 8-byte doubles.
    const std::uint64_t copyBytes = static_cast<std::uint64_t>(image->StorageCount()) * 8;
    for (const char* name : {"surf", "opponentsurf"}) {
        SCOPED_TRACE(name);
        Table table = EmptyTable();
        table->AddPoint(10, 10, 2.0, 0, 1);
        const std::int32_t refusals = ArraySystem::Instance().RefusalCount();
        LumivexTest::LogCapture log;
        {
            // The limit lasts only to the end of this block, so the unlimited run below is not
            // affected.
            LumivexTest::MemoryRoom room(copyBytes + copyBytes / 6);
            CalculateSurfDescriptors(image.get(), table.get(), name, 3, 2, 4);
        }
        // At least one allocation was refused inside the room.
        EXPECT_GT(ArraySystem::Instance().RefusalCount(), refusals);
        EXPECT_FALSE(log.Of("ERROR").empty());
        EXPECT_EQ(LumivexTest::ErrorsBesideRefusals(log), std::vector<std::string>{});
        EXPECT_EQ(table->GetDescriptorLength(), 0);

        Table described = EmptyTable();
        CalculateSurfDescriptors(image.get(), described.get(), name, 3, 2, 4);
        EXPECT_GT(described->GetDescriptorLength(), 0);
    }
}

} // namespace
