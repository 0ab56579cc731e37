#include "features/DenseSift.h"

#include "arrays/MatMul.h"
#include "features/DenseSiftGradients.h"
#include "features/DenseSiftPooling.h"
#include "features/DenseTestImages.h"
#include "features/MakeDenseInterpolator.h"
#include "arrays/ArraySystem.h"
#include "support/LogCapture.h"
#include "support/MemoryRoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Feature::DenseSift;
using Oskavi::Core::Feature::DenseSiftRows;
using Oskavi::Core::Feature::DoDenseSift;
using Oskavi::Core::Feature::PointDescriptorTable;

typedef std::unique_ptr<PointDescriptorTable> Table;

double Length(const double* v, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += v[i] * v[i];
    return std::sqrt(sum);
}

TEST(DenseSift, HundredByHundredImageGivesTheGridOfTheExample)
{
    std::unique_ptr<Array2dVec3UInt8> image =
        DenseTest::Rgb(100, 100, [](int x, int y, int c) { return DenseTest::Texture(x, y, c); });
    Table table(DenseSift(image.get(), "dift", 4, 4, 1.0, 4));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->GetSize(), 484);
    EXPECT_EQ(table->GetDescriptorLength(), 128);
    EXPECT_EQ(table->X()[0], 7.5);
    EXPECT_EQ(table->Y()[0], 7.5);
    EXPECT_EQ(table->X()[1], 11.5);
    EXPECT_EQ(table->Y()[22], 11.5);
    EXPECT_EQ(table->X()[483], 91.5);
    EXPECT_EQ(table->Y()[483], 91.5);
    for (int row = 0; row < 484; ++row) {
        ASSERT_EQ(table->Scale()[row], 0.0);
        ASSERT_EQ(table->Orientation()[row], 0.0);
        ASSERT_EQ(table->Cornerness()[row], 0.0);
    }
}

// Every descriptor of a photograph, for both plane constructions, is of unit
// length (none is all zero on a textured image), no value is negative, and
// with several channels every channel's block is of unit length by itself.
TEST(DenseSift, DescriptorsOfAPhotographAreClippedUnitVectors)
{
    std::unique_ptr<Array2dVec3UInt8> full = DenseTest::Photograph("rocket.jpg");
    ASSERT_TRUE(full);
    // A 240 x 180 piece keeps the test fast.
    std::unique_ptr<Array2dVec3UInt8> photo = DenseTest::Rgb(
        240, 180, [&](int x, int y, int c) { return full->Value(300 + x, 200 + y, c); });
    struct Case
    {
        const char* name;
        int spacing, cell, channels;
    } cases[] = {{"dift", 4, 4, 1}, {"dixt", 6, 8, 1}, {"rgbdixt", 12, 6, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table table(DenseSift(photo.get(), c.name, c.spacing, c.cell, 1.0, 4));
        ASSERT_TRUE(table);
        const int mx = (240 - c.cell) / c.spacing + 1;
        const int my = (180 - c.cell) / c.spacing + 1;
        ASSERT_EQ(table->GetSize(), (mx - 3) * (my - 3));
        ASSERT_EQ(table->GetDescriptorLength(), 128 * c.channels);
        for (int row = 0; row < table->GetSize(); ++row) {
            const double* d = table->Descriptors().GetVectorData(row);
            for (int k = 0; k < c.channels; ++k)
                ASSERT_NEAR(Length(d + 128 * k, 128), 1.0, 1e-12) << row;
            for (int i = 0; i < 128 * c.channels; ++i)
                ASSERT_GE(d[i], 0.0);
        }
    }
}

// A horizontal ramp: "dift" puts the energy into plane 2 (+x) with c times it
// in the diagonal planes 1 and 7; "dixt" bins angle 0 into bin 0. A vertical
// ramp (values growing downward): plane 0, with 1 and 3; angle pi/2 into bin 2.
TEST(DenseSift, RampsPutTheirEnergyInTheBinsOfTheirDirection)
{
    struct Case
    {
        const char* name;
        bool horizontal;
        int bins[3]; // the bins that hold energy, the first the most
    } cases[] = {
        {"dift", true, {2, 1, 7}},
        {"dift", false, {0, 1, 3}},
        {"dixt", true, {0, 0, 0}},
        {"dixt", false, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.horizontal ? " horizontal" : " vertical"));
        std::unique_ptr<Array2dScalarReal64> ramp = DenseTest::Plane(
            48, 40, 0, [&](int x, int y) { return 3.0 * (c.horizontal ? x : y); });
        Table table(DoDenseSift(ramp.get(), 4, 4, 1.0, 4, std::string(c.name) == "dixt"));
        ASSERT_TRUE(table);
        ASSERT_GT(table->GetSize(), 0);
        for (int row = 0; row < table->GetSize(); ++row) {
            const double* d = table->Descriptors().GetVectorData(row);
            ASSERT_NEAR(Length(d, 128), 1.0, 1e-12);
            for (int cell = 0; cell < 16; ++cell) {
                const double* o = d + 8 * cell;
                const double main = o[c.bins[0]];
                ASSERT_GT(main, 0.0) << row << " cell " << cell;
                for (int bin = 0; bin < 8; ++bin) {
                    const bool holds = bin == c.bins[0] || bin == c.bins[1] || bin == c.bins[2];
                    if (!holds) {
                        ASSERT_LT(o[bin], 1e-6 * main) << row << " cell " << cell << " bin " << bin;
                    } else if (bin != c.bins[0]) {
                        ASSERT_NEAR(o[bin], 0.7071067811865476 * main, 1e-12);
                    }
                }
            }
        }
    }
}

// A black image has no gradient at all: every descriptor stays zero (the
// normalisation divides by 1, so no NaN appears).
TEST(DenseSift, BlackImageGivesAllZeroDescriptors)
{
    std::unique_ptr<Array2dVec3UInt8> image = DenseTest::Rgb(40, 36, [](int, int, int) { return 0; });
    for (const char* name : {"dift", "rgbdixt"}) {
        SCOPED_TRACE(name);
        Table table(DenseSift(image.get(), name, 4, 4, 1.0, 4));
        ASSERT_TRUE(table);
        ASSERT_EQ(table->GetSize(), 7 * 6);
        for (int row = 0; row < table->GetSize(); ++row)
            for (int i = 0; i < table->GetDescriptorLength(); ++i)
                ASSERT_EQ(table->Descriptors().GetVectorData(row)[i], 0.0);
    }
}

// What cannot be computed gives a table without rows after one message;
// nothing divides by zero or is sized negatively.
TEST(DenseSift, RefusedSettingsAndImagesGiveNoRows)
{
    std::unique_ptr<Array2dVec3UInt8> image =
        DenseTest::Rgb(40, 30, [](int x, int y, int c) { return DenseTest::Texture(x, y, c); });
    struct Case
    {
        const char* name;
        int spacing, cell, cells;
        const char* level;
        const char* category;
        const char* text; // null: the text is ours, only its level is checked
    } cases[] = {
        {"dift", 0, 4, 4, "ERROR", "Core.Feature.DenseSift", nullptr},
        {"dift", -2, 4, 4, "ERROR", "Core.Feature.DenseSift", nullptr},
        {"dift", 4, 0, 4, "ERROR", "Core.Feature.DenseSift", nullptr},
        {"dift", 4, 4, 0, "ERROR", "Core.Feature.DenseSift", nullptr},
        {"dift", 4, 16, 4, "ERROR", "Oskavi.Core.Feature.MakeDenseInterpolator",
         "Image too small"},
        {"dift", 4, 5, 4, "INFO", "Oskavi.Core.Feature.MakeDenseInterpolator", "not implemented"},
        {"bogusdift", 4, 4, 4, "ERROR", "Core.Feature.DenseSift", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.spacing) + " " +
                     std::to_string(c.cell) + " " + std::to_string(c.cells));
        LumivexTest::LogCapture log;
        Table table(DenseSift(image.get(), c.name, c.spacing, c.cell, 1.0, c.cells));
        ASSERT_TRUE(table);
        EXPECT_EQ(table->GetSize(), 0);
        EXPECT_EQ(log.Count("ERROR"), std::string(c.level) == "ERROR" ? 1u : 0u);
        const std::vector<std::string> messages = log.Of(c.level);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.front().rfind(std::string(c.category) + ": ", 0), 0u)
            << messages.front();
        if (c.text) {
            EXPECT_TRUE(log.Has(c.level, c.category, c.text));
        }
    }
    // The unknown model is named.
    LumivexTest::LogCapture log;
    Table table(DenseSift(image.get(), "bogusdift", 4, 4, 1.0, 4));
    ASSERT_EQ(log.Count("ERROR"), 1u);
    EXPECT_NE(log.Of("ERROR").front().find("'bogus'"), std::string::npos);
}

TEST(DenseSift, ChannelsAreJoinedOnTheFirstChannelsPoints)
{
    std::unique_ptr<Array2dVec3UInt8> image =
        DenseTest::Rgb(52, 44, [](int x, int y, int c) { return DenseTest::Texture(x, y, c); });
    Table rgb(DenseSift(image.get(), "rgbdixt", 4, 4, 1.0, 4));
    Table gray(DenseSift(image.get(), "dixt", 4, 4, 1.0, 4));
    ASSERT_TRUE(rgb && gray);
    ASSERT_EQ(rgb->GetSize(), gray->GetSize());
    ASSERT_EQ(rgb->GetDescriptorLength(), 384);
    for (int row = 0; row < rgb->GetSize(); ++row) {
        ASSERT_EQ(rgb->X()[row], gray->X()[row]);
        ASSERT_EQ(rgb->Y()[row], gray->Y()[row]);
    }
    // The red channel's block is the dense SIFT of the red plane alone.
    std::unique_ptr<Array2dScalarReal64> red =
        DenseTest::Plane(52, 44, 0, [](int x, int y) { return DenseTest::Texture(x, y, 0); });
    Table alone(DoDenseSift(red.get(), 4, 4, 1.0, 4, true));
    ASSERT_EQ(alone->GetSize(), rgb->GetSize());
    for (int row = 0; row < rgb->GetSize(); row += 7)
        for (int i = 0; i < 128; ++i)
            ASSERT_NEAR(rgb->Descriptors().GetVectorData(row)[i],
                        alone->Descriptors().GetVectorData(row)[i], 1e-12);
}

// The descriptors built from whole orientation planes, pooled by the two
// BLAS products of each plane with the interpolator matrices, as a reference
// for the pooling that works row by row.
Table DenseSiftOfWholePlanes(Array2dScalarReal64* channel, int spacing, int cell, bool dixt)
{
    DenseTest::Planes planes;
    if (dixt) {
        Array2dScalarReal64* magnitude = nullptr;
        Array2dScalarReal64* angle = nullptr;
        Oskavi::Core::Feature::DenseSiftGradient(magnitude, angle, channel, 1.0);
        std::unique_ptr<Array2dScalarReal64> ownedMagnitude(magnitude);
        std::unique_ptr<Array2dScalarReal64> ownedAngle(angle);
        Oskavi::Core::Feature::DenseSiftQuantizeOrientation<8>(planes.p, angle, magnitude);
    } else {
        Oskavi::Core::Feature::DenseSiftOrientedGradients(planes.p, channel, 1.0);
    }
    std::unique_ptr<Array2dScalarReal64> vertical(
        Oskavi::Core::Feature::MakeDenseInterpolator<Array2dScalarReal64>(
            static_cast<int>(channel->Height()), spacing, cell, true));
    std::unique_ptr<Array2dScalarReal64> horizontal(
        Oskavi::Core::Feature::MakeDenseInterpolator<Array2dScalarReal64>(
            static_cast<int>(channel->Width()), spacing, cell, false));
    DenseTest::Planes sampled;
    for (int o = 0; o < 8; ++o) {
        std::unique_ptr<Array2dScalarReal64> columns(
            Oskavi::Core::Matrix::MatMul(vertical.get(), planes.p[o]));
        sampled.p[o] = Oskavi::Core::Matrix::MatMul(columns.get(), horizontal.get());
    }
    return Table(Oskavi::Core::Feature::MakeSpatial<8>(sampled.p, spacing, cell, 4));
}

// Pooling row by row gives the descriptors of the whole-plane products, but
// for the order of the sums: values differ by no more than a few units in
// the last place.
TEST(DenseSift, PoolsAsTheProductsOfWholePlanes)
{
    std::unique_ptr<Array2dVec3UInt8> full = DenseTest::Photograph("rocket.jpg");
    ASSERT_TRUE(full);
    std::unique_ptr<Array2dScalarReal64> channel = DenseTest::Plane(
        150, 110, 0, [&](int x, int y) { return full->Value(250 + x, 180 + y, 1); });
    struct Case
    {
        int spacing, cell;
        bool dixt;
    } cases[] = {{4, 4, false}, {4, 4, true}, {3, 8, false}, {6, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.spacing) + "-" + std::to_string(c.cell) +
                     (c.dixt ? " dixt" : " dift"));
        Table rows(DoDenseSift(channel.get(), c.spacing, c.cell, 1.0, 4, c.dixt));
        Table planes = DenseSiftOfWholePlanes(channel.get(), c.spacing, c.cell, c.dixt);
        ASSERT_TRUE(rows && planes);
        ASSERT_GT(planes->GetSize(), 0);
        ASSERT_EQ(rows->GetSize(), planes->GetSize());
        ASSERT_EQ(rows->GetDescriptorLength(), 128);
        for (int row = 0; row < planes->GetSize(); ++row) {
            ASSERT_EQ(rows->X()[row], planes->X()[row]);
            ASSERT_EQ(rows->Y()[row], planes->Y()[row]);
            const double* a = rows->Descriptors().GetVectorData(row);
            const double* b = planes->Descriptors().GetVectorData(row);
            for (int i = 0; i < 128; ++i)
                ASSERT_NEAR(a[i], b[i], 1e-15) << row << " value " << i;
        }
    }
}

// The row count known beforehand is the count of the table made, also for
// settings and sizes that give no rows.
TEST(DenseSift, RowsAreKnownBeforehand)
{
    std::unique_ptr<Array2dVec3UInt8> image =
        DenseTest::Rgb(61, 43, [](int x, int y, int c) { return DenseTest::Texture(x, y, c); });
    struct Case
    {
        int spacing, cell, cells;
    } cases[] = {{4, 4, 4}, {6, 8, 4}, {1, 2, 4}, {5, 6, 3}, {4, 4, 12}, {4, 22, 4},
                 {4, 5, 4}, {0, 4, 4}, {4, 0, 4}, {4, 4, 0}, {30, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.spacing) + "-" + std::to_string(c.cell) + " cells " +
                     std::to_string(c.cells));
        LumivexTest::LogCapture quiet;
        Table table(DenseSift(image.get(), "dift", c.spacing, c.cell, 1.0, c.cells));
        ASSERT_TRUE(table);
        EXPECT_EQ(DenseSiftRows(61, 43, c.spacing, c.cell, c.cells), table->GetSize());
    }
}

// Memory refused for the channels is no color model without channels: the
// only ERRORs are the allocator's, and no rows come back. The room left holds
// the double copy of the image and half a plane; with no limit the same
// model gives rows.
TEST(DenseSift, MemoryRefusedForTheChannelsBlamesNoColorModel)
{
    std::unique_ptr<Array2dVec3UInt8> image =
        DenseTest::Rgb(40, 30, [](int x, int y, int c) { return DenseTest::Texture(x, y, c); });
    const std::uint64_t copyBytes = static_cast<std::uint64_t>(image->StorageCount()) * 8;
    for (const char* name : {"dift", "opponentdift", "rgbdixt"}) {
        SCOPED_TRACE(name);
        const std::int32_t refusals = Oskavi::Core::Array::ArraySystem::Instance().RefusalCount();
        LumivexTest::LogCapture log;
        Table table;
        {
            LumivexTest::MemoryRoom room(copyBytes + copyBytes / 6);
            table.reset(DenseSift(image.get(), name, 4, 4, 1.0, 4));
        }
        EXPECT_GT(Oskavi::Core::Array::ArraySystem::Instance().RefusalCount(), refusals);
        EXPECT_FALSE(log.Of("ERROR").empty());
        EXPECT_EQ(LumivexTest::ErrorsBesideRefusals(log), std::vector<std::string>{});
        ASSERT_TRUE(table);
        EXPECT_EQ(table->GetSize(), 0);

        Table described(DenseSift(image.get(), name, 4, 4, 1.0, 4));
        EXPECT_GT(described->GetSize(), 0);
    }
}

} // namespace
