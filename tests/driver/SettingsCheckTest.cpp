/*
 * Tests the driver's check of detector, descriptor and dense-grid settings at two levels. Direct
 * tests call CheckDetectorAndDescriptor on a PropertySet and compare the ERROR lines a LogCapture
 * collects. Run tests start the program in a TempDir on a copied small image and compare the exit
 * status, errors.log, whether "Loaded small.jpg" was printed, and the point file written. The
 * expected texts are built from the shared constants and helpers below, so both levels compare the
 * same wording. NamesNotReadWhole feeds both a direct test and a run test, so each name in it is
 * checked both ways.
 */
#include "driver/SettingsCheck.h"

#include "pipeline/ExtractionNames.h"
#include "support/LogCapture.h"
#include "support/PointFileSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using LumivexTest::LogCapture;
using LumivexTest::RunLumivex;
using LumivexTest::TempDir;
using Oskavi::Util::PropertySet;

// Category prefix of the check's ERROR lines as log.Of returns them; the run tests match the "-
// [Sandbox.yorn.mainLumivex ] " prefix of errors.log instead.
const std::string kDriver = "Sandbox.yorn.mainLumivex: ";
// Starts with the closing quote of the detector name, so it is appended right after the name:
// "detector \"foo" + kNoDetector reads detector "foo" is no detector; ..., and an empty name gives
// detector "" is no detector.
const std::string kNoDetector = "\" is no detector; the detectors are harrislaplace, "
                                "harrislaplace2, colorharrislaplace, laplacian, densesampling, "
                                "dense, denseall and none";
// Also starts with a closing quote, here that of the color model, and is appended directly after
// the model text.
const std::string kNoChannels = "\" gives no channels; the color models are rg, opponent, w, c, "
                                "hsv, transformedcolor, rgb, extopponent, exopponent, t, "
                                "tunergb... and tunechan-..., or none at all for intensity";

// The whole ERROR line as log.Of gives it, prefix included: NoChannels("g5sift", "g5") reads
// Sandbox.yorn.mainLumivex: descriptor "g5sift": its color model "g5" gives no channels; ...
std::string NoChannels(const std::string& descriptor, const std::string& model)
{
    return kDriver + "descriptor \"" + descriptor + "\": its color model \"" + model + kNoChannels;
}

// The message of a descriptor name whose color model text is not read whole.
std::string NotWhole(const std::string& descriptor, const std::string& model,
                     const std::string& fault)
{
    // No prefix here, unlike NoChannels: the result fills RefusedName::error, and each test adds
    // kDriver or the errors.log prefix itself. The fault follows the quoted model after one space,
    // e.g. "holds white space".
    return "descriptor \"" + descriptor + "\": its color model \"" + model + "\" " + fault;
}

std::string NoChannelsText(const std::string& descriptor, const std::string& model)
{
    // Same text as NoChannels without kDriver, for use in RefusedName::error.
    return "descriptor \"" + descriptor + "\": its color model \"" + model + kNoChannels;
}

// Follows "has the item \"...\"". In these cases an item is a "+"-separated piece of the model
// after "tunergb": in tunergb0x0x1+1x0x0x0x0x0x1x9 the item 0x0x1 passes, and 1x0x0x0x0x0x1x9,
// eight numbers, is the one named.
const std::string kNotWeights =
    ", which is not one to seven finite decimal numbers joined by single \"x\"";
// Items of a tunechan- list are split at "-", so a minus sign cannot be written inside a seed:
// tunechan-seed-1,0,0 is cut into the item "seed", and the expected text names just that.
const std::string kNotSeed = ", which is not \"seed\" and three finite decimal numbers joined by "
                             "single \",\" (each may start with \"m\" for minus)";
// The channels a tunechan- item may name; any other item, such as "bogus", is refused with this
// text.
const std::string kNotChannel =
    ", which is no channel of a tunechan- list (i, r, g, b, rg, rb, gb, rm, ry, gy, o1, o2, c1, "
    "c2, nr, ng, nb, p1, p2, p3 or seed<a>,<b>,<c>)";

// A descriptor name with the text its ERROR must have; an empty error means the name is accepted
// and no ERROR is logged.
struct RefusedName
{
    std::string descriptor;
    std::string error; // the ERROR's text, after its category
};

// Names the engines read as other names, or with numbers they do not say,
// each with the ERROR that refuses it.
const std::vector<RefusedName>& NamesNotReadWhole()
{
    // Built once on the first call and shared by reference. In the no-channels cases the reported
    // model is the name without its last family token ("fistsift" gives model "fist"), so a family
    // token anywhere else ends up inside the model and the name is refused instead of being read
    // as another descriptor.
    static const std::vector<RefusedName> names = {
        // Tokens of the SIFT family elsewhere than at the end.
        {"fistsift", NoChannelsText("fistsift", "fist")},
        {"siftfist", NoChannelsText("siftfist", "sift")},
        {"rgbfistsift", NoChannelsText("rgbfistsift", "rgbfist")},
        {"g0siftsift", NoChannelsText("g0siftsift", "g0sift")},
        {"g0siftg1sift", NoChannelsText("g0siftg1sift", "g0sift")},
        {"g1siftg0sift", NoChannelsText("g1siftg0sift", "g1sift")},
        {"n23n1sift", NoChannelsText("n23n1sift", "n23")},
        {"g1fist", NoChannelsText("g1fist", "g1")},
        // Dense SIFT tokens elsewhere than at the end.
        {"diftdixt", NoChannelsText("diftdixt", "dift")},
        {"dixtdift", NoChannelsText("dixtdift", "dixt")},
        {"rgbdixtdift", NoChannelsText("rgbdixtdift", "rgbdixt")},
        {"dixtrgbdift", NoChannelsText("dixtrgbdift", "dixtrgb")},
        // tunergb weights that are not all of their piece.
        {"tubrujp5icbt0b3x4a9x8w2sift",
         NotWhole("tubrujp5icbt0b3x4a9x8w2sift", "tubrujp5icbt0b3x4a9x8w2",
                  "has the item \"1abcx0x0x0x0x0x1\"" + kNotWeights)},
        {"tuvsxcy3m9o2r8e0y2t3nzbhsift",
         NotWhole("tuvsxcy3m9o2r8e0y2t3nzbhsift", "tuvsxcy3m9o2r8e0y2t3nzbh",
                  "has the item \"1x0x0x0x0x0x1junk\"" + kNotWeights)},
        // Seven weights at most: one more is refused as well as two more.
        {"tumewxm2t8i7w9b5z3p4l2sift",
         NotWhole("tumewxm2t8i7w9b5z3p4l2sift", "tumewxm2t8i7w9b5z3p4l2",
                  "has the item \"1x0x0x0x0x0x1x9\"" + kNotWeights)},
        {"tunergb0x0x1+1x0x0x0x0x0x1x9sift",
         NotWhole("tunergb0x0x1+1x0x0x0x0x0x1x9sift", "tunergb0x0x1+1x0x0x0x0x0x1x9",
                  "has the item \"1x0x0x0x0x0x1x9\"" + kNotWeights)},
        {"tuexeyy8o2d0v4l0v4n2s2t7sift",
         NotWhole("tuexeyy8o2d0v4l0v4n2s2t7sift", "tuexeyy8o2d0v4l0v4n2s2t7",
                  "has the item \"1x0x0x0x0x0x1x9x9\"" + kNotWeights)},
        {"tunergbabcsift",
         NotWhole("tunergbabcsift", "tunergbabc", "has the item \"abc\"" + kNotWeights)},
        {"tuhyepiemuu4p6l9t2o7n5sift",
         NotWhole("tuhyepiemuu4p6l9t2o7n5sift", "tuhyepiemuu4p6l9t2o7n5",
                  "has the item \"nanx0x0x0x0x0x1\"" + kNotWeights)},
        {"tudfdgp8v532s5n9m0o0s1t7sift",
         NotWhole("tudfdgp8v532s5n9m0o0s1t7sift", "tudfdgp8v532s5n9m0o0s1t7",
                  "has the item \"1e400x0x0x0x0x0x1\"" + kNotWeights)},
        {"tunergb1+ 2sift", NotWhole("tunergb1+ 2sift", "tunergb1+ 2", "holds white space")},
        {"tunergb0x1x0+++1sift",
         NotWhole("tunergb0x1x0+++1sift", "tunergb0x1x0+++1",
                  "has an empty item, which would be a channel of zeros")},
        {"tunergbabcsurf",
         NotWhole("tunergbabcsurf", "tunergbabc", "has the item \"abc\"" + kNotWeights)},
        // tunechan- items that are no channels, seeds not read whole.
        {"tunechan-r-bogussift", NotWhole("tunechan-r-bogussift", "tunechan-r-bogus",
                                          "has the item \"bogus\"" + kNotChannel)},
        {"tunechan-seed1x,0,0sift", NotWhole("tunechan-seed1x,0,0sift", "tunechan-seed1x,0,0",
                                             "has the item \"seed1x,0,0\"" + kNotSeed)},
        {"tunechan-seed1,0,0,5sift",
         NotWhole("tunechan-seed1,0,0,5sift", "tunechan-seed1,0,0,5",
                  "has the item \"seed1,0,0,5\"" + kNotSeed)},
        {"tunechan-seed1sift",
         NotWhole("tunechan-seed1sift", "tunechan-seed1", "has the item \"seed1\"" + kNotSeed)},
        {"tunechan-seedsift",
         NotWhole("tunechan-seedsift", "tunechan-seed", "has the item \"seed\"" + kNotSeed)},
        {"tunechan-seedabcsift", NotWhole("tunechan-seedabcsift", "tunechan-seedabc",
                                          "has the item \"seedabc\"" + kNotSeed)},
        {"tunechan-seed-1,0,0sift", NotWhole("tunechan-seed-1,0,0sift", "tunechan-seed-1,0,0",
                                             "has the item \"seed\"" + kNotSeed)},
        {"tunechan-seednan,0,0sift", NotWhole("tunechan-seednan,0,0sift", "tunechan-seednan,0,0",
                                              "has the item \"seednan,0,0\"" + kNotSeed)},
        {"tunechan-r-bogusdixt", NotWhole("tunechan-r-bogusdixt", "tunechan-r-bogus",
                                          "has the item \"bogus\"" + kNotChannel)},
    };
    return names;
}

// The full ERROR line for a dense SIFT name (dift or dixt family) checked with an empty ds_scales.
std::string NoGrids(const std::string& descriptor)
{
    return kDriver + "descriptor \"" + descriptor +
           "\" needs ds_scales, its grids as spacing-cellsize items joined by \"+\" (such as "
           "6-4+8-4), and ds_scales is empty";
}

// Each case sets detector, descriptor and ds_scales and expects the listed ERROR lines in order,
// or none and a true result.
TEST(SettingsCheck, DetectorsAndDescriptorsThatServeNoImageAreRefused)
{
    // One set of three settings; scales matters only for the dense SIFT names, where an empty text
    // gives NoGrids.
    struct Case
    {
        const char* detector;
        const char* descriptor;
        const char* scales;
        std::vector<std::string> errors; // none: accepted
    };
    // Names are compared exactly: "HarrisLaplace", "Sift" and "rgbhistogram " with a trailing
    // space are refused. The last case shows that a bad detector does not stop the check, since
    // both ERRORs come from one call, detector first.
    const Case cases[] = {
        {"harrislaplace", "", "", {}},
        {"harrislaplace2", "sift", "", {}},
        {"colorharrislaplace", "opponentsift", "", {}},
        {"laplacian", "rgsift", "", {}},
        {"densesampling", "wsift", "", {}},
        {"dense", "csift", "", {}},
        {"denseall", "hsvsift", "", {}},
        {"none", "transformedcolorsift", "", {}},
        {"harrislaplace", "rgbsift", "", {}},
        {"harrislaplace", "fist", "", {}},
        {"harrislaplace", "g0sift", "", {}},
        {"harrislaplace", "opponentg4sift", "", {}},
        {"harrislaplace", "n99sift", "", {}},
        {"harrislaplace", "opponentn2sift", "", {}},
        {"harrislaplace", "tunechan-r-o1-sift", "", {}},
        {"harrislaplace", "tsift", "", {}},
        {"harrislaplace", "huesift", "", {}},
        {"harrislaplace", "surf", "", {}},
        {"harrislaplace", "opponentsurf", "", {}},
        {"harrislaplace", "dift", "6-4", {}},
        {"harrislaplace", "rgbdixt", "6-4+8-4", {}},
        {"harrislaplace", "rgbhistogram", "", {}},
        {"harrislaplace", "opponenthistogram", "", {}},
        {"harrislaplace", "huehistogram", "", {}},
        {"harrislaplace", "nrghistogram", "", {}},
        {"harrislaplace", "transformedcolorhistogram", "", {}},
        {"harrislaplace", "colormoments", "", {}},
        {"harrislaplace", "colormomentinvariants", "", {}},
        {"harrislaplace", "none", "", {}},
        {"foo", "sift", "", {kDriver + "detector \"foo" + kNoDetector}},
        {"", "sift", "", {kDriver + "detector \"" + kNoDetector}},
        {"HarrisLaplace", "", "", {kDriver + "detector \"HarrisLaplace" + kNoDetector}},
        {"harrislaplace", "opponnetsift", "", {NoChannels("opponnetsift", "opponnet")}},
        {"harrislaplace", "densesift", "", {NoChannels("densesift", "dense")}},
        {"harrislaplace", "g5sift", "", {NoChannels("g5sift", "g5")}},
        {"harrislaplace", "tunechan-xx-sift", "", {NoChannels("tunechan-xx-sift", "tunechan-xx-")}},
        {"harrislaplace", "dsurf", "", {NoChannels("dsurf", "d")}},
        {"harrislaplace", "opponnetdift", "6-4", {NoChannels("opponnetdift", "opponnet")}},
        {"harrislaplace", "dift", "", {NoGrids("dift")}},
        {"densesampling", "rgbdixt", "", {NoGrids("rgbdixt")}},
        {"harrislaplace", "vift", "", {kDriver + "descriptor \"vift\": the VIFT descriptors are not built in"}},
        {"harrislaplace", "opponentvift2", "", {kDriver + "descriptor \"opponentvift2\": the VIFT descriptors are not built in"}},
        {"harrislaplace", "vift_ds_4", "", {kDriver + "descriptor \"vift_ds_4\": the VIFT descriptors are not built in"}},
        {"harrislaplace", "foo", "", {kDriver + "descriptor \"foo\" is no descriptor name"}},
        {"harrislaplace", "Sift", "", {kDriver + "descriptor \"Sift\" is no descriptor name"}},
        {"harrislaplace", "rgbhistogram ", "", {kDriver + "descriptor \"rgbhistogram \" is no descriptor name"}},
        {"foo", "vift", "", {kDriver + "detector \"foo" + kNoDetector, kDriver + "descriptor \"vift\": the VIFT descriptors are not built in"}},
    };
    // Each case gets its own PropertySet and LogCapture, so ERRORs logged for one case cannot
    // appear in the next case's list.
    for (const Case& c : cases) {
        const std::string label = std::string(c.detector) + " / " + c.descriptor;
        PropertySet properties;
        properties.Add("detector", c.detector);
        properties.Add("descriptor", c.descriptor);
        // Added even when empty, so the dift cases with "" reach the grids check and log NoGrids.
        properties.Add("ds_scales", c.scales);
        LogCapture log;
        // The check returns true exactly when it logs no ERROR, which is what comparing with
        // errors.empty() requires.
        EXPECT_EQ(Oskavi::Sandbox::Yorn::CheckDetectorAndDescriptor(properties, true), c.errors.empty())
            << label;
        EXPECT_EQ(log.Of("ERROR"), c.errors) << label;
    }
}

// A SIFT-family, dense SIFT or SURF name is taken only in the form of its
// family, with a color model read whole: the engines take their tokens out
// wherever they stand and read numbers by their leading digits, so any other
// name would be computed as some other descriptor without a word.
TEST(SettingsCheck, DescriptorNamesAreReadWhole)
{
    // A tunechan- list of six seed channels with "m" for minus; with "sift" appended it must be
    // accepted as written.
    const std::string t =
        "tunechan-seed1,2,0-seed1,m2,1-seed1,m2,2-seed2,1,m2-seed2,m1,m2-seed2,m2,m1-";
    // Accepted forms include empty items between "-" in a tunechan- list, leading "no", gamma and
    // norm tokens in several orders, and up to seven weights per tunergb item.
    std::vector<RefusedName> cases = {
        {"sift", ""},
        {"fist", ""},
        {"nosift", ""},
        {"opponentsift", ""},
        {"opponentfist", ""},
        {"rgbn12g3sift", ""},
        {"tn05sift", ""},
        {"opponentn2sift", ""},
        {"opponentn3g1sift", ""},
        {"g4sift", ""},
        {"huesift", ""},
        {"huefist", ""},
        {"tunechan-r-o1-sift", ""},
        {"tunechan--r--o1-n2sift", ""},
        {"tunechan-seed1,m2,0-sift", ""},
        {"tunechan-seedm0.5,+2,1e1-g2sift", ""},
        {"tunergb0x1x0sift", ""},
        {"tunergb1x0x0x0x0x0x1sift", ""},
        {"tunergb0x0x1+1.5x-2e0sift", ""},
        {t + "sift", ""},
        {"opponentdixt", ""},
        {"tunechan-r-dift", ""},
        {"rgbsurf", ""},
        {"tunergb1x1x1surf", ""},
        // Refused before as well, for the model its engine reads ("rgbsurf").
        {"surfrgbsurf", NoChannelsText("surfrgbsurf", "surfrgb")},
    };
    // The refused names are checked here as well, under the same settings as the accepted ones.
    cases.insert(cases.end(), NamesNotReadWhole().begin(), NamesNotReadWhole().end());
    for (const RefusedName& c : cases) {
        PropertySet properties;
        properties.Add("detector", "harrislaplace");
        properties.Add("descriptor", c.descriptor);
        // A valid grid for the dense SIFT names, so the grids check passes and only the name
        // itself is judged; SIFT and SURF names with harrislaplace pass with it too, as the
        // accepted cases show.
        properties.Add("ds_scales", "6-4");
        LogCapture log;
        EXPECT_EQ(Oskavi::Sandbox::Yorn::CheckDetectorAndDescriptor(properties, true), c.error.empty())
            << c.descriptor;
        // Either no ERROR, or exactly the one expected text with kDriver in front.
        EXPECT_EQ(log.Of("ERROR"), c.error.empty() ? std::vector<std::string>()
                                                   : std::vector<std::string>{kDriver + c.error})
            << c.descriptor;
    }
}

// What the check lets through is what the engines serve: every descriptor
// it takes gives the points of a photograph their values.
TEST(SettingsCheck, NamesTakenAreNamesThatDescribe)
{
    // One directory for all cases; each run overwrites out.bin.
    TempDir dir;
    LumivexTest::WriteWholeFile(dir.File("small.jpg"),
                                LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));
    struct Case
    {
        const char* descriptor;
        const char* grids; // ds_scales of dense SIFT
        // Worked from the cases: opponentsift has three channels, 3 x 128 = 384; rgbsurf gives 3 x
        // 64 = 192; huesift is one SIFT channel plus 37 values, the length huehistogram has on its
        // own.
        int length;        // values per point: 128 per SIFT channel, 64 per SURF one
    };
    const Case cases[] = {
        {"sift", "", 128},
        {"opponentsift", "", 384},
        {"rgsift", "", 384},
        {"wsift", "", 384},
        {"hsvsift", "", 384},
        {"transformedcolorsift", "", 384},
        {"rgbsift", "", 384},
        {"g2sift", "", 128},
        {"n99sift", "", 128},
        {"huesift", "", 128 + 37},
        {"tunechan-r-sift", "", 128},
        {"surf", "", 64},
        {"rgbsurf", "", 192},
        {"dift", "30-4", 128},
        {"opponentdixt", "30-4", 384},
        {"rgbhistogram", "", 45},
        {"nrghistogram", "", 30},
        {"huehistogram", "", 37},
        {"colormoments", "", 30},
        {"colormomentinvariants", "", 24},
    };
    for (const Case& c : cases) {
        // Dense points every 30 pixels give points on the small image; binary output is what
        // ReadPointFile reads back here.
        std::vector<std::string> args = {"small.jpg", "--detector", "densesampling",
                                          "--ds_spacing", "30", "--descriptor", c.descriptor,
                                          "--outputFormat", "binary", "--output", "out.bin"};
        // Only the dense SIFT cases have a non-empty grids text; the others run without ds_scales.
        if (*c.grids)
            args.insert(args.end(), {"--ds_scales", c.grids});
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        // ASSERT ends the test at the first failed run, since out.bin would otherwise still hold
        // the previous case's points.
        ASSERT_EQ(result.exitStatus, 0) << c.descriptor << "\n" << result.out;
        const LumivexTest::PointFileContents points =
            LumivexTest::ReadPointFile(dir.File("out.bin"));
        EXPECT_EQ(points.descriptorLength, c.length) << c.descriptor;
        // At least one point, so the length is read from rows that were really written.
        EXPECT_FALSE(points.points.empty()) << c.descriptor;
    }
}

// Settings that no image could be described with end the run before its
// first image; what depends on the image still fails or empties that image
// alone.
TEST(SettingsCheck, RunsThatCannotDescribeAnyImageStopBeforeTheFirstImage)
{
    // The errors.log prefix of the driver's lines once StripLogTimeStamps has removed the time
    // stamps.
    const std::string driver = "- [Sandbox.yorn.mainLumivex ] ";
    // errors is the whole errors.log text; points is checked against out.txt.
    struct Case
    {
        std::vector<std::string> args;
        int exitStatus;
        std::string errors;
        int points; // in the file written; -1: no file
    };
    // Numbers in these cases: ds_spacing 256 gives scale 256 / 5 = 51.2, already too large, and
    // 1e9 is printed as 1e+09. 3 x 4 x 13378^2 = 2147650608 overflows a row while 3 x 4 x 13377^2
    // = 2147329548 fits. For one SURF channel 4 x 23170^2 = 2147395600 fits, which is why 23170 is
    // the largest surf-spaciality allowed. "--exitOnErrorLogged" changes the exit status from 1 to
    // 42.
    const Case cases[] = {
        {{"--descriptor", "opponnetsift"}, 1,
         driver + "descriptor \"opponnetsift\": its color model \"opponnet" + kNoChannels + "\n",
         -1},
        {{"--descriptor", "dsurf", "--exitOnErrorLogged"}, 42,
         driver + "descriptor \"dsurf\": its color model \"d" + kNoChannels + "\n", -1},
        {{"--detector", "foo"}, 1, driver + "detector \"foo" + kNoDetector + "\n", -1},
        {{"--detector", "foo", "--loadRegions", "points.txt"}, 1,
         driver + "detector \"foo" + kNoDetector + "\n", -1},
        {{"--descriptor", "vift"}, 1,
         driver + "descriptor \"vift\": the VIFT descriptors are not built in\n", -1},
        {{"--detector", "densesampling", "--descriptor", "dift"}, 1,
         driver + "descriptor \"dift\" needs ds_scales, its grids as spacing-cellsize items "
                  "joined by \"+\" (such as 6-4+8-4), and ds_scales is empty\n",
         -1},
        {{"--descriptor", "densesift"}, 1,
         driver + "descriptor \"densesift\": its color model \"dense" + kNoChannels + "\n", -1},
        {{"--descriptor", "foo"}, 1, driver + "descriptor \"foo\" is no descriptor name\n", -1},
        // The SIFT family describes scales below 51.2 only: at dense points
        // of larger scales every row would be zeros.
        {{"--detector", "dense", "--ds_spacing", "256", "--descriptor", "sift"}, 1,
         driver + "descriptor \"sift\" at the dense points of scale 51.2 (ds_spacing / 5): the "
                  "SIFT descriptors describe scales below 51.2 only, so every row would be "
                  "zeros\n",
         -1},
        {{"--detector", "densesampling", "--ds_scales", "60", "--descriptor", "opponentsift"}, 1,
         driver + "descriptor \"opponentsift\" at the dense points of scale 60: the SIFT "
                  "descriptors describe scales below 51.2 only, so every row would be zeros\n",
         -1},
        {{"--detector", "denseall", "--ds_scales", "51.2+80+1e9", "--descriptor", "n3g1sift"}, 1,
         driver + "descriptor \"n3g1sift\" at the dense points of scales 51.2, 80 and 1e+09: "
                  "the SIFT descriptors describe scales below 51.2 only, so every row would be "
                  "zeros\n",
         -1},
        // huesift keeps its hue part, and loaded points keep their scales.
        {{"--detector", "dense", "--ds_spacing", "256", "--descriptor", "huesift"}, 0, "", 1},
        {{"--detector", "dense", "--ds_scales", "60", "--descriptor", "sift", "--loadRegions",
          "points.txt"},
         0, "", 1},
        {{"--detector", "dense", "--ds_spacing", "200", "--ds_scales", "51.1999", "--descriptor",
          "sift"},
         0, "", 1},
        // A SURF row of 4 p^2 values per channel must fit a matrix row.
        {{"--descriptor", "opponentsurf", "--surf-spaciality", "13378"}, 1,
         driver + "surf-spaciality 13378: a row of descriptor \"opponentsurf\" would hold 3 x 4 x "
                  "13378^2 = 2147650608 values, more than 2147483647 a row can hold\n",
         -1},
        {{"--descriptor", "opponentsurf", "--surf-spaciality", "13377"}, 0, "", 0},
        // A value refused is named once, as written, not again by its
        // leading number in the checks that read it.
        {{"--detector", "densesampling", "--ds_scales", "60abc", "--descriptor", "sift"}, 1,
         driver + "ds_scales \"60abc\" is not a scale, a finite number above 0; scales are "
                  "joined by \"+\"\n",
         -1},
        {{"--detector", "dense", "--ds_spacing", "300x", "--descriptor", "sift"}, 1,
         driver + "ds_spacing \"300x\" is not a whole number from 1 to 2147483647\n", -1},
        {{"--descriptor", "rgbsurf", "--surf-spaciality", "20000abc"}, 1,
         driver + "surf-spaciality \"20000abc\" is not a whole number from 1 to 23170\n", -1},
        // Dense points that are saved have the scales, also where a dense SIFT
        // or SURF grid replaces them afterwards.
        {{"--detector", "densesampling", "--ds_scales", "6-4", "--descriptor", "rgbsurf",
          "--saveRegions", "saved.txt"},
         1,
         driver + "ds_scales \"6-4\" is not a scale, a finite number above 0; scales are "
                  "joined by \"+\"\n",
         -1},
        {{"--detector", "densesampling", "--ds_scales", "6-4", "--descriptor", "dift",
          "--saveRegions", "saved.txt"},
         1,
         driver + "ds_scales \"6-4\" is read as dense SIFT grids by the descriptor and as "
                  "scales by the dense detector, whose points saveRegions writes; no text is "
                  "both\n",
         -1},
        {{"--descriptor", "surf", "--surf-spaciality", "23170"}, 0, "", 0},
        // The image decides: a border that leaves no region, a grid wider
        // than the image.
        {{"--descriptor", "sift", "--borderWidth", "53"}, 0,
         "- [Oskavi.Core.Feature.InterestPointFeature ] Border width 53 leaves no region of the "
         "160x106 image\n" +
             driver + "Extracting interest points/descriptors failed somehow.\n",
         -1},
        {{"--detector", "densesampling", "--ds_spacing", "200", "--descriptor", "sift"}, 0, "", 0},
        {{"--descriptor", "sift", "--loadRegions", "points.txt"}, 0, "", 1},
    };
    for (const Case& c : cases) {
        // A fresh directory per case, so errors.log and out.txt hold this run's output alone.
        TempDir dir;
        LumivexTest::WriteWholeFile(dir.File("small.jpg"),
                                    LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));
        // A point file with one region, which the loadRegions cases expect as their single point.
        LumivexTest::WriteWholeFile(dir.File("points.txt"), "YORN1\n0\n1\n<CIRCLE 80 50 2 0 0>;;\n");
        std::vector<std::string> args = {"small.jpg", "--output", "out.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        // Every case has at least two arguments, which the label needs.
        const std::string label = c.args[0] + " " + c.args[1];
        EXPECT_EQ(result.exitStatus, c.exitStatus) << label << "\n" << result.out;
        EXPECT_EQ(LumivexTest::StripLogTimeStamps(
                      LumivexTest::ReadWholeFile(dir.File("errors.log"))),
                  c.errors)
            << label;
        // A refused run ends before the image is loaded; a run that exits with 0 loads it, even
        // when, as in the borderWidth case, the image then fails.
        EXPECT_EQ(result.out.find("Loaded small.jpg") != std::string::npos, c.exitStatus == 0)
            << label;
        // With points -1 no out.txt may exist; otherwise the file's point count must match, and 0
        // means a file with no points.
        if (c.points < 0)
            EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.txt"))) << label;
        else
            EXPECT_EQ(LumivexTest::ReadPointFile(dir.File("out.txt")).points.size(),
                      static_cast<std::size_t>(c.points))
                << label;
    }
}

// The SIFT family gives a zero row at a dense scale of 51.2 or more; a run
// goes on as long as one scale of the list lies below that, wherever in the
// list it stands. Its points are described, the others get zero rows, and one
// WARN counts them.
TEST(SettingsCheck, DenseScalesWithOneBelowTheLadderEndAreDescribed)
{
    struct Case
    {
        // The dense scale list, joined by "+".
        const char* scales;
        // Compared exactly with the scale read back from the file.
        double described; // the one scale below 51.2
    };
    // The one scale below 51.2 stands first, last or in the middle; 51.1999 against 51.2 shows the
    // bound itself counts as out of range.
    const Case cases[] = {
        {"1.6+60", 1.6},
        {"60+1.6", 1.6},
        {"60+1.6+80", 1.6},
        {"51.2+51.1999", 51.1999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scales);
        TempDir dir;
        LumivexTest::WriteWholeFile(dir.File("small.jpg"),
                                    LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));
        const LumivexTest::ProcessResult result =
            RunLumivex({"small.jpg", "--detector", "densesampling", "--ds_scales", c.scales,
                        "--descriptor", "sift", "--outputFormat", "binary", "--output", "out.bin"},
                       dir.Path());
        ASSERT_EQ(result.exitStatus, 0) << result.out;
        // Out-of-range points give only a WARN, so errors.log stays empty.
        EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("errors.log")), "");
        const LumivexTest::PointFileContents file = LumivexTest::ReadPointFile(dir.File("out.bin"));
        ASSERT_EQ(file.descriptorLength, 128);
        std::size_t outOfRange = 0;
        bool anyDescribed = false;
        for (std::size_t i = 0; i < file.points.size(); ++i) {
            const bool zero = std::all_of(file.descriptors[i].begin(), file.descriptors[i].end(),
                                          [](double v) { return v == 0.0; });
            // Column 2 of a point is its scale; points of the described scale must include a
            // nonzero row, and every other point must be all zeros.
            if (file.points[i][2] == c.described) {
                anyDescribed = anyDescribed || !zero;
            } else {
                ++outOfRange;
                EXPECT_TRUE(zero) << "point " << i << " of scale " << file.points[i][2];
            }
        }
        // Both kinds of point must appear, so neither branch passes merely because it was never
        // taken.
        EXPECT_TRUE(anyDescribed);
        EXPECT_GT(outOfRange, 0u);
        // The WARN gives the count of zero rows and the total, both counted from the file.
        EXPECT_NE(result.out.find("WARN  [Core.Feature.DoCalculateFISTDescriptors ] Out of range: " +
                                  std::to_string(outOfRange) + " of " +
                                  std::to_string(file.points.size()) +
                                  " points (scale not below 51.2, or a position, scale or "
                                  "orientation that is not a finite number) get a zero "
                                  "descriptor"),
                  std::string::npos)
            << result.out;
    }
}

// A name its engine would read as another name, or with numbers it does not
// say, ends the run before the first image like every refused descriptor.
TEST(SettingsCheck, NamesNotReadWholeStopTheRunBeforeTheFirstImage)
{
    // Each refused name in a whole run must end it with status 1 and its ERROR, before the image.
    for (const RefusedName& c : NamesNotReadWhole()) {
        TempDir dir;
        LumivexTest::WriteWholeFile(dir.File("small.jpg"),
                                    LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));
        std::vector<std::string> args = {"small.jpg", "--detector", "densesampling",
                                         "--ds_spacing", "30", "--descriptor", c.descriptor,
                                         "--outputFormat", "binary", "--output", "out.bin"};
        // Dense SIFT names get a valid grid, so the only ERROR is the one about the name and not
        // NoGrids as well.
        if (Oskavi::Core::Feature::DescriptorFamilyOf(c.descriptor) ==
            Oskavi::Core::Feature::DescriptorFamily::DenseSift)
            args.insert(args.end(), {"--ds_scales", "6-4"});
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        EXPECT_EQ(result.exitStatus, 1) << c.descriptor << "\n" << result.out;
        // errors.log must hold just this one line; no image is loaded and no out.bin is written.
        EXPECT_EQ(LumivexTest::StripLogTimeStamps(
                      LumivexTest::ReadWholeFile(dir.File("errors.log"))),
                  "- [Sandbox.yorn.mainLumivex ] " + c.error + "\n")
            << c.descriptor;
        EXPECT_EQ(result.out.find("Loaded small.jpg"), std::string::npos) << c.descriptor;
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.bin"))) << c.descriptor;
    }
}

// The names of the proper form describe as before: where two names are the
// same descriptor (a model spelt as a channel list or as weights, a norm of
// 2 and the Euclidean default, gamma and model tokens in their places), both
// write the same bytes.
TEST(SettingsCheck, NamesOfTheFormWriteWhatTheirTwinsWrite)
{
    // The same seed list as in DescriptorNamesAreReadWhole; "tn05sift" must write what this list
    // with "n5sift" writes.
    const std::string t =
        "tunechan-seed1,2,0-seed1,m2,1-seed1,m2,2-seed2,1,m2-seed2,m1,m2-seed2,m2,m1-";
    struct Case
    {
        std::string descriptor;
        std::string twin;
        const char* grids; // ds_scales of dense SIFT
    };
    // Pairs of names that spell one descriptor in two ways: a leading "no", "fist" for "sift",
    // norm 2 and the default, "n3" and "n03", a model and its channel list or weights.
    const Case cases[] = {
        {"nosift", "sift", ""},
        {"fist", "sift", ""},
        {"n1fist", "n1sift", ""},
        {"huefist", "huesift", ""},
        {"opponentn2sift", "opponentsift", ""},
        {"opponentn3g1sift", "opponentn03g1sift", ""},
        {"g4sift", "nog4sift", ""},
        {"rgbn12g3sift", "tunechan-b-g-rn12g3sift", ""},
        {"tn05sift", t + "n5sift", ""},
        {"tunergb0x1x0sift", "tunechan-gsift", ""},
        // The '+' the parser passes over stand for nothing.
        {"tunergb+0x1x0++1x0x0x0x0x0x1+sift", "tunergb0x1x0+1x0x0x0x0x0x1sift", ""},
        {"tunergb1x0x0x0x0x0x1sift", "tunechan-rsift", ""},
        {"tunechan-seed1,m2,0-sift", "tunergb1x-2x0sift", ""},
        {"tunechan-r-o1-sift", "tunechan-o1--rsift", ""},
        {"rgbdixt", "tunechan-r-g-bdixt", "30-4"},
        {"rgbsurf", "tunechan-b-g-rsurf", ""},
    };
    // Both runs of a pair write out.bin in the same directory; the first is read into written[0]
    // before the second run overwrites it.
    TempDir dir;
    LumivexTest::WriteWholeFile(dir.File("small.jpg"),
                                LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));
    for (const Case& c : cases) {
        // The whole file bytes, so the pair must agree in every value and in the points.
        std::string written[2];
        const std::string names[2] = {c.descriptor, c.twin};
        for (int k = 0; k < 2; ++k) {
            std::vector<std::string> args = {"small.jpg", "--detector", "densesampling",
                                             "--ds_spacing", "30", "--descriptor", names[k],
                                             "--outputFormat", "binary", "--output", "out.bin"};
            if (*c.grids)
                args.insert(args.end(), {"--ds_scales", c.grids});
            const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
            // ASSERT stops at a failed run, since out.bin would still hold an earlier run's bytes.
            ASSERT_EQ(result.exitStatus, 0) << names[k] << "\n" << result.out;
            written[k] = LumivexTest::ReadWholeFile(dir.File("out.bin"));
            EXPECT_FALSE(LumivexTest::ReadPointFile(dir.File("out.bin")).points.empty())
                << names[k];
        }
        EXPECT_EQ(written[0], written[1]) << c.descriptor << " / " << c.twin;
    }
    // Checked once after all pairs: no run in the shared directory may have logged an ERROR.
    EXPECT_EQ(LumivexTest::ReadWholeFile(dir.File("errors.log")), "");
}

} // namespace
