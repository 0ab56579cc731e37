/*
 * Tests the driver's codebook step by calling LoadCodebook directly rather than running the
 * program. Load sets up a temporary folder of small matrix files and a property set, builds an
 * InterestPointFeature from those properties, and runs LoadCodebook on it. It then records what
 * the feature ended up holding (codeword rows, reduction rows, point selectors) together with the
 * ERROR and INFO lines the call logged. Each test compares that record for good files, a codebook
 * left unnamed, unreadable files, unserved modes and non-finite values.
 */
#include "driver/CodebookLoading.h"

#include "support/CodebookFiles.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace LumivexTest;
using Oskavi::Core::Feature::InterestPointFeature;
using Oskavi::Sandbox::Yorn::LoadCodebook;
using Oskavi::Util::PropertySet;

// The driver's log category: INFO lines are kept only under it, and tests filter ERRORs by it to
// tell the driver's own lines from the readers'.
const char* kCategory = "Sandbox.yorn.mainLumivex";

struct Setting
{
    const char* name;
    const char* value;
};

// What one LoadCodebook call left in the feature and the log.
struct Loaded
{
    bool ok = false;
    int codewords = -1; // -1: no codebook
    int reductionRows = -1;
    // Point selectors the feature holds; 0 means no pyramid was configured.
    std::size_t cells = 0;
    std::vector<std::string> errors;
    std::vector<std::string> infos;
};

// An extra file written into the folder under a name relative to it.
struct FileOf
{
    std::string name;
    std::string bytes;
};

// Runs the codebook step in a folder holding words.raw (3 codewords of 2
// values), empty.tab (a table file without rows), reduce.raw (3 x 2) and the
// files given.
Loaded Load(const std::vector<Setting>& settings, const std::vector<FileOf>& files = {})
{
    TempDir dir;
    // These are written before the fixtures, so a given file named words.raw, reduce.raw or
    // empty.tab is replaced by the fixture.
    for (const FileOf& file : files)
        WriteWholeFile(dir.File(file.name), file.bytes);
    auto words = MatrixOf({{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}});
    WriteWholeFile(dir.File("words.raw"), CodebookFileBytes(*words, CodebookKind::Raw));
    // The same 3 x 2 matrix as the codebook, so a loaded reduction reports 3 rows.
    WriteWholeFile(dir.File("reduce.raw"), CodebookFileBytes(*words, CodebookKind::Raw));
    auto none = MatrixOf({});
    WriteWholeFile(dir.File("empty.tab"), CodebookFileBytes(*none, CodebookKind::Table));
    // Relative names in the settings resolve inside dir; declared after dir, so the old working
    // folder is restored before dir is removed.
    ScopedWorkingDir inside(dir.Path());

    PropertySet properties;
    // The default mode goes in before the settings, so a test that names no mode still runs in
    // "hard".
    properties.Add("codebookMode", "hard");
    for (const Setting& s : settings)
        properties.Add(s.name, s.value);
    InterestPointFeature feature(properties);
    Oskavi::Timer timer(1);
    Loaded loaded;
    // Made only after the feature is built, so only lines logged by LoadCodebook are captured.
    LogCapture log;
    loaded.ok = LoadCodebook(properties, feature, timer);
    if (feature.GetCodebook())
        loaded.codewords = static_cast<int>(feature.GetCodebook()->Height());
    if (feature.GetReduction())
        loaded.reductionRows = static_cast<int>(feature.GetReduction()->Height());
    // A codebook with pointSelector pyramid-1x1-2x2 gives 1 + 4 = 5 selectors; with no
    // pointSelector it gives 1, the whole image.
    loaded.cells = feature.GetPointSelectors().size();
    for (const std::string& line : log.Of("ERROR"))
        loaded.errors.push_back(line);
    for (const std::string& line : log.Of("INFO"))
        if (line.compare(0, std::string(kCategory).size(), kCategory) == 0)
            loaded.infos.push_back(line.substr(0, line.find(" at ") + 4));
    return loaded;
}

// The INFO line as Load trims it.
const std::string kLoadedAt = std::string(kCategory) + ": Loaded codebook at ";

TEST(CodebookLoading, LoadsTheCodebookAndReductionAndConfiguresThePyramid)
{
    Loaded l = Load({{"codebook", "words.raw"}, {"pointSelector", "pyramid-1x1-2x2"}});
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.codewords, 3);
    EXPECT_EQ(l.reductionRows, -1);
    EXPECT_EQ(l.cells, 5u);
    EXPECT_TRUE(l.errors.empty());
    EXPECT_EQ(l.infos, std::vector<std::string>{kLoadedAt});

    // reduce.raw is read beside a codebook; without a pointSelector there is one cell.
    l = Load({{"codebook", "words.raw"}, {"descriptorReduce", "reduce.raw"}});
    EXPECT_EQ(l.codewords, 3);
    EXPECT_EQ(l.reductionRows, 3);
    EXPECT_EQ(l.cells, 1u);
}

TEST(CodebookLoading, WithoutACodebookNothingIsReadAndNoPyramidMade)
{
    // An empty codebook name reads nothing, not even the named reduction, and still counts as
    // success.
    const Loaded l = Load({{"codebook", ""}, {"descriptorReduce", "reduce.raw"}});
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.codewords, -1);
    EXPECT_EQ(l.reductionRows, -1);
    EXPECT_EQ(l.cells, 0u);
    EXPECT_TRUE(l.infos.empty());
}

// A file that is named and yields no matrix stops the run before its first
// image: the pipeline gets neither matrix and no pyramid. Both files are
// read, so each one that cannot be used is reported.
TEST(CodebookLoading, FilesThatYieldNoBufferOrNoCodewordsStopTheRun)
{
    // Driver messages are the category, ": " and the text.
    const std::string noBuffer = std::string(kCategory) + ": SetCodebook: IOBuffer is 0";
    const std::string noReduceBuffer = std::string(kCategory) + ": SetCodebook-reduce: IOBuffer is 0";
    const std::string noValues = std::string(kCategory) + ": SetCodebook: no values read from empty.tab";
    const std::string noReduceValues =
        std::string(kCategory) + ": SetCodebook-reduce: no values read from empty.tab";
    const struct
    {
        const char* codebook;
        const char* reduce;
        // Reader lines are left out; only lines under kCategory are compared.
        std::vector<std::string> driverErrors; // the driver's own, in order
    } cases[] = {
        {"missing.raw", "", {noBuffer}},
        {"empty.tab", "", {noValues}},
        {"words.raw", "missing.raw", {noReduceBuffer}},
        {"words.raw", "empty.tab", {noReduceValues}},
        {"missing.raw", "empty.tab", {noBuffer, noReduceValues}},
        {"empty.tab", "missing.raw", {noValues, noReduceBuffer}},
    };
    // The last two cases show that both files are read even after the codebook fails, with the
    // codebook's error first.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codebook) + " " + c.reduce);
        const Loaded l = Load({{"codebook", c.codebook}, {"descriptorReduce", c.reduce}});
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.codewords, -1);
        EXPECT_EQ(l.reductionRows, -1);
        EXPECT_EQ(l.cells, 0u);
        std::vector<std::string> driverErrors;
        for (const std::string& line : l.errors)
            if (line.compare(0, std::string(kCategory).size(), kCategory) == 0)
                driverErrors.push_back(line);
        EXPECT_EQ(driverErrors, c.driverErrors);
        EXPECT_TRUE(l.infos.empty());
    }
}

TEST(CodebookLoading, ModesTheCodebookCannotServeStopTheRun)
{
    // Whether LoadCodebook accepts each mode with the codewords of words.raw.
    const struct
    {
        std::vector<Setting> settings;
        bool ok;
    } cases[] = {
        {{{"codebookMode", "unc"}}, false},
        {{{"codebookMode", "unc"}, {"codebookSigma", "0"}}, false},
        {{{"codebookMode", "unc"}, {"codebookSigma", "0.5"}}, true},
        {{{"codebookMode", "sdc"}}, false},
        {{{"codebookMode", "mdc8"}}, false},
        {{{"codebookMode", "sig2"}}, true},
        {{{"codebookMode", "hard"}}, true},
        {{{"codebookMode", "hardindex"}}, true},
        // The driver sets no quantizer and loads no random forest.
        {{{"codebookMode", "closestword"}}, false},
        {{{"codebookMode", "forest"}}, false},
        {{{"codebookMode", "Hard"}}, false},
        {{{"codebookMode", ""}}, false},
    };
    for (const auto& c : cases) {
        std::vector<Setting> settings = c.settings;
        // Appended after the mode settings, so each case needs only its mode.
        settings.push_back({"codebook", "words.raw"});
        const Loaded l = Load(settings);
        EXPECT_EQ(l.ok, c.ok) << c.settings[0].value;
        // A refused mode logs exactly one ERROR, and an accepted one logs none.
        EXPECT_EQ(l.errors.size(), c.ok ? 0u : 1u) << c.settings[0].value;
        EXPECT_EQ(l.infos.empty(), !c.ok);
    }
}

TEST(CodebookLoading, MatricesHoldingValuesThatAreNotFiniteStopTheRun)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::string name;
        std::string bytes;
        // Row 1, column 0 is where each matrix below holds its bad value.
        std::string value; // as the message prints it, at row 1, column 0
    };
    std::vector<Case> cases;
    // Each kind of file the fixture writer produces, holding NaN or -inf.
    for (CodebookKind kind : {CodebookKind::Bindesc1, CodebookKind::Raw,
                              CodebookKind::RawCompressed, CodebookKind::Table}) {
        cases.push_back({std::string(CodebookKindName(kind)) + " nan",
                         CodebookFileBytes(*MatrixOf({{0.0, 0.0}, {nan, 0.0}, {0.0, 1.0}}), kind),
                         "nan"});
        cases.push_back({std::string(CodebookKindName(kind)) + " -inf",
                         CodebookFileBytes(*MatrixOf({{0.0, 0.0}, {-inf, 0.0}, {0.0, 1.0}}), kind),
                         "-inf"});
    }
    // Text spellings of the value; the expected text comes from the first character, so "INF" is
    // printed as "inf" and "-nan" stays "-nan".
    for (const char* text : {"nan", "inf", "INF", "-nan"})
        cases.push_back({std::string("raw text ") + text,
                         std::string("version: 1, binary: 0, type: real64, elemSize: 1, width: 2, "
                                     "height: 3, nr: 1\n0 0 ") +
                             text + " 0 0 1 \n",
                         text[0] == '-' ? "-nan" : (text[0] == 'n' ? "nan" : "inf")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // First as codebook, then at 509 as reduction beside a good codebook: either way the
        // feature keeps neither matrix.
        Loaded l = Load({{"codebook", "bad.cb"}, {"descriptorReduce", "reduce.raw"}},
                        {{"bad.cb", c.bytes}});
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.codewords, -1);
        EXPECT_EQ(l.reductionRows, -1);
        EXPECT_EQ(l.errors, std::vector<std::string>{std::string(kCategory) + ": SetCodebook: value " +
                                                     c.value + " at row 1, column 0 of bad.cb is not finite"});

        l = Load({{"codebook", "words.raw"}, {"descriptorReduce", "bad.cb"}}, {{"bad.cb", c.bytes}});
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.codewords, -1);
        EXPECT_EQ(l.reductionRows, -1);
        EXPECT_EQ(l.errors,
                  std::vector<std::string>{std::string(kCategory) + ": SetCodebook-reduce: value " +
                                           c.value + " at row 1, column 0 of bad.cb is not finite"});
    }
}

} // namespace
