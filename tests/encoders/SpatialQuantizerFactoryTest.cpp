/*
 * Checks SpatialQuantizerFactory, which turns a mode string, a pyramid and a codebook locator into
 * a SpatialQuantizer subclass. KindOf identifies the object it makes through dynamic_cast, so each
 * case can name the type it expects. The tests cover which mode makes which quantizer, the
 * settings read from the mode, the modes and pyramids that are refused, and the errors a made
 * quantizer logs when its codebook is missing or its codeword length differs from the
 * descriptors'.
 */
#include "encoders/SpatialQuantizerFactory.h"

#include "QuantizerTestSupport.h"
#include "encoders/ClosestWordsQuantizer.h"
#include "encoders/FisherQuantizer.h"
#include "encoders/HardQuantizer.h"
#include "encoders/SDCQuantizer.h"
#include "encoders/UncertaintyQuantizer.h"
#include "encoders/VLADQuantizer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using LumivexTest::CodebookFolder;
using LumivexTest::LogCapture;
using LumivexTest::TableOf;
using namespace Oskavi::Core::Feature;

enum class Kind
{
    None,
    Fisher,
    ClosestWords,
    Uncertainty,
    Hard,
    VLAD,
    SDC
};

// Tries the casts in a fixed order and returns the first that matches; null and any other subclass
// give None.
Kind KindOf(const SpatialQuantizer* quantizer)
{
    if (!quantizer)
        return Kind::None;
    if (dynamic_cast<const FisherQuantizer*>(quantizer))
        return Kind::Fisher;
    if (dynamic_cast<const ClosestWordsQuantizer*>(quantizer))
        return Kind::ClosestWords;
    if (dynamic_cast<const UncertaintyQuantizer*>(quantizer))
        return Kind::Uncertainty;
    if (dynamic_cast<const HardQuantizer*>(quantizer))
        return Kind::Hard;
    if (dynamic_cast<const VLADQuantizer*>(quantizer))
        return Kind::VLAD;
    if (dynamic_cast<const SDCQuantizer*>(quantizer))
        return Kind::SDC;
    return Kind::None;
}

TEST(SpatialQuantizerFactory, MakesTheQuantizerOfEachMode)
{
    struct Case
    {
        const char* mode;
        Kind kind;
        int cells;
    };
    // The closestword modes give 1 cell whatever the pyramid, and the others give 5 from
    // pyramid-1x1-2x2. hardmatrix, forest and an empty mode give null without logging an error.
    const Case cases[] = {
        {"fisher", Kind::Fisher, 5},
        {"closestword", Kind::ClosestWords, 1},
        {"closestword5", Kind::ClosestWords, 1},
        {"unc", Kind::Uncertainty, 5},
        {"hard", Kind::Hard, 5},
        {"sig2", Kind::VLAD, 5},
        {"sig0", Kind::SDC, 5},
        {"sig", Kind::SDC, 5},
        {"sigma", Kind::SDC, 5},
        {"sdc", Kind::SDC, 5},
        {"mdc4", Kind::SDC, 5},
        {"hardmatrix", Kind::None, 0},
        {"forest", Kind::None, 0},
        {"", Kind::None, 0},
    };
    CodebookFolder folder;
    folder.WritePart("voc", "codebook", {{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}});
    // The gmm parts are written for fisher, whose error without them names the mean rather than
    // the codebook.
    folder.WritePart("voc", "gmm-mean", {{{0, 0}}});
    folder.WritePart("voc", "gmm-var", {{{1, 1}}});
    folder.WritePart("voc", "gmm-weights", {{{1}}});
    for (const Case& c : cases) {
        LogCapture log;
        auto locator = CodebookFolder::Locator("voc");
        std::unique_ptr<SpatialQuantizer> quantizer(
            SpatialQuantizerFactory(c.mode, "pyramid-1x1-2x2", 3, locator));
        EXPECT_EQ(KindOf(quantizer.get()), c.kind) << c.mode;
        // No mode in the table logs an error, not even the ones that give null.
        EXPECT_EQ(log.Count("ERROR"), 0u) << c.mode;
        if (!quantizer)
            continue;
        EXPECT_EQ(quantizer->GetCellCount(), c.cells) << c.mode;
    }

    auto locator = CodebookFolder::Locator("voc");
    std::unique_ptr<SpatialQuantizer> sdc(SpatialQuantizerFactory("mdc4", "", 0, locator));
    // The mode string is kept whole, bin count included.
    EXPECT_EQ(static_cast<SDCQuantizer*>(sdc.get())->GetMode(), "mdc4");
    // The locator comes back with the last type asked for.
    EXPECT_EQ(locator.GetType(), "diffstat");
    // sig2 gives a VLAD quantizer with normalisation on, and its load sets the locator type back
    // to codebook.
    std::unique_ptr<SpatialQuantizer> vlad(SpatialQuantizerFactory("sig2", "", 0, locator));
    EXPECT_TRUE(static_cast<VLADQuantizer*>(vlad.get())->GetNormalize());
    EXPECT_EQ(locator.GetType(), "codebook");
    std::unique_ptr<SpatialQuantizer> five(SpatialQuantizerFactory("closestword5", "", 0, locator));
    // The digits after closestword set the word count, 5 here.
    EXPECT_EQ(static_cast<ClosestWordsQuantizer*>(five.get())->GetWordCount(), 5);
    std::unique_ptr<SpatialQuantizer> unc(SpatialQuantizerFactory("unc", "", 0, locator));
    // unc starts with sigma 0.0; the encoding tests below set it before use.
    EXPECT_EQ(static_cast<UncertaintyQuantizer*>(unc.get())->GetSigma(), 0.0);
}

TEST(SpatialQuantizerFactory, KdhardIsNotCompiledIn)
{
    CodebookFolder folder;
    LogCapture log;
    auto locator = CodebookFolder::Locator("voc");
    // kdhard is recognised but refused: it gives null with an error, unlike the unknown modes
    // above, which log nothing.
    EXPECT_EQ(SpatialQuantizerFactory("kdhard", "", 0, locator), nullptr);
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Feature.SpatialQuantizerFactory",
                        "Option not compiled in: kdhard"));
}

TEST(SpatialQuantizerFactory, AnUnknownCellEndsTheCallWithTheSelectorsText)
{
    CodebookFolder folder;
    auto locator = CodebookFolder::Locator("voc");
    try {
        // pyramid-2x2 on its own makes the factory throw a C string, while pyramid-1x1-2x2 works;
        // the delete only runs if nothing is thrown.
        delete SpatialQuantizerFactory("hard", "pyramid-2x2", 0, locator);
        ADD_FAILURE() << "no exception";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Unknown pointSelector");
    }
}

// Without its codebook a quantizer is still made, and refuses to encode.
TEST(SpatialQuantizerFactory, AQuantizerWithoutItsCodebookRefusesToEncode)
{
    struct Case
    {
        const char* mode;
        const char* category;
        const char* message;
    };
    const Case cases[] = {
        {"hard", "Oskavi.Core.Feature.HardQuantizer", "Codebook not found"},
        {"closestword", "Oskavi.Core.Feature.ClosestWordsQuantizer", "Codebook not found"},
        {"unc", "Oskavi.Core.Feature.UncertaintyQuantizer", "Codebook not found"},
        {"sig2", "Oskavi.Core.Feature.VLADQuantizer", "Codebook not found"},
        {"sdc", "Oskavi.Core.Feature.SDCQuantizer", "Codebook not found"},
        {"fisher", "Oskavi.Core.Feature.FisherQuantizer", "Mean not found"},
    };
    CodebookFolder folder;
    const auto table = TableOf({{1.0, 1.0}}, {{1.0, 2.0}});
    for (const Case& c : cases) {
        LogCapture log;
        auto locator = CodebookFolder::Locator("voc");
        std::unique_ptr<SpatialQuantizer> quantizer(SpatialQuantizerFactory(c.mode, "", 0, locator));
        ASSERT_TRUE(quantizer) << c.mode;
        // Construction logs the missing codebook, or for fisher the missing mean, yet still
        // returns a quantizer.
        EXPECT_TRUE(log.Has("ERROR", c.category, c.message)) << c.mode;
        // The factory leaves unc's sigma at 0.0, so it is set to 1.0 before encoding.
        if (auto* unc = dynamic_cast<UncertaintyQuantizer*>(quantizer.get()))
            unc->SetSigma(1.0);
        // Clearing the log drops the construction error, so the one error counted must come from
        // Quantize.
        log.Clear();
        EXPECT_EQ(quantizer->Quantize(table.get(), 10, 10), nullptr) << c.mode;
        EXPECT_EQ(log.Count("ERROR"), 1u) << c.mode;
    }
}

// Every quantizer compares the codeword length with the descriptor length
// before it encodes anything.
TEST(SpatialQuantizerFactory, CodewordsAndDescriptorsOfDifferentLengthAreRefused)
{
    CodebookFolder folder;
    folder.WritePart("voc", "codebook", {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}, {2, 2, 2}}});
    // The diffstat and gmm parts are all written with length 3, so every mode finds its statistics
    // and only the descriptor length of 2 disagrees.
    folder.WritePart("voc", "diffstat",
                     {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                      {{8, 8, 8}, {8, 8, 8}, {8, 8, 8}, {8, 8, 8}, {8, 8, 8}},
                      {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}});
    folder.WritePart("voc", "gmm-mean", {{{0, 0, 0}}});
    folder.WritePart("voc", "gmm-var", {{{1, 1, 1}}});
    folder.WritePart("voc", "gmm-weights", {{{1}}});
    const auto table = TableOf({{1.0, 1.0}}, {{1.0, 2.0}});
    for (const char* mode : {"hard", "closestword", "closestword5", "unc", "sig2", "sig0", "sdc",
                             "mdc4", "fisher"}) {
        auto locator = CodebookFolder::Locator("voc");
        std::unique_ptr<SpatialQuantizer> quantizer(SpatialQuantizerFactory(mode, "", 0, locator));
        ASSERT_TRUE(quantizer) << mode;
        if (auto* unc = dynamic_cast<UncertaintyQuantizer*>(quantizer.get()))
            unc->SetSigma(1.0);
        LogCapture log;
        EXPECT_EQ(quantizer->Quantize(table.get(), 10, 10), nullptr) << mode;
        const auto errors = log.Of("ERROR");
        ASSERT_EQ(errors.size(), 1u) << mode;
        // Every mode must log exactly one error, and it must carry the length text.
        EXPECT_NE(errors[0].find("Quantize: codewords of length 3 and descriptors of length 2 differ"),
                  std::string::npos)
            << mode;
    }
}

} // namespace
