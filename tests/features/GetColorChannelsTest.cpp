/*
 * Tests how GetColorChannels splits a three-channel image into per-channel planes for each color
 * model name, how MakeDoubleImage copies an 8-bit image to doubles, and how IsWholeColorModel
 * judges model texts. Image builds a bordered double image, Split hands the raw planes of one call
 * to a Channels object that deletes them, and each test reads values back through Channels::At.
 * Expected values come from literal numbers, from formulas written out per pixel, or from other
 * models' channels computed on the same image. Further tests cover DEBUG log lines and the
 * memoryRefused flag under a MemoryRoom limit.
 */
#include "features/GetColorChannels.h"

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
using Oskavi::Core::Feature::GetColorChannels;
using Oskavi::Core::Feature::MakeDoubleImage;

// One pixel's red, green and blue values on the 0..255 scale the tests use.
struct Rgb
{
    double r, g, b;
};

// A one-row double image of the given pixels with a border of 2 whose border
// values are a marker, so that reading the border would show.
std::unique_ptr<Array2dVec3Real64> Image(const std::vector<Rgb>& pixels, int height = 1)
{
    // Pixels are split evenly over the rows: four pixels with height 2 give a 2x2 image, and
    // integer division drops any leftover pixels.
    const int width = static_cast<int>(pixels.size()) / height;
    std::unique_ptr<Array2dVec3Real64> image(new Array2dVec3Real64(width, height, 2, 2));
    // StorageCount covers the border as well, so every stored value starts as the marker; the loop
    // below then overwrites only the interior.
    for (std::int64_t i = 0; i < image->StorageCount(); ++i)
        image->Data()[i] = 1e9;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels are taken row by row: pixel (x, y) is entry y * width + x.
            const Rgb& p = pixels[y * width + x];
            image->Value(x, y, 0) = p.r;
            image->Value(x, y, 1) = p.g;
            image->Value(x, y, 2) = p.b;
        }
    return image;
}

// Owns the planes of one call.
struct Channels
{
    // Takes ownership of the raw planes GetColorChannels returns; they are deleted together in the
    // destructor.
    explicit Channels(std::vector<Array2dScalarReal64*> planes) : mPlanes(planes) {}
    // Copying would delete every plane twice, so it is disabled; Split and the tests still return
    // and initialise Channels by value through C++17 guaranteed copy elision.
    Channels(const Channels&) = delete;
    Channels& operator=(const Channels&) = delete;
    ~Channels()
    {
        for (auto* p : mPlanes)
            delete p;
    }
    size_t Size() const { return mPlanes.size(); }
    // y defaults to 0 for the one-row images most tests build.
    double At(size_t channel, int x, int y = 0) const { return mPlanes[channel]->Value(x, y); }
    std::vector<Array2dScalarReal64*> mPlanes;
};

// Wraps one GetColorChannels call so its planes are freed when the result goes out of scope.
Channels Split(Array2dVec3Real64* image, const std::string& model)
{
    return Channels(GetColorChannels(image, model));
}

// White and black give the extremes of each model; red gives a pixel whose green and blue are
// zero.
const Rgb kWhite{255, 255, 255};
const Rgb kRed{255, 0, 0};
const Rgb kBlack{0, 0, 0};

// Each valid model name gives a fixed number of planes, while names with other case, a trailing
// space, an unknown word, or a bare tunechan- or tunergb prefix give an empty vector.
TEST(GetColorChannels, ChannelCountAndShapePerModel)
{
    struct Case
    {
        const char* model;
        size_t channels;
    };
    // The empty name and "no" both give a single plane; the two extended opponent models give six.
    const Case cases[] = {{"", 1},          {"no", 1},          {"rg", 3},
                          {"opponent", 3},  {"w", 3},           {"c", 3},
                          {"hsv", 3},       {"transformedcolor", 3},
                          {"rgb", 3},       {"extopponent", 6}, {"exopponent", 6},
                          {"RGB", 0},       {"rgb ", 0},        {"opponentx", 0},
                          {"tunechan-", 0}, {"tunergb", 0},     {"sift", 0}};
    // Four pixels over two rows make a 2x2 image whose border holds the marker.
    auto image = Image({kWhite, kRed, kBlack, {10, 20, 30}}, 2);
    for (const Case& c : cases) {
        Channels channels = Split(image.get(), c.model);
        ASSERT_EQ(channels.Size(), c.channels) << c.model;
        // Every plane keeps the image's width, height and both border sizes of 2.
        for (auto* plane : channels.mPlanes) {
            EXPECT_EQ(plane->Width(), 2);
            EXPECT_EQ(plane->Height(), 2);
            EXPECT_EQ(plane->BorderWidth(), 2);
            EXPECT_EQ(plane->BorderHeight(), 2);
            // Only interior values are checked, and each must be a finite number.
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    EXPECT_TRUE(std::isfinite(plane->Value(x, y))) << c.model;
        }
    }
}

TEST(GetColorChannels, IntensityAndOpponentValues)
{
    auto image = Image({kWhite, kRed});
    Channels y = Split(image.get(), "");
    EXPECT_DOUBLE_EQ(y.At(0, 0), 255.0);
    EXPECT_NEAR(y.At(0, 1), 0.212671 * 255, 1e-9);

    Channels opponent = Split(image.get(), "opponent");
    // Expected opponent values are fixed numbers, compared within 0.01.
    const double white[3] = {268.22, 15.00, -43.63};
    const double red[3] = {15.21, 47.23, 55.07};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(opponent.At(k, 0), white[k], 0.01) << k;
        EXPECT_NEAR(opponent.At(k, 1), red[k], 0.01) << k;
    }
}

// Black has no chromaticity of its own, so channels 1 and 2 take the neutral 1/3.
TEST(GetColorChannels, ChromaticityWithBlackAsNeutral)
{
    auto image = Image({kBlack, {10, 30, 60}});
    Channels rg = Split(image.get(), "rg");
    EXPECT_DOUBLE_EQ(rg.At(0, 0), 0.0);
    EXPECT_EQ(rg.At(1, 0), 1.0 / 3.0);
    // Exact equality: the neutral value must be 1.0 / 3.0 exactly, not a ratio that only rounds to
    // it.
    EXPECT_EQ(rg.At(2, 0), 1.0 / 3.0);
    // For (10, 30, 60) the sum is 100, so 10 / 100 = 0.1 and 30 / 100 = 0.3.
    EXPECT_DOUBLE_EQ(rg.At(1, 1), 0.1);
    EXPECT_DOUBLE_EQ(rg.At(2, 1), 0.3);
}

// Gray must give channel 0 equal to its level and zero in channels 1 and 2, while fully saturated
// colors give channel 2 near 1.
TEST(GetColorChannels, HueAndSaturation)
{
    // Pure red has hue 0 or 2 pi, pure green a third of the circle.
    auto image = Image({{128, 128, 128}, {0, 200, 0}, {0, 0, 90}});
    Channels hsv = Split(image.get(), "hsv");
    ASSERT_EQ(hsv.Size(), 3u);
    EXPECT_DOUBLE_EQ(hsv.At(0, 0), 128.0);
    EXPECT_EQ(hsv.At(1, 0), 0.0);
    EXPECT_EQ(hsv.At(2, 0), 0.0);
    // For green and blue, channel 1 must lie in 0..1, and the two pixels must differ there.
    for (int x = 1; x < 3; ++x) {
        EXPECT_GE(hsv.At(1, x), 0.0);
        EXPECT_LE(hsv.At(1, x), 1.0);
        EXPECT_NEAR(hsv.At(2, x), 1.0, 1e-9);
    }
    EXPECT_NE(hsv.At(1, 1), hsv.At(1, 2));
}

// An all-black image gives exactly 1, 0 and 0 in the three "w" channels at every pixel.
TEST(GetColorChannels, InvariantOpponentOnBlackAndOnColors)
{
    auto black = Image({kBlack, kBlack, kBlack});
    Channels w = Split(black.get(), "w");
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(w.At(0, x), 1.0);
        EXPECT_EQ(w.At(1, x), 0.0);
        EXPECT_EQ(w.At(2, x), 0.0);
    }

    // M is the largest E (white's); E' = (E + 1) / M.
    auto image = Image({kWhite, kRed, {30, 60, 90}});
    Channels c = Split(image.get(), "c");
    Channels w2 = Split(image.get(), "w");
    Channels opponent = Split(image.get(), "opponent");
    // The first opponent channel of white is the largest over this image and serves as the divisor
    // M.
    const double largest = opponent.At(0, 0);
    for (int x = 0; x < 3; ++x) {
        // Channel 0 of "c" is (E + 1) / M, and channels 1 and 2 are the opponent values divided by
        // that same scaled value.
        const double scaled = (opponent.At(0, x) + 1.0) / largest;
        EXPECT_NEAR(c.At(0, x), scaled, 1e-12);
        EXPECT_NEAR(c.At(1, x), opponent.At(1, x) / scaled, 1e-9);
        EXPECT_NEAR(c.At(2, x), opponent.At(2, x) / scaled, 1e-9);
        // "c" and "w" must give bit-identical values.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(c.At(k, x), w2.At(k, x));
    }
}

// Each channel is normalised over the whole image to mean 0.5 and standard deviation 0.25; green,
// held at 7 on every pixel, has no spread to scale.
TEST(GetColorChannels, TransformedColorHasMeanHalfAndDeviationQuarter)
{
    auto image = Image({{0, 7, 1}, {10, 7, 2}, {50, 7, 3}, {60, 7, 40}});
    Channels t = Split(image.get(), "transformedcolor");
    for (int k = 0; k < 3; ++k) {
        double sum = 0, squares = 0;
        for (int x = 0; x < 4; ++x)
            sum += t.At(k, x);
        for (int x = 0; x < 4; ++x)
            squares += (t.At(k, x) - 0.5) * (t.At(k, x) - 0.5);
        EXPECT_NEAR(sum / 4, 0.5, 1e-12) << k;
        // A constant channel gives 0.5 at every pixel instead of the 0.25 deviation.
        if (k == 1) {
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(t.At(k, x), 0.5);
        } else {
            EXPECT_NEAR(std::sqrt(squares / 4), 0.25, 1e-12) << k;
        }
    }
}

// Both six-channel models are fixed weighted sums of r, g and b, checked here for one pixel per
// channel.
TEST(GetColorChannels, FixedWeightedSums)
{
    const Rgb pixel{40, 100, 220};
    auto image = Image({pixel});
    Channels ext = Split(image.get(), "extopponent");
    Channels ex = Split(image.get(), "exopponent");
    ASSERT_EQ(ext.Size(), 6u);
    ASSERT_EQ(ex.Size(), 6u);
    EXPECT_NEAR(ext.At(0, 0), 0.10044 * 100 - 0.994943 * 220, 1e-9);
    EXPECT_NEAR(ext.At(5, 0), 0.2126 * 40 + 0.7152 * 100 + 0.0722 * 220, 1e-9);
    EXPECT_NEAR(ex.At(0, 0), 0.707107 * (40 - 220), 1e-9);
    EXPECT_NEAR(ex.At(3, 0), -0.332099 * 40 - 0.479925 * 100 + 0.812024 * 220, 1e-9);
    // For this pixel, channel 5 of "exopponent" must equal exactly 360.
    EXPECT_EQ(ex.At(5, 0), 360.0);
}

// An 8-bit image is read on its 0..255 scale without rescaling, and its border width of 1 carries
// over to the planes.
TEST(GetColorChannels, EightBitImageIsTakenUnscaled)
{
    Array2dVec3UInt8 image(2, 1, 1, 1);
    const unsigned char values[6] = {255, 0, 128, 1, 2, 3};
    // Row 0 holds interleaved r, g, b per pixel, so channel k of pixel x is entry 3 * x + k.
    for (int i = 0; i < 6; ++i)
        image.RowPtr(0)[i] = values[i];
    Channels rgb(GetColorChannels(&image, "rgb"));
    ASSERT_EQ(rgb.Size(), 3u);
    for (int k = 0; k < 3; ++k)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(rgb.At(k, x), values[3 * x + k]);
    EXPECT_EQ(rgb.mPlanes[0]->BorderWidth(), 1);
}

// MakeDoubleImage keeps width, height and the two unequal border sizes, and converts each byte to
// the same number.
TEST(GetColorChannels, DoubleImageKeepsSizeBordersAndBytes)
{
    Array2dVec3UInt8 image(2, 1, 1, 2);
    const unsigned char values[6] = {255, 0, 128, 1, 2, 3};
    for (int i = 0; i < 6; ++i)
        image.RowPtr(0)[i] = values[i];
    std::unique_ptr<Array2dVec3Real64> copy(MakeDoubleImage(&image));
    ASSERT_TRUE(copy && copy->Data());
    EXPECT_EQ(copy->Width(), 2);
    EXPECT_EQ(copy->Height(), 1);
    EXPECT_EQ(copy->BorderWidth(), 1);
    EXPECT_EQ(copy->BorderHeight(), 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(copy->RowPtr(0)[i], values[i]);

    // A 0x0 image still gives a non-null image of zero area.
    Array2dVec3UInt8 empty(0, 0, 0, 0);
    std::unique_ptr<Array2dVec3Real64> none(MakeDoubleImage(&empty));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Width() * none->Height(), 0);
}

// Expected channel k of a pixel, written out from the channel definitions.
typedef double (*PixelFormula)(const Rgb&);

// Checks a model against one formula per channel, at every pixel, within 1e-9.
void ExpectChannels(Array2dVec3Real64* image, const std::vector<Rgb>& pixels,
                    const std::string& model, const std::vector<PixelFormula>& formulas)
{
    Channels channels = Split(image, model);
    ASSERT_EQ(channels.Size(), formulas.size()) << model;
    for (size_t k = 0; k < formulas.size(); ++k)
        for (size_t x = 0; x < pixels.size(); ++x)
            EXPECT_NEAR(channels.At(k, static_cast<int>(x)), formulas[k](pixels[x]), 1e-9)
                << model << " channel " << k << " pixel " << x;
}

TEST(GetColorChannels, ChannelListsAndRatioProjections)
{
    // The black pixel exercises zero sums: nr then gives 1/3, and the ratio and angle formulas
    // below take their zero branches.
    const std::vector<Rgb> pixels = {{10, 20, 30}, {200, 5, 0}, {0, 0, 0}};
    auto image = Image(pixels);
    const PixelFormula r = [](const Rgb& p) { return p.r; };
    const PixelFormula g = [](const Rgb& p) { return p.g; };
    const PixelFormula b = [](const Rgb& p) { return p.b; };
    // Luminance weights for the "i" channel.
    const PixelFormula y = [](const Rgb& p) { return 0.212671 * p.r + 0.71516 * p.g + 0.072169 * p.b; };
    const PixelFormula nr = [](const Rgb& p) {
        const double t = p.r + p.g + p.b;
        return t == 0 ? 1.0 / 3.0 : p.r / t;
    };
    // A seed a,b,c is the sum a * r + b * g + c * b, with "m" for minus: seed1,m2,0 gives r - 2g.
    const PixelFormula rMinus2g = [](const Rgb& p) { return p.r - 2 * p.g; };
    struct Case
    {
        const char* model;
        std::vector<PixelFormula> formulas;
    };
    // "t" is a shorthand for six seed channels, listed in the order the model yields them.
    const Case cases[] = {
        {"t",
         {[](const Rgb& p) { return p.r + 2 * p.g; },
          [](const Rgb& p) { return p.r - 2 * p.g + p.b; },
          [](const Rgb& p) { return p.r - 2 * p.g + 2 * p.b; },
          [](const Rgb& p) { return 2 * p.r + p.g - 2 * p.b; },
          [](const Rgb& p) { return 2 * p.r - p.g - 2 * p.b; },
          [](const Rgb& p) { return 2 * p.r - 2 * p.g - p.b; }}},
        // Named channels come in the fixed order, each once; seeds follow in
        // list order, duplicates kept; unknown items are skipped.
        {"tunechan-b-r", {r, b}},
        {"tunechan-r-r", {r}},
        {"tunechan--r--g-", {r, g}},
        {"tunechan-seed1,m2,0-seed1,m2,0", {rMinus2g, rMinus2g}},
        {"tunechan-i-seed0,0,1-nr", {y, nr, b}},
        {"tunechan-seed0,0,1-foo-gy-rg",
         {[](const Rgb& p) { return p.r - p.g; }, [](const Rgb& p) { return p.g + p.b; }, b}},
        {"tunechan-p1-o1",
         {[](const Rgb& p) {
              // The angle formula guards the black pixel, where both arguments are zero, by
              // expecting 0.
              return (0.000726333 * p.r + 0.000718106 * p.g - 0.00121377 * p.b) * 255 * 0.0125 +
                     0.5;
          },
          [](const Rgb& p) { return p.r == 0 && p.g == 0 ? 0.0 : std::atan2(p.r, p.g); }}},
        {"tunergb1x0x0x0x0x0x1", {r}},
        {"tunergb0x1x0", {g}},
        {"tunergb1x0x0x0x0x0x0", {r}},
        {"tunergb0x0x1+1x0x0x0x0x0x1", {b, r}},
        {"tunergb1x0x0x0x1x0x0",
         {[](const Rgb& p) { return p.g < 0.001 ? p.r : p.r / p.g; }}},
    };
    // Every case runs on the same three pixels.
    for (const Case& c : cases)
        ExpectChannels(image.get(), pixels, c.model, c.formulas);
}

// A whole model text is one the channels are made of entirely: every item
// of a list is a channel, every number is all of its piece. Those read whole
// give channels; the others say what is not read.
TEST(GetColorChannels, WholeModelTextsLeaveNothingUnread)
{
    using Oskavi::Core::Feature::IsWholeColorModel;
    // Expected endings of fault texts for a bad weight item, a bad seed and an unknown list item.
    const std::string notWeights =
        ", which is not one to seven finite decimal numbers joined by single \"x\"";
    const std::string notSeed = ", which is not \"seed\" and three finite decimal numbers joined "
                                "by single \",\" (each may start with \"m\" for minus)";
    const std::string notChannel =
        ", which is no channel of a tunechan- list (i, r, g, b, rg, rb, gb, rm, ry, gy, o1, o2, "
        "c1, c2, nr, ng, nb, p1, p2, p3 or seed<a>,<b>,<c>)";
    struct Case
    {
        const char* model;
        // An empty fault means the model text is whole.
        std::string fault; // empty: whole
    };
    const Case cases[] = {
        {"", ""},
        {"no", ""},
        {"rg", ""},
        {"opponent", ""},
        {"w", ""},
        {"c", ""},
        {"hsv", ""},
        {"transformedcolor", ""},
        {"rgb", ""},
        {"extopponent", ""},
        {"exopponent", ""},
        {"t", ""},
        {"tunergb0x1x0", ""},
        {"tunergb1x0x0x0x0x0x1", ""},
        {"tunergb0x0x1+1x0x0x0x0x0x1", ""},
        {"tunergb-1.5x2e1x.5x3.x0x1E-2x7", ""},
        {"tunergb1", ""},
        {"tunechan-r", ""},
        {"tunechan-i-r-g-b-rg-rb-gb-rm-ry-gy-o1-o2-c1-c2-nr-ng-nb-p1-p2-p3", ""},
        {"tunechan-r-o1-", ""},
        {"tunechan--r--g-", ""},
        {"tunechan-seed1,m2,0-", ""},
        {"tunechan-seedm1.5,+2,1e3-r-r", ""},
        {"tunechan-seed1,2,0-seed1,m2,1-seed1,m2,2-seed2,1,m2-seed2,m1,m2-seed2,m2,m1-", ""},
        {"RGB", "is no color model"},
        {"rgb ", "is no color model"},
        {"opponnet", "is no color model"},
        {"sift", "is no color model"},
        {"tunergb", "has no item after \"tunergb\""},
        // The parser passes over one '+' at either end and the second of two
        // in a row; any other '+' cuts an empty item, a channel of zeros.
        {"tunergb1x0+", ""},
        {"tunergb+1x0", ""},
        {"tunergb1++0x1", ""},
        {"tunergb1+++0x1", "has an empty item, which would be a channel of zeros"},
        {"tunergb++1x0", "has an empty item, which would be a channel of zeros"},
        {"tunergb1x0++", "has an empty item, which would be a channel of zeros"},
        {"tunergb 1", "holds white space"},
        {"tunergb1+ 2", "holds white space"},
        {"tunergb1+\t+2", "holds white space"},
        {"tunergb1abcx0x0x0x0x0x1", "has the item \"1abcx0x0x0x0x0x1\"" + notWeights},
        {"tunergb1x0x0x0x0x0x1junk", "has the item \"1x0x0x0x0x0x1junk\"" + notWeights},
        {"tunergb1x0x0x0x0x0x1x9x9", "has the item \"1x0x0x0x0x0x1x9x9\"" + notWeights},
        {"tunergbabc", "has the item \"abc\"" + notWeights},
        {"tunergbnanx0x0x0x0x0x1", "has the item \"nanx0x0x0x0x0x1\"" + notWeights},
        {"tunergbinf", "has the item \"inf\"" + notWeights},
        {"tunergb1e400x0x1", "has the item \"1e400x0x1\"" + notWeights},
        {"tunergb1xx0", "has the item \"1xx0\"" + notWeights},
        {"tunergb0x1x0+1x 0", "holds white space"},
        {"tunergb0x1x0+1xm2", "has the item \"1xm2\"" + notWeights},
        // '+' joins the items, so a weight cannot carry it.
        {"tunergb1x+2", "has the item \"1x\"" + notWeights},
        {"tunechan-", "has no item after \"tunechan-\""},
        {"tunechan---", "has no item after \"tunechan-\""},
        {"tunechan-r-bogus", "has the item \"bogus\"" + notChannel},
        {"tunechan-r-R", "has the item \"R\"" + notChannel},
        {"tunechan-r- o1", "has the item \" o1\"" + notChannel},
        {"tunechan-seed1x,0,0", "has the item \"seed1x,0,0\"" + notSeed},
        {"tunechan-seed1,0,0,5", "has the item \"seed1,0,0,5\"" + notSeed},
        {"tunechan-seed1", "has the item \"seed1\"" + notSeed},
        {"tunechan-seed1,,0", "has the item \"seed1,,0\"" + notSeed},
        {"tunechan-seed,1,0,0", "has the item \"seed,1,0,0\"" + notSeed},
        {"tunechan-seed", "has the item \"seed\"" + notSeed},
        {"tunechan-seedabc", "has the item \"seedabc\"" + notSeed},
        {"tunechan-seed-1,0,0", "has the item \"seed\"" + notSeed},
        {"tunechan-seednan,0,0", "has the item \"seednan,0,0\"" + notSeed},
        {"tunechan-seedmm1,0,0", "has the item \"seedmm1,0,0\"" + notSeed},
        {"tunechan-seed1,0,1e999", "has the item \"seed1,0,1e999\"" + notSeed},
        // '-' ends the item, also inside an exponent.
        {"tunechan-seed1,0,1e-3", "has the item \"seed1,0,1e\"" + notSeed},
    };
    auto image = Image({kWhite, kRed, kBlack, {10, 20, 30}}, 2);
    for (const Case& c : cases) {
        // Preset to a text no fault equals, so a matching fault proves IsWholeColorModel wrote it.
        std::string fault = "not set";
        EXPECT_EQ(IsWholeColorModel(c.model, &fault), c.fault.empty()) << c.model;
        if (!c.fault.empty()) {
            EXPECT_EQ(fault, c.fault) << c.model;
        }
        // The overload without a fault pointer must give the same verdict.
        EXPECT_EQ(IsWholeColorModel(c.model), c.fault.empty()) << c.model;
        if (c.fault.empty()) {
            // Every whole model text must also give at least one plane.
            EXPECT_GT(Split(image.get(), c.model).Size(), 0u) << c.model;
        }
    }
}

TEST(GetColorChannels, InvariantChannelListItemsMatchTheInvariantModel)
{
    auto image = Image({{10, 20, 30}, {200, 5, 0}, {255, 255, 255}});
    // The list asks for c2 before c1, yet list channel k matches "w" channel k + 1, so the named
    // items come out in fixed order.
    Channels list = Split(image.get(), "tunechan-c2-c1");
    Channels w = Split(image.get(), "w");
    ASSERT_EQ(list.Size(), 2u);
    for (int x = 0; x < 3; ++x)
        for (int k = 0; k < 2; ++k)
            EXPECT_DOUBLE_EQ(list.At(k, x), w.At(k + 1, x) / 900.0 + 0.5);
}

TEST(GetColorChannels, SeedItemsAreLoggedAndTheShorthandKeepsItsName)
{
    auto image = Image({kWhite});
    LumivexTest::LogCapture log;
    Channels t = Split(image.get(), "t");
    // The shorthand is logged by its own name, with one line per seed it expands to.
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Core.Feature.GetColorChannels", "colorModel=t"));
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Core.Feature.GetColorChannels", "Seed a 1 b -2 c 1"));
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Core.Feature.GetColorChannels", "Seed a 2 b -2 c -1"));
    log.Clear();
    // This text is not whole, yet GetColorChannels still reads it into one seed: "m" alone gives
    // -0, "x" gives 0, and the extra ",9" is not used.
    Channels m = Split(image.get(), "tunechan-seedm,x,0.5,9");
    ASSERT_EQ(m.Size(), 1u);
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Core.Feature.GetColorChannels", "Seed a -0 b 0 c 0.5"));
    // White's blue of 255 times c = 0.5 gives 127.5.
    EXPECT_EQ(m.At(0, 0), 127.5);
}

TEST(GetColorChannels, LogsTheModelNameAsGiven)
{
    auto image = Image({kWhite});
    LumivexTest::LogCapture log;
    Channels none = Split(image.get(), "opponent");
    EXPECT_TRUE(log.Has("DEBUG", "Oskavi.Core.Feature.GetColorChannels", "colorModel=opponent"));
}

// An empty list tells nothing by itself: memoryRefused says whether a plane
// could not be had, so that a caller does not blame the model. The room left
// holds the double copy an 8-bit image needs and half a plane more.
TEST(GetColorChannels, MemoryRefusedIsToldApartFromAModelWithoutChannels)
{
    // 40x30 pixels with no border and three bytes each: 3600 values, so the double copy takes
    // 28800 bytes, one double plane 9600 and half a plane 4800.
    std::unique_ptr<Array2dVec3UInt8> image(new Array2dVec3UInt8(40, 30, 0, 0));
    const std::uint64_t copyBytes = static_cast<std::uint64_t>(image->StorageCount()) * 8;
    struct Case
    {
        const char* model;
        bool fromDoubles; // the double entry, given the copy, or the 8-bit one
        // A positive room caps the bytes the array system may hand out while the call runs.
        std::uint64_t room; // 0: no limit
        std::size_t channels;
        bool refused;
    } cases[] = {
        {"opponent", false, 0, 3, false},
        {"opponent", false, copyBytes + copyBytes / 6, 0, true},
        {"opponent", false, copyBytes / 2, 0, true},
        {"opponent", true, copyBytes / 6, 0, true},
        {"", true, copyBytes / 6, 0, true},
        {"nosuch", false, 0, 0, false},
        {"nosuch", false, copyBytes + copyBytes / 6, 0, false},
        {"nosuch", true, copyBytes / 6, 0, false},
    };
    const std::unique_ptr<Array2dVec3Real64> copy(MakeDoubleImage(image.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.model + "' " + (c.fromDoubles ? "doubles" : "bytes") +
                     " room " + std::to_string(c.room));
        const std::int32_t refusals = ArraySystem::Instance().RefusalCount();
        // Preset to the opposite of the expected answer, so a match proves the function set the
        // flag.
        bool refused = !c.refused;
        std::unique_ptr<LumivexTest::MemoryRoom> room(c.room ? new LumivexTest::MemoryRoom(c.room)
                                                             : nullptr);
        Channels channels(c.fromDoubles ? GetColorChannels(copy.get(), c.model, &refused)
                                        : GetColorChannels(image.get(), c.model, &refused));
        // The limit is lifted right after the call, before the checks.
        room.reset();
        EXPECT_EQ(channels.Size(), c.channels);
        EXPECT_EQ(refused, c.refused);
        // The array system's refusal count must change exactly when the flag reports a refusal.
        EXPECT_EQ(ArraySystem::Instance().RefusalCount() != refusals, c.refused);
    }
}

} // namespace
