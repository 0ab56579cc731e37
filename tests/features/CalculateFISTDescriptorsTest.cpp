/*
 * Checks CalculateFISTDescriptors. The descriptor name picks a colour model, an optional gamma and
 * a norm, and the image is split into channels. Each channel goes to the engine, and the engine's
 * 128-value rows are joined into the table's new descriptors. The With template takes the engine
 * as a type, so StubEngine records each call's settings and fills each point's whole row with its
 * channel value, letting the test read back the channel values per model. Further tests cover
 * unknown models, missing inputs, StringIsFullyNumeric and memory refused for the channels.
 */
#include "features/CalculateFISTDescriptors.h"

#include "arrays/ArraySystem.h"
#include "support/LogCapture.h"
#include "support/MemoryRoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Oskavi::Core::Array;
using Oskavi::Core::Feature::CalculateFISTDescriptorsWith;
using Oskavi::Core::Feature::FeatureDefinition;
using Oskavi::Core::Feature::PointDescriptorTable;
using Oskavi::Core::Feature::StringIsFullyNumeric;

// Must match the logged category exactly, since log lines are looked up by it.
const char* const kCategory = "Core.Feature.CalculateFISTDescriptors";

// Stands in for the descriptor engine: records its settings and fills every
// value of row i with the channel's value at point i, then frees the channel
// as the engine does.
struct StubEngine
{
    // The settings an engine instance holds at the moment of one call.
    struct Call
    {
        bool mUnweighted;
        double mOutputScale;
        int mNorm;
    };
    // Shared by every instance, so each test clears it before a run.
    static std::vector<Call> sCalls;

    // These defaults differ from the expected false, 512 and case norm, so the checks pass only if
    // the caller set each one.
    bool mUnweighted = true;
    double mOutputScale = -1;
    int mNorm = 99;

    Array2dScalarReal64* DoCalculateFISTDescriptorsAndEat(Array2dScalarReal64* channel,
                                                          PointDescriptorTable* table)
    {
        sCalls.push_back({mUnweighted, mOutputScale, mNorm});
        // 128 values per row and one row per point, all zero until filled.
        auto* result = new Array2dScalarReal64(128, table->GetSize(), 0, 0);
        for (int i = 0; i < table->GetSize(); ++i) {
            // Positions truncate to int pixel coordinates.
            const double value = channel->Value(static_cast<int>(table->X()[i]),
                                                static_cast<int>(table->Y()[i]));
            for (int k = 0; k < 128; ++k)
                result->RowPtr(i)[k] = value;
        }
        // The engine owns and frees each channel it receives, so the caller must not use or free
        // it after the call.
        delete channel;
        return result;
    }
};
std::vector<StubEngine::Call> StubEngine::sCalls;

// A 3 x 2 image of the pixel (128, 255, 0) and a table of two points with an
// old descriptor storage of length 7.
struct Fixture
{
    // Both points lie on pixels, at (0, 0) and (2, 1).
    Fixture() : image(3, 2, 1, 1), table(FeatureDefinition("harrislaplace"))
    {
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                image.Value(x, y, 0) = 128;
                image.Value(x, y, 1) = 255;
                image.Value(x, y, 2) = 0;
            }
        table.AddPoint(0, 0, 2.0, 0, 1);
        table.AddPoint(2, 1, 3.0, 0, 1);
        // Length 7 shows whether a call replaced the descriptors, with 128 values per channel, or
        // left the table alone.
        table.SetDescriptorLength(7);
    }
    Array2dVec3UInt8 image;
    PointDescriptorTable table;
};

TEST(CalculateFISTDescriptors, NameSelectsGammaModelAndNorm)
{
    // Luminance from R and G, where the blue term drops because B is 0.
    const double y = 0.212671 * 128 + 0.71516 * 255;
    // 128 on the 0..1 scale raised to 2.2, then scaled back to 0..255.
    const double lin128 = 255 * std::pow(128 / 255.0, 2.2);
    struct Case
    {
        const char* name;
        std::vector<double> channels; // value of each channel at every pixel
        int norm;
        const char* normLine; // null: no "Set custom norm: " line
    };
    // In rgn1sift, 383 = 128 + 255 + 0, so its second and third channels are R and G over that
    // sum. In tn05sift the digits 05 give norm 5.
    const Case cases[] = {
        {"sift", {y}, -1, nullptr},
        {"fist", {y}, -1, nullptr},
        {"rgbsift", {128, 255, 0}, -1, "Set custom norm: -1"},
        {"rgbfist", {128, 255, 0}, -1, "Set custom norm: -1"},
        {"rgbg0sift", {55.978, 255, 0}, -1, "Set custom norm: -1"},
        {"rgbg1sift", {std::pow(lin128, 5.0 / 9), 21.725, 0}, -1, "Set custom norm: -1"},
        {"rgbg2sift", {std::sqrt(lin128), 15.969, 0}, -1, "Set custom norm: -1"},
        {"rgbg3sift", {109.823, 255, 0}, -1, "Set custom norm: -1"},
        {"rgbg4sift", {119.475, 255, 0}, -1, "Set custom norm: -1"},
        // The first gamma token of the table wins; both are removed.
        {"rgbg3siftg1sift", {std::pow(lin128, 5.0 / 9), 21.725, 0}, -1, "Set custom norm: -1"},
        {"rgbn2sift", {128, 255, 0}, 2, "Set custom norm: 2"},
        {"rgbn12g3sift", {109.823, 255, 0}, 12, "Set custom norm: 12"},
        {"rgn1sift", {y, 128 / 383.0, 255 / 383.0}, 1, "Set custom norm: 1"},
        {"n2sift", {y}, 2, "Set custom norm: 2"},
        // 'n' before the last letter, but no digit after it: the model stays.
        {"opponentsift",
         {(0.000233846 * 128 + 0.00261968 * 255) * 255,
          (0.000726333 * 128 + 0.000718106 * 255) * 255,
          (0.000846833 * 128 - 0.00173932 * 255) * 255},
         -1,
         "Set custom norm: -1"},
        {"tn05sift", {128 + 510, 128 - 510, 128 - 510, 256 + 255, 256 - 255, 256 - 510}, 5,
         "Set custom norm: 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // The record is static, so it is cleared to hold only this case's calls.
        StubEngine::sCalls.clear();
        LumivexTest::LogCapture log;
        CalculateFISTDescriptorsWith<StubEngine>(&f.image, &f.table, c.name);

        // One engine call per channel, and 128 values per channel in the result.
        const size_t k = c.channels.size();
        ASSERT_EQ(StubEngine::sCalls.size(), k);
        for (const StubEngine::Call& call : StubEngine::sCalls) {
            EXPECT_FALSE(call.mUnweighted);
            EXPECT_EQ(call.mOutputScale, 512.0);
            EXPECT_EQ(call.mNorm, c.norm);
        }
        EXPECT_EQ(f.table.GetDescriptorLength(), static_cast<int>(128 * k));
        const Array2dScalarReal64* storage = f.table.Descriptors().GetStorage();
        ASSERT_EQ(storage->Width(), static_cast<std::int64_t>(128 * k));
        ASSERT_EQ(storage->Height(), 2);
        for (int row = 0; row < 2; ++row)
            for (size_t ch = 0; ch < k; ++ch) {
                // The stub fills the whole 128-value block, so its first and last values cover it.
                // 0.001 allows for the rounded constants in the cases.
                EXPECT_NEAR(storage->Value(128 * ch, row), c.channels[ch], 0.001) << ch;
                EXPECT_NEAR(storage->Value(128 * ch + 127, row), c.channels[ch], 0.001) << ch;
            }
        const auto lines = log.Of("DEBUG");
        size_t normLines = 0;
        for (const std::string& line : lines)
            normLines += line.find("Set custom norm: ") != std::string::npos;
        if (c.normLine) {
            EXPECT_EQ(normLines, 1u);
            EXPECT_TRUE(log.Has("DEBUG", kCategory, c.normLine));
        } else {
            EXPECT_EQ(normLines, 0u);
        }
        EXPECT_EQ(log.Count("ERROR"), 0u);
    }
}

TEST(CalculateFISTDescriptors, UnknownColorModelLeavesEmptyDescriptorsAndSaysWhich)
{
    // Case matters, so 'RGBsift' fails, and a '-' before sift also leaves the model unknown.
    for (const char* name : {"foosift", "RGBsift", "xsift", "tunechan-sift"}) {
        Fixture f;
        StubEngine::sCalls.clear();
        LumivexTest::LogCapture log;
        CalculateFISTDescriptorsWith<StubEngine>(&f.image, &f.table, name);
        EXPECT_TRUE(StubEngine::sCalls.empty());
        EXPECT_EQ(f.table.GetDescriptorLength(), 0) << name;
        // The storage keeps room for the two points but has length 0.
        EXPECT_EQ(f.table.Descriptors().GetCapacity(), 2) << name;
        EXPECT_EQ(f.table.GetSize(), 2);
        const auto errors = log.Of("ERROR");
        ASSERT_EQ(errors.size(), 1u) << name;
        std::string model(name);
        // Dropping the final four letters 'sift' gives the model text the error quotes.
        model.erase(model.size() - 4);
        EXPECT_NE(errors[0].find(std::string(kCategory) + ": Unknown color model '" + model + "'"),
                  std::string::npos)
            << errors[0];
    }
}

TEST(CalculateFISTDescriptors, PointsKeepTheirOrderAndValues)
{
    Fixture f;
    CalculateFISTDescriptorsWith<StubEngine>(&f.image, &f.table, "rgbsift");
    ASSERT_EQ(f.table.GetSize(), 2);
    // Point 1 keeps x 2, y 1 and scale 3.0 after its descriptors are replaced.
    EXPECT_EQ(f.table.X()[1], 2);
    EXPECT_EQ(f.table.Y()[1], 1);
    EXPECT_EQ(f.table.Scale()[1], 3.0);
}

TEST(CalculateFISTDescriptors, MissingImageOrTableIsAnError)
{
    Fixture f;
    StubEngine::sCalls.clear();
    LumivexTest::LogCapture log;
    CalculateFISTDescriptorsWith<StubEngine>(nullptr, &f.table, "sift");
    CalculateFISTDescriptorsWith<StubEngine>(&f.image, nullptr, "sift");
    EXPECT_TRUE(StubEngine::sCalls.empty());
    EXPECT_TRUE(log.Has("ERROR", kCategory, "CalculateFISTDescriptors: no image"));
    EXPECT_TRUE(log.Has("ERROR", kCategory, "CalculateFISTDescriptors: no point table"));
    // The table keeps its old length 7, since nothing is touched when an input is missing.
    EXPECT_EQ(f.table.GetDescriptorLength(), 7);
}

TEST(StringIsFullyNumeric, DigitsOnly)
{
    // The empty string counts as numeric, while any sign, space or decimal point does not.
    EXPECT_TRUE(StringIsFullyNumeric(""));
    EXPECT_TRUE(StringIsFullyNumeric("0"));
    EXPECT_TRUE(StringIsFullyNumeric("0123456789"));
    EXPECT_FALSE(StringIsFullyNumeric("12a"));
    EXPECT_FALSE(StringIsFullyNumeric("-1"));
    EXPECT_FALSE(StringIsFullyNumeric(" 1"));
    EXPECT_FALSE(StringIsFullyNumeric("1.5"));
}

// Memory refused for the channels is no unknown color model: the only ERRORs
// are the allocator's, and the points keep empty descriptors. The room left
// holds the working image and half a channel plane.
TEST(CalculateFISTDescriptors, MemoryRefusedForTheChannelsBlamesNoColorModel)
{
    // Runs the real function with its own engine, not the stub, under a memory limit.
    for (const char* name : {"sift", "opponentsift", "rgsift", "csift", "g0sift"}) {
        SCOPED_TRACE(name);
        Array2dVec3UInt8 image(40, 30, 0, 0);
        PointDescriptorTable table{FeatureDefinition("harrislaplace")};
        table.AddPoint(10, 10, 2.0, 0, 1);
        table.AddPoint(20, 15, 2.0, 0, 1);
        // Eight bytes per stored value of the image.
        const std::uint64_t workingBytes = static_cast<std::uint64_t>(image.StorageCount()) * 8;
        // Taken before the call so the later check sees at least one new refusal.
        const std::int32_t refusals = ArraySystem::Instance().RefusalCount();
        LumivexTest::LogCapture log;
        {
            // The braces end the limit before the checks run.
            LumivexTest::MemoryRoom room(workingBytes + workingBytes / 6);
            Oskavi::Core::Feature::CalculateFISTDescriptors(&image, &table, name);
        }
        EXPECT_GT(ArraySystem::Instance().RefusalCount(), refusals);
        EXPECT_FALSE(log.Of("ERROR").empty());
        // No ERROR other than the allocator's, so no 'Unknown color model' line.
        EXPECT_EQ(LumivexTest::ErrorsBesideRefusals(log), std::vector<std::string>{});
        // The points still get empty descriptors.
        EXPECT_EQ(table.GetDescriptorLength(), 0);
        EXPECT_EQ(table.GetSize(), 2);
    }
}

} // namespace
