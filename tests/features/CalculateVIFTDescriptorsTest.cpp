/*
 * Checks the VIFT path: the scale pyramid built from the input, name parsing into spacing and
 * color model, and the table helpers that zero low-contrast rows, map points found on a scaled
 * image back to the input, and append one scale's rows to another's. Without the core built in,
 * every channel of every scale logs one ERROR and no table is returned; a bad color model and
 * refused memory are told apart by what they log. Points builds tables whose values show which row
 * they came from.
 */
#include "features/CalculateVIFTDescriptors.h"

#include "features/DenseTestImages.h"
#include "arrays/ArraySystem.h"
#include "support/LogCapture.h"
#include "support/MemoryRoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

using namespace Oskavi::Core::Array;
using namespace Oskavi::Core::Feature;

typedef std::unique_ptr<PointDescriptorTable> Table;

// Logger prefix that every missing-core ERROR must carry.
const char* const sCore = "Core.Feature.DoCalculateVIFTDescriptors";

std::unique_ptr<Array2dVec3UInt8> Image(int w, int h)
{
    return DenseTest::Rgb(w, h, [](int x, int y, int c) { return DenseTest::Texture(x, y, c); });
}

// A table of n points with descriptors of `length` values, value v of row r
// being 100 r + v + 1.
Table Points(int n, int length, double cornerness)
{
    Table table = DenseTest::EmptyTable();
    for (int r = 0; r < n; ++r)
        table->AddPoint(10.0 + r, 20.0 + r, 1.0, 0.5, cornerness);
    table->SetDescriptorLength(length);
    for (int r = 0; r < n; ++r)
        for (int v = 0; v < length; ++v)
            table->Descriptors().GetVectorData(r)[v] = 100.0 * r + v + 1;
    return table;
}

TEST(CalculateVIFTDescriptors, PyramidScalesOf640By480)
{
    std::unique_ptr<Array2dVec3UInt8> image = Image(640, 480);
    // Each step multiplies the factor by 0.70710678 and sizes are truncated: 640 × 0.70710678 =
    // 452.55 gives 452, and after two steps 640 × 0.49999999… gives 319, not 320.
    const int sizes[5][2] = {{640, 480}, {452, 339}, {319, 239}, {226, 169}, {159, 119}};
    double f = 1.0;
    for (const auto& size : sizes) {
        SCOPED_TRACE(f);
        std::unique_ptr<Array2dVec3Real64> scaled(MakeVIFTScaleImage(image.get(), f));
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->Width(), size[0]);
        EXPECT_EQ(scaled->Height(), size[1]);
        // At factor 1 the image is copied unchanged; a sample every 41 by 37 pixels is compared.
        if (f == 1.0) {
            for (int y = 0; y < 480; y += 37)
                for (int x = 0; x < 640; x += 41)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(scaled->Value(x, y, c), image->Value(x, y, c));
        }
        f = 0.70710678 * f;
    }
}

// The core is not part of the system: every channel of every scale reports it
// once, and no table comes back.
TEST(CalculateVIFTDescriptors, WithoutACoreNoTableComesBack)
{
    std::unique_ptr<Array2dVec3UInt8> image = Image(80, 60);
    struct Case
    {
        const char* name;
        int scales;
        size_t errors;
    } cases[] = {{"vift", 5, 5}, {"opponentvift2", 2, 6}, {"rgbvift3", 1, 3}, {"vift4", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumivexTest::LogCapture log;
        EXPECT_FALSE(Table(CalculateVIFTDescriptors(image.get(), c.name, 4, c.scales)));
        EXPECT_EQ(log.Count("ERROR"), c.errors);
        for (const std::string& line : log.Of("ERROR"))
            EXPECT_EQ(line, std::string(sCore) + ": VIFT not compiled in");
    }

    // The color front end and the channel wrapper alike (the wrapper frees
    // its channel: the sanitizer build would see a leak).
    LumivexTest::LogCapture log;
    // The real-valued image at factor 1 goes to the color front end, which logs one ERROR for each
    // of the three opponent channels.
    std::unique_ptr<Array2dVec3Real64> color(MakeVIFTScaleImage(image.get(), 1.0));
    EXPECT_FALSE(Table(CalculateVIFTDescriptors(color.get(), "opponentvift", 4)));
    // Counts add up within this one capture: 3 from the color call, then 4 after the channel call.
    EXPECT_EQ(log.Count("ERROR"), 3u);
    Array2dScalarReal64* channel = new Array2dScalarReal64(5, 4, 1, 1);
    // The call takes ownership of channel and frees it, so no delete follows.
    EXPECT_FALSE(Table(DoCalculateVIFTDescriptorsAndEat(channel, 4)));
    EXPECT_EQ(log.Count("ERROR"), 4u);
    bool timed = false;
    // The channel wrapper still logs a DEBUG timing line when there is no core.
    for (const std::string& line : log.Of("DEBUG"))
        timed = timed ||
                line.rfind("Core.Feature.DoCalculateVIFTDescriptorsAndEat: VIFT channel in ", 0) == 0;
    EXPECT_TRUE(timed);
}

TEST(CalculateVIFTDescriptors, ColorModelWithoutChannelsIsNamed)
{
    std::unique_ptr<Array2dVec3UInt8> image = Image(40, 30);
    LumivexTest::LogCapture log;
    EXPECT_FALSE(Table(CalculateVIFTDescriptors(image.get(), "bogusvift", 4, 1)));
    ASSERT_EQ(log.Count("ERROR"), 1u);
    // The ERROR must start with the front end's own logger prefix, not the core's, and must name
    // the model.
    EXPECT_EQ(log.Of("ERROR").front().rfind("Core.Feature.CalculateVIFTDescriptors: ", 0), 0u);
    EXPECT_NE(log.Of("ERROR").front().find("'bogus'"), std::string::npos);
}

// Memory refused for the channels of one scale is no color model without
// channels: the only ERRORs are the allocator's. The room left holds half a
// plane.
TEST(CalculateVIFTDescriptors, MemoryRefusedForTheChannelsBlamesNoColorModel)
{
    Array2dVec3Real64 scale(40, 30, 0, 0);
    // The bytes of one of the three channel planes, held as doubles.
    const std::uint64_t planeBytes = static_cast<std::uint64_t>(scale.StorageCount()) * 8 / 3;
    for (const char* name : {"vift", "opponentvift"}) {
        SCOPED_TRACE(name);
        const std::int32_t refusals = Oskavi::Core::Array::ArraySystem::Instance().RefusalCount();
        LumivexTest::LogCapture log;
        {
            LumivexTest::MemoryRoom room(planeBytes / 2);
            EXPECT_FALSE(Table(CalculateVIFTDescriptors(&scale, name, 4)));
        }
        EXPECT_GT(Oskavi::Core::Array::ArraySystem::Instance().RefusalCount(), refusals);
        EXPECT_FALSE(log.Of("ERROR").empty());
        EXPECT_EQ(LumivexTest::ErrorsBesideRefusals(log), std::vector<std::string>{});
    }
}

TEST(CalculateVIFTDescriptors, NamesGiveSpacingAndColorModel)
{
    struct Case
    {
        const char* name;
        int spacing;
        const char* model;
    } cases[] = {
        {"vift", 9, ""},           {"vift2", 9, ""},          {"vift3", 6, ""},
        {"vift4", 4, ""},          {"opponentvift2", 9, "opponent"},
        {"rgbvift3", 6, "rgb"},    {"vift3x", 9, "x"},        {"hsvvift4", 4, "hsv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VIFTSpacing(c.name, 9), c.spacing);
        EXPECT_EQ(VIFTColorModel(c.name), c.model);
    }
}

TEST(CalculateVIFTDescriptors, LowContrastPointsLoseTheirDescriptors)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Contrast 0.005 is kept and 0.0049 zeroed; NaN is kept and -2.0 zeroed.
    const double contrast[] = {0.005, 0.0049, nan, 1.0, -2.0};
    Table table = Points(5, 3, 0.0);
    for (int r = 0; r < 5; ++r)
        table->Cornerness()[r] = contrast[r];
    // Returns how many rows were zeroed.
    EXPECT_EQ(ZeroLowContrastDescriptors(table.get()), 2);
    for (int r = 0; r < 5; ++r) {
        const bool low = r == 1 || r == 4;
        for (int v = 0; v < 3; ++v)
            EXPECT_EQ(table->Descriptors().GetVectorData(r)[v], low ? 0.0 : 100.0 * r + v + 1);
    }
    Table high = Points(3, 2, 0.005);
    EXPECT_EQ(ZeroLowContrastDescriptors(high.get()), 0);
    // Row 2, value 1 is 100 × 2 + 1 + 1 = 202, untouched.
    EXPECT_EQ(high->Descriptors().GetVectorData(2)[1], 202.0);
}

TEST(CalculateVIFTDescriptors, PointsAreMappedBackAndScalesAppended)
{
    Table first = Points(3, 4, 1.0);
    Table second = Points(2, 4, 1.0);
    second->X()[0] = 10.0;
    second->Y()[0] = 7.0;
    // Scale comes out equal to the factor and orientation is kept.
    MapVIFTPointsToInput(second.get(), 0.70710678);
    // 10 / 0.70710678 = 14.142...: stored at 14; 7 / f = 9.899...: 10.
    EXPECT_EQ(second->X()[0], 14.0);
    EXPECT_EQ(second->Y()[0], 10.0);
    EXPECT_EQ(second->Scale()[0], 0.70710678);
    EXPECT_EQ(second->Orientation()[0], 0.5);

    // Second's rows follow first's three: row 3 is second's mapped point at x 14, and row 4 holds
    // second's row-1 values, 101 to 104.
    ASSERT_TRUE(AppendVIFTRows(first.get(), second.get()));
    ASSERT_EQ(first->GetSize(), 5);
    // Every column of the table must have room for the five rows.
    EXPECT_GE(first->GetRowsInAllColumns(), 5);
    EXPECT_EQ(first->X()[2], 12.0);
    EXPECT_EQ(first->X()[3], 14.0);
    EXPECT_EQ(first->Scale()[4], 0.70710678);
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(first->Descriptors().GetVectorData(2)[v], 200.0 + v + 1);
        EXPECT_EQ(first->Descriptors().GetVectorData(4)[v], 100.0 + v + 1);
    }

    // Descriptors of another length are not joined.
    LumivexTest::LogCapture log;
    Table other = Points(2, 5, 1.0);
    // Five-value rows next to four-value ones are refused with one ERROR, and first keeps its five
    // rows.
    EXPECT_FALSE(AppendVIFTRows(first.get(), other.get()));
    EXPECT_EQ(first->GetSize(), 5);
    EXPECT_EQ(log.Count("ERROR"), 1u);
}

} // namespace
