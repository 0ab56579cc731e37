/*
 * Tests how option values are checked and read back. Check builds a fresh option table, sets the
 * given values, runs CheckOptionValues while a LogCapture records the log, and returns whether the
 * values were accepted, the value of one option afterwards, and the ERROR messages. The
 * table-driven tests compare these against expected rewrites and exact messages. The later tests
 * start the whole program in a temporary directory. They compare its exit status and errors.log,
 * or compare the bytes of output files from runs whose settings are written in different ways but
 * should mean the same thing.
 */
#include "driver/OptionValues.h"

#include "driver/mainPointDescriptor.h"
#include "foundation/DecimalText.h"
#include "support/CodebookFiles.h"
#include "support/LogCapture.h"
#include "support/PointFileSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using LumivexTest::LogCapture;
using LumivexTest::RunLumivex;
using LumivexTest::TempDir;

// Prefix that every ERROR message seen through LogCapture carries: the logging category and ": ".
// In errors.log the same messages carry a different prefix, which is built further down.
const std::string kDriver = "Sandbox.yorn.mainLumivex: ";

// The outcome of one Check call; each table test compares all three fields against its case.
struct Checked
{
    // The return value of CheckOptionValues; false means at least one value was refused.
    bool accepted = false;
    std::string value; // of the option looked at, after the check
    // Only the messages LogCapture reports at ERROR priority, in the order they were logged; an
    // empty vector means nothing was refused.
    std::vector<std::string> errors;
};

// Checks a run's option table holding the settings given (name, value).
Checked Check(const std::vector<std::pair<std::string, std::string>>& settings,
              const std::string& lookedAt)
{
    // A new table for each call, so a setting from one case cannot leak into the next.
    Oskavi::CmdOptions options;
    // Options are registered before any SetValue. EXPECT_TRUE then fails the test, naming the
    // option, if the table itself refuses a name or value. That keeps table failures apart from
    // what CheckOptionValues decides.
    Oskavi::Sandbox::Yorn::RegisterOptions(options);
    for (const auto& [name, value] : settings)
        EXPECT_TRUE(options.SetValue(name, value)) << name;
    // Constructed before the check so that it sees every message CheckOptionValues logs; it stops
    // capturing when Check returns.
    LogCapture log;
    Checked checked;
    checked.accepted = Oskavi::Sandbox::Yorn::CheckOptionValues(options);
    // Read after the check, so an accepted value shows the form it was rewritten to (for example
    // "1e9" comes back as "1000000000"). The default makes a missing option show as "<absent>"
    // instead of as an empty string.
    checked.value = options.GetString(lookedAt, "<absent>");
    checked.errors = log.Of("ERROR");
    return checked;
}

// Expected refusal for a whole-number option. shown is the value as given, and range is the text
// of its allowed bounds, such as kInt.
std::string NotWhole(const std::string& name, const std::string& shown, const std::string& range)
{
    return kDriver + name + " \"" + shown + "\" is not a whole number from " + range;
}

// Expected refusal for a decimal option that is not a finite number.
std::string NotFinite(const std::string& name, const std::string& shown)
{
    return kDriver + name + " \"" + shown + "\" is not a finite number";
}

// Range texts used in the messages: kInt is the full signed 32-bit range, and the other two share
// its top but start at 0 or 1.
const std::string kInt = "-2147483648 to 2147483647";
const std::string kFromZero = "0 to 2147483647";
const std::string kFromOne = "1 to 2147483647";

// Whole-number options accept any decimal or exponent form whose value is an exact integer inside
// the option's range. An accepted value is written back as a plain integer.
TEST(OptionValues, WholeNumbersAreWholeAndWithinTheirRange)
{
    struct Case
    {
        const char* name;
        const char* value;
        const char* read;  // the value written back; null: refused
        std::string error; // when refused
    };
    // Worked cases: "1200e-2" is 12 and comes back as "12", but "1250e-2" is 12.5 and is refused.
    // "1e10" and "2147483648" are past the top of kInt. Blanks at either end are dropped, so "1\n"
    // is 1, but the newline in "1\nx" leaves "x" behind and the value is refused; the message
    // shows the newline as "?". Hex, inf and nan are refused. The last rows check the per-option
    // ranges, such as 0 for borderWidth and 1 for ds_spacing.
    const Case cases[] = {
        {"keepLimited", "25", "25", ""},
        {"keepLimited", "1e9", "1000000000", ""},
        {"keepLimited", "8.0", "8", ""},
        {"keepLimited", "+8", "8", ""},
        {"keepLimited", "1250e-2", nullptr, NotWhole("keepLimited", "1250e-2", kInt)},
        {"keepLimited", "1200e-2", "12", ""},
        {"keepLimited", ".5e1", "5", ""},
        {"keepLimited", "-1", "-1", ""},
        {"keepLimited", "-2147483648", "-2147483648", ""},
        {"keepLimited", "2147483647", "2147483647", ""},
        {"keepLimited", "2147483648", nullptr, NotWhole("keepLimited", "2147483648", kInt)},
        {"keepLimited", "1e10", nullptr, NotWhole("keepLimited", "1e10", kInt)},
        {"keepLimited", "0.5", nullptr, NotWhole("keepLimited", "0.5", kInt)},
        {"keepLimited", "1.9", nullptr, NotWhole("keepLimited", "1.9", kInt)},
        {"keepLimited", "abc", nullptr, NotWhole("keepLimited", "abc", kInt)},
        {"keepLimited", "8abc", nullptr, NotWhole("keepLimited", "8abc", kInt)},
        {"keepLimited", "", nullptr, NotWhole("keepLimited", "", kInt)},
        // Blanks around the number are no part of it.
        {"keepLimited", " 8", "8", ""},
        {"keepLimited", "10 ", "10", ""},
        {"keepLimited", "\t1e3 ", "1000", ""},
        {"keepLimited", " ", nullptr, NotWhole("keepLimited", " ", kInt)},
        {"keepLimited", "1 0", nullptr, NotWhole("keepLimited", "1 0", kInt)},
        {"keepLimited", "0x10", nullptr, NotWhole("keepLimited", "0x10", kInt)},
        {"keepLimited", "inf", nullptr, NotWhole("keepLimited", "inf", kInt)},
        {"keepLimited", "nan", nullptr, NotWhole("keepLimited", "nan", kInt)},
        {"keepLimited", "1e", nullptr, NotWhole("keepLimited", "1e", kInt)},
        {"keepLimited", "1\n", "1", ""},
        {"keepLimited", "1\nx", nullptr, NotWhole("keepLimited", "1?x", kInt)},
        {"ds_spacing", " 5", "5", ""},
        {"borderWidth", "0", "0", ""},
        {"borderWidth", "1e1", "10", ""},
        {"borderWidth", "-3", nullptr, NotWhole("borderWidth", "-3", kFromZero)},
        {"ds_spacing", "1e9", "1000000000", ""},
        {"ds_spacing", "0", nullptr, NotWhole("ds_spacing", "0", kFromOne)},
        {"ds_spacing", "-6", nullptr, NotWhole("ds_spacing", "-6", kFromOne)},
        {"descriptorBinCount", "1e3", "1000", ""},
        {"descriptorBinCount", "1048576", "1048576", ""},
        {"descriptorBinCount", "0", nullptr,
         NotWhole("descriptorBinCount", "0", "1 to 1048576")},
        {"descriptorBinCount", "1048577", nullptr,
         NotWhole("descriptorBinCount", "1048577", "1 to 1048576")},
        {"surf-haar-size", "0", nullptr, NotWhole("surf-haar-size", "0", kFromOne)},
        {"surf-subregion-size", "2.0", "2", ""},
        {"surf-spaciality", "23170", "23170", ""},
        {"surf-spaciality", "23171", nullptr, NotWhole("surf-spaciality", "23171", "1 to 23170")},
        {"surf-spaciality", "0", nullptr, NotWhole("surf-spaciality", "0", "1 to 23170")},
    };
    // Each case sets only its own option and then reads that same option back.
    for (const Case& c : cases) {
        // Names the option and the value in any failure message, because many cases share one
        // option.
        const std::string label = std::string(c.name) + " \"" + c.value + "\"";
        const Checked checked = Check({{c.name, c.value}}, c.name);
        // A null read marks a case that must be refused.
        EXPECT_EQ(checked.accepted, c.read != nullptr) << label;
        if (c.read) {
            // Accepted values must come back in their rewritten form and log nothing.
            EXPECT_EQ(checked.value, c.read) << label;
            EXPECT_EQ(checked.errors, std::vector<std::string>{}) << label;
        } else {
            // A refusal must log exactly one message, the one for this value.
            EXPECT_EQ(checked.errors, std::vector<std::string>{c.error}) << label;
        }
    }
}

// Decimal options must hold a finite number. An accepted value is only trimmed of blanks; unlike
// whole numbers it is not rewritten, so "1e-09" stays "1e-09".
TEST(OptionValues, DecimalNumbersAreFinite)
{
    struct Case
    {
        const char* name;
        const char* value;
        bool accepted; // and then kept as it is, without blanks around it
    };
    // "1e-400" is accepted because it is still finite; "1e400" and "-1e400" are refused because
    // they are not. "0,06" is refused, since a comma is no decimal point, and so are "." and the
    // hex form "0x1p3". codebookSigma alone accepts the empty value and a value of only blanks,
    // which harrisThreshold refuses.
    const Case cases[] = {
        {"harrisThreshold", "1e-9", true},     {"harrisThreshold", "1e-09", true},
        {"harrisThreshold", ".5", true},       {"harrisThreshold", "5.", true},
        {"harrisThreshold", "-0.5", true},     {"harrisThreshold", "1e-400", true},
        {"harrisThreshold", "abc", false},     {"harrisThreshold", "", false},
        {"harrisThreshold", "1e-9x", false},   {"harrisThreshold", "1e400", false},
        {"harrisThreshold", "-1e400", false},  {"harrisThreshold", "inf", false},
        {"harrisThreshold", "nan", false},     {"harrisThreshold", ".", false},
        {"harrisThreshold", "0x1p3", false},   {"harrisK", "0.06", true},
        {"harrisK", "0,06", false},            {"laplaceThreshold", "0.03", true},
        {"laplaceThreshold", "abc", false},    {"codebookSigma", "", true},
        {"codebookSigma", "100", true},        {"codebookSigma", "abc", false},
        {"codebookSigma", "1e999", false},     {"harrisK", " 0.06", true},
        {"laplaceThreshold", "0.03\t", true}, {"codebookSigma", " 100 ", true},
        {"codebookSigma", " ", true},          {"harrisThreshold", " ", false},
        {"harrisThreshold", "1 e-9", false},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.name) + " \"" + c.value + "\"";
        const Checked checked = Check({{c.name, c.value}}, c.name);
        EXPECT_EQ(checked.accepted, c.accepted) << label;
        // A refused value is left exactly as given, including its blanks; an accepted one is
        // stored without the blanks around it.
        EXPECT_EQ(checked.value,
                  c.accepted ? Oskavi::WithoutSurroundingBlanks(c.value) : std::string(c.value))
            << label;
        // A refused decimal yields one NotFinite message carrying the untrimmed value.
        if (c.accepted)
            EXPECT_EQ(checked.errors, std::vector<std::string>{}) << label;
        else
            EXPECT_EQ(checked.errors, std::vector<std::string>{NotFinite(c.name, c.value)})
                << label;
    }
}

// A switch or a name read as another value is refused, each with what it
// may be; an accepted value is written back as the run reads it.
TEST(OptionValues, SwitchesAndLogNamesAreReadWhole)
{
    // Expected refusal of the pre-smoothing switch; the message lists both forms the switch may
    // take.
    const auto smoothing = [](const std::string& shown) {
        return kDriver + "descriptorPreSmoothing \"" + shown +
               "\" is neither a finite number (on when its whole part is not 0) nor empty, yes, "
               "true, no or false (off)";
    };
    // logPriority accepts only these four names, upper case, with no blanks.
    const auto priority = [](const std::string& shown) {
        return kDriver + "logPriority \"" + shown + "\" is not one of DEBUG, INFO, WARN, ERROR";
    };
    // Refusal for a debugCat list in which no name is left once the separators are set aside.
    const auto categories = [](const std::string& shown) {
        return kDriver + "debugCat \"" + shown + "\" names no category";
    };
    // Refusal for debugCat pieces with a blank at an end. names lists each such piece quoted,
    // joined by ", ".
    const auto padded = [](const std::string& shown, const std::string& names) {
        return kDriver + "debugCat \"" + shown +
               "\" names a category with white space at an end, which no category name has: " +
               names;
    };
    // Refusal for a logLayout pattern that log4cpp does not accept.
    const auto layout = [](const std::string& shown) {
        return kDriver + "logLayout \"" + shown + "\" is not a conversion pattern log4cpp takes";
    };
    struct Case
    {
        const char* name;
        const char* value;
        const char* read; // the value written back; null: refused
        std::string error;
    };
    // The switch is written back as "1" or "0" by the whole part of its number: "5e-1" is 0.5,
    // whole part 0, so it gives "0"; "0.9e1" is 9 and "-2" is -2, so both give "1". The empty
    // value and the words all give "0", while "on", "nan" and "0x1" are refused. In debugCat both
    // ";" and ":" split names and empty pieces are skipped, so ";a:" is accepted but ";" and "::"
    // are not. A blank inside a name ("a b") is accepted. In the expected messages, tab and
    // carriage return show as "?".
    const Case cases[] = {
        {"descriptorPreSmoothing", "1", "1", ""},
        {"descriptorPreSmoothing", "0", "0", ""},
        {"descriptorPreSmoothing", "5e-1", "0", ""},
        {"descriptorPreSmoothing", "1e-3", "0", ""},
        {"descriptorPreSmoothing", "0.9e1", "1", ""},
        {"descriptorPreSmoothing", "1.5", "1", ""},
        {"descriptorPreSmoothing", "-2", "1", ""},
        {"descriptorPreSmoothing", " 2 ", "1", ""},
        {"descriptorPreSmoothing", "0.5", "0", ""},
        {"descriptorPreSmoothing", "", "0", ""},
        {"descriptorPreSmoothing", "yes", "0", ""},
        {"descriptorPreSmoothing", "true", "0", ""},
        {"descriptorPreSmoothing", "no", "0", ""},
        {"descriptorPreSmoothing", "false", "0", ""},
        {"descriptorPreSmoothing", "3x", nullptr, smoothing("3x")},
        {"descriptorPreSmoothing", "abc", nullptr, smoothing("abc")},
        {"descriptorPreSmoothing", "nan", nullptr, smoothing("nan")},
        {"descriptorPreSmoothing", "0x1", nullptr, smoothing("0x1")},
        {"descriptorPreSmoothing", "on", nullptr, smoothing("on")},
        {"logPriority", "", "", ""},
        {"logPriority", "DEBUG", "DEBUG", ""},
        {"logPriority", "INFO", "INFO", ""},
        {"logPriority", "WARN", "WARN", ""},
        {"logPriority", "ERROR", "ERROR", ""},
        {"logPriority", "warn", nullptr, priority("warn")},
        {"logPriority", "Warn", nullptr, priority("Warn")},
        {"logPriority", "WARNING", nullptr, priority("WARNING")},
        {"logPriority", " WARN", nullptr, priority(" WARN")},
        {"logPriority", "FATAL", nullptr, priority("FATAL")},
        {"logPriority", "3", nullptr, priority("3")},
        {"logLayout", "%d{%a%d %H:%M:%S,%l} %-5p [%c %x] %m%n",
         "%d{%a%d %H:%M:%S,%l} %-5p [%c %x] %m%n", ""},
        {"logLayout", "%p %c: %m%n", "%p %c: %m%n", ""},
        {"logLayout", "%Q %m%n", nullptr, layout("%Q %m%n")},
        {"logLayout", "%m%n%", nullptr, layout("%m%n%")},
        {"debugCat", "", "", ""},
        {"debugCat", "Test.A", "Test.A", ""},
        {"debugCat", "a;;b", "a;;b", ""},
        {"debugCat", "x:y", "x:y", ""},
        {"debugCat", ";a:", ";a:", ""},
        {"debugCat", ";", nullptr, categories(";")},
        {"debugCat", "::", nullptr, categories("::")},
        {"debugCat", ":;:", nullptr, categories(":;:")},
        {"debugCat", "a b;c", "a b;c", ""},
        {"debugCat", "a; b", nullptr, padded("a; b", "\" b\"")},
        {"debugCat", "a :b", nullptr, padded("a :b", "\"a \"")},
        {"debugCat", " a", nullptr, padded(" a", "\" a\"")},
        {"debugCat", "a\t;;b\r", nullptr, padded("a?;;b?", "\"a?\", \"b?\"")},
        {"debugCat", "a; ;b", nullptr, padded("a; ;b", "\" \"")},
    };
    // Same comparison as in the whole-number test: accepted or refused, then the value written
    // back or the one message.
    for (const Case& c : cases) {
        const std::string label = std::string(c.name) + " \"" + c.value + "\"";
        const Checked checked = Check({{c.name, c.value}}, c.name);
        EXPECT_EQ(checked.accepted, c.read != nullptr) << label;
        if (c.read) {
            EXPECT_EQ(checked.value, c.read) << label;
            EXPECT_EQ(checked.errors, std::vector<std::string>{}) << label;
        } else {
            EXPECT_EQ(checked.errors, std::vector<std::string>{c.error}) << label;
        }
    }
}

// ds_scales holds the dense detectors' scales, or with a dense SIFT
// descriptor its grids; it is checked in the form the run reads it, and
// written back as read.
TEST(OptionValues, DenseScalesAndGrids)
{
    // Message tail for a piece that is not a scale; scales must be finite and above 0.
    const std::string scale = " is not a scale, a finite number above 0; scales are joined by "
                              "\"+\"";
    // Message tail for a piece that is not a grid: two whole numbers of at least 1 joined by one
    // "-", the second even.
    const std::string grid = " is not a dense SIFT grid, a spacing and an even cell size, whole "
                             "numbers of at least 1, joined by one \"-\"; grids are joined by "
                             "\"+\"";
    // Message tail used where the run reads ds_scales in neither form but the text is valid in
    // neither form either.
    const std::string neither = " is neither scales (finite numbers above 0) nor dense SIFT grids "
                                "(a spacing and an even cell size, whole numbers of at least 1, "
                                "joined by one \"-\"), joined by \"+\"";
    struct Case
    {
        const char* detector;
        const char* descriptor;
        const char* value;
        const char* read; // null: refused
        std::string error;
    };
    // dense and hl are shorthands for a detector that uses ds_scales and one that does not.
    const char* const dense = "densesampling";
    const char* const hl = "harrislaplace";
    // The detector and the descriptor decide the form. Dense detectors read scales, and dift and
    // opponentdixt read grids whatever the detector. " 2 + 3.5\t" comes back as "2+3.5". "1e-400"
    // is refused here because it is not above 0, though harrisThreshold takes it. A refusal names
    // the bad piece after ": " only when the text has more than one piece. "6-3" fails because 3
    // is odd, and "1e1-4+8-4.0" comes back as "10-4+8-4". With saveRegions the dense detector's
    // scales must also be valid, so dift with a dense detector and saveRegions has no valid text.
    const Case cases[] = {
        // Scales, where a dense detector's points are described.
        {dense, "sift", "", "", ""},
        {dense, "sift", "1.6+3.2", "1.6+3.2", ""},
        {dense, "sift", "1e-3", "1e-3", ""},
        {"dense", "", "2", "2", ""},
        {"denseall", "rgbhistogram", " 2 + 3.5\t", "2+3.5", ""},
        {dense, "sift", "abc", nullptr, kDriver + "ds_scales \"abc\"" + scale},
        {dense, "sift", "0", nullptr, kDriver + "ds_scales \"0\"" + scale},
        {dense, "sift", "-1.6", nullptr, kDriver + "ds_scales \"-1.6\"" + scale},
        {dense, "sift", "1e-400", nullptr, kDriver + "ds_scales \"1e-400\"" + scale},
        {dense, "sift", "inf", nullptr, kDriver + "ds_scales \"inf\"" + scale},
        {dense, "sift", "1.6+nan", nullptr, kDriver + "ds_scales \"1.6+nan\": \"nan\"" + scale},
        // Empty pieces stand for nothing and are dropped: the readers would
        // take some of them for a scale of 0.
        {dense, "sift", "1.6++3.2", "1.6+3.2", ""},
        {dense, "sift", "+1.6+", "1.6", ""},
        {dense, "sift", "1.6++", "1.6", ""},
        {dense, "sift", "++1.6", "1.6", ""},
        {dense, "none", "1.6+++3.2", "1.6+3.2", ""},
        {dense, "sift", "+", nullptr, kDriver + "ds_scales \"+\" names no scale"},
        {dense, "sift", "1.6+ ", nullptr, kDriver + "ds_scales \"1.6+ \": \" \"" + scale},
        {dense, "sift", "6-4", nullptr, kDriver + "ds_scales \"6-4\"" + scale},
        {dense, "huesift", "6-4+8-4", nullptr, kDriver + "ds_scales \"6-4+8-4\": \"6-4\"" + scale},
        // Grids, for a dense SIFT descriptor, whatever the detector.
        {hl, "dift", "6-4+8-4", "6-4+8-4", ""},
        {dense, "dift", "6-4+8-4", "6-4+8-4", ""},
        {hl, "opponentdixt", "6.0-4", "6-4", ""},
        {hl, "dift", "1e1-4+8-4.0", "10-4+8-4", ""},
        {hl, "dift", " 6 - 4 ", "6-4", ""},
        {hl, "dift", "6-4.5", nullptr, kDriver + "ds_scales \"6-4.5\"" + grid},
        {hl, "dift", "6.5-4", nullptr, kDriver + "ds_scales \"6.5-4\"" + grid},
        {hl, "dift", "6-4-2", nullptr, kDriver + "ds_scales \"6-4-2\"" + grid},
        {hl, "dift", "-6-4", nullptr, kDriver + "ds_scales \"-6-4\"" + grid},
        {hl, "dift", "6--4", nullptr, kDriver + "ds_scales \"6--4\"" + grid},
        {hl, "dift", "6-3", nullptr, kDriver + "ds_scales \"6-3\"" + grid},
        {hl, "dift", "0-4", nullptr, kDriver + "ds_scales \"0-4\"" + grid},
        {hl, "dift", "6-0", nullptr, kDriver + "ds_scales \"6-0\"" + grid},
        {hl, "dift", "6", nullptr, kDriver + "ds_scales \"6\"" + grid},
        {dense, "dift", "abc", nullptr, kDriver + "ds_scales \"abc\"" + grid},
        {hl, "dift", "6-4+abc", nullptr, kDriver + "ds_scales \"6-4+abc\": \"abc\"" + grid},
        {hl, "dift", "+6-4++8-4+", "6-4+8-4", ""},
        {hl, "dift", "++", nullptr, kDriver + "ds_scales \"++\" names no dense SIFT grid"},
        {dense, "dift", "1.6", nullptr, kDriver + "ds_scales \"1.6\"" + grid},
        // Read in neither form (the points of another detector, or SURF's
        // own grid in place of the dense points): either form is taken.
        {hl, "sift", "6-4+8-4", "6-4+8-4", ""},
        {hl, "sift", "1.6++3.2", "1.6+3.2", ""},
        {hl, "", "+6.0-4", "6-4", ""},
        {dense, "surf", "6-4", "6-4", ""},
        {dense, "surf", "1.6", "1.6", ""},
        {"laplacian", "rgbhistogram", "1.6+6-4", nullptr, kDriver + "ds_scales \"1.6+6-4\"" + neither},
        // Dense points that saveRegions writes have the scales.
        {dense, "surf:save", "1.6", "1.6", ""},
        {dense, "surf:save", "6-4", nullptr, kDriver + "ds_scales \"6-4\"" + scale},
        {hl, "dift:save", "6-4", "6-4", ""},
        {dense, "dift:save", "6-4", nullptr,
         kDriver + "ds_scales \"6-4\" is read as dense SIFT grids by the descriptor and as "
                   "scales by the dense detector, whose points saveRegions writes; no text is "
                   "both"},
        {hl, "sift", "6-3", nullptr, kDriver + "ds_scales \"6-3\"" + neither},
        {hl, "sift", "+", nullptr, kDriver + "ds_scales \"+\"" + neither},
    };
    // Each case sets the detector, the descriptor and ds_scales together, then reads ds_scales
    // back.
    for (const Case& c : cases) {
        const std::string label =
            std::string(c.detector) + " " + c.descriptor + " \"" + c.value + "\"";
        // A descriptor written "name:save" stands for that descriptor with
        // saveRegions set.
        const std::string descriptor = std::string(c.descriptor);
        // When ":save" is absent, find gives npos and substr(0, npos) keeps the whole descriptor
        // name.
        const std::string::size_type save = descriptor.find(":save");
        std::vector<std::pair<std::string, std::string>> settings = {
            {"detector", c.detector},
            {"descriptor", descriptor.substr(0, save)},
            {"ds_scales", c.value}};
        // Any file name works here; only the presence of saveRegions matters to the check.
        if (save != std::string::npos)
            settings.emplace_back("saveRegions", "points.txt");
        const Checked checked = Check(settings, "ds_scales");
        EXPECT_EQ(checked.accepted, c.read != nullptr) << label;
        if (c.read) {
            EXPECT_EQ(checked.value, c.read) << label;
            EXPECT_EQ(checked.errors, std::vector<std::string>{}) << label;
        } else {
            EXPECT_EQ(checked.errors, std::vector<std::string>{c.error}) << label;
        }
    }
}

// What a run leaves in errors.log, without the time stamps of its lines.
std::string ErrorLog(const TempDir& dir)
{
    // Time stamps change from run to run, so they are removed before the log is compared as text.
    return LumivexTest::StripLogTimeStamps(LumivexTest::ReadWholeFile(dir.File("errors.log")));
}

// A value refused ends the run before the first image, with every refused
// value named, from the command line and from the ini file alike.
TEST(OptionValues, RefusedValuesStopTheRunBeforeTheFirstImage)
{
    // Prefix that errors.log puts before each driver message, in place of kDriver.
    const std::string driver = "- [Sandbox.yorn.mainLumivex ] ";
    struct Case
    {
        std::vector<std::string> args;
        const char* ini; // lumivex.ini, when not null
        // 1 for an ordinary refusal; the case with --exitOnErrorLogged expects 42.
        int exitStatus;
        std::string errors;
    };
    // Values come from the command line or from lumivex.ini, and both are checked. When more than
    // one value is refused, each one is logged in the order the checks run, not the order given:
    // ds_spacing comes before harrisThreshold, and logPriority before debugCat. A refused
    // logLayout is still logged, with the default layout.
    const Case cases[] = {
        {{"--keepLimited", "0.5"},
         nullptr,
         1,
         driver + "keepLimited \"0.5\" is not a whole number from " + kInt + "\n"},
        {{"--harrisThreshold", "abc", "--ds_spacing", "1.5"},
         nullptr,
         1,
         driver + "ds_spacing \"1.5\" is not a whole number from " + kFromOne + "\n" + driver +
             "harrisThreshold \"abc\" is not a finite number\n"},
        {{"--detector", "densesampling", "--descriptor", "sift"},
         "ds_scales -1.6\n",
         1,
         driver + "ds_scales \"-1.6\" is not a scale, a finite number above 0; scales are "
                  "joined by \"+\"\n"},
        {{"--detector", "densesampling", "--descriptor", "dift"},
         "ds_scales 6--4\n",
         1,
         driver + "ds_scales \"6--4\" is not a dense SIFT grid, a spacing and an even cell "
                  "size, whole numbers of at least 1, joined by one \"-\"; grids are joined by "
                  "\"+\"\n"},
        {{"--descriptorBinCount", "0", "--descriptor", "rgbhistogram", "--exitOnErrorLogged"},
         nullptr,
         42,
         driver + "descriptorBinCount \"0\" is not a whole number from 1 to 1048576\n"},
        {{"--descriptor", "rgbhistogram"},
         "descriptorPreSmoothing 3x\n",
         1,
         driver + "descriptorPreSmoothing \"3x\" is neither a finite number (on when its whole "
                  "part is not 0) nor empty, yes, true, no or false (off)\n"},
        {{"--logPriority", "warn"},
         nullptr,
         1,
         driver + "logPriority \"warn\" is not one of DEBUG, INFO, WARN, ERROR\n"},
        {{"--descriptor", "sift"},
         "logPriority FATAL\n",
         1,
         driver + "logPriority \"FATAL\" is not one of DEBUG, INFO, WARN, ERROR\n"},
        {{"--debugCat", ";"}, nullptr, 1, driver + "debugCat \";\" names no category\n"},
        {{"--debugCat", "Oskavi.CmdOptions; Oskavi.Util"},
         nullptr,
         1,
         driver + "debugCat \"Oskavi.CmdOptions; Oskavi.Util\" names a category with white "
                  "space at an end, which no category name has: \" Oskavi.Util\"\n"},
        {{"--descriptor", "sift"},
         "debugCat \"a: b\"\n",
         1,
         driver + "debugCat \"a: b\" names a category with white space at an end, which no "
                  "category name has: \" b\"\n"},
        // Logging was set up with the default layout, which logs the refusal.
        {{"--logLayout", "%Q %m%n"},
         nullptr,
         1,
         driver + "logLayout \"%Q %m%n\" is not a conversion pattern log4cpp takes\n"},
        {{"--descriptor", "sift"},
         "logLayout \"%p %Q\"\n",
         1,
         driver + "logLayout \"%p %Q\" is not a conversion pattern log4cpp takes\n"},
        {{"--debugCat", "::", "--logPriority", "WARNING"},
         nullptr,
         1,
         driver + "logPriority \"WARNING\" is not one of DEBUG, INFO, WARN, ERROR\n" + driver +
             "debugCat \"::\" names no category\n"},
    };
    for (const Case& c : cases) {
        // A fresh directory per case, so no output or ini file is left over from the previous
        // case.
        TempDir dir;
        // The program needs a real image argument, so that only the option check can stop it.
        LumivexTest::WriteWholeFile(dir.File("small.jpg"),
                                    LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));
        if (c.ini)
            LumivexTest::WriteWholeFile(dir.File("lumivex.ini"), c.ini);
        // Every run asks for out.txt; a later check requires that it was never written.
        std::vector<std::string> args = {"small.jpg", "--output", "out.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        // Every case has at least two arguments, so these two always exist.
        const std::string label = c.args[0] + " " + c.args[1];
        EXPECT_EQ(result.exitStatus, c.exitStatus) << label << "\n" << result.out;
        EXPECT_EQ(ErrorLog(dir), c.errors) << label;
        // The refusal must come before any output is written.
        EXPECT_FALSE(LumivexTest::PathExists(dir.File("out.txt"))) << label;
        // No "Loaded small.jpg" line means no image was read.
        EXPECT_EQ(result.out.find("Loaded small.jpg"), std::string::npos) << label;
    }
}

// A whole number is read whole: 1e9 is a billion, not 1.
TEST(OptionValues, WholeNumbersAreReadWhole)
{
    TempDir dir;
    LumivexTest::WriteWholeFile(dir.File("small.jpg"),
                                LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));
    // Runs the program on the image with binary output and returns the parsed point file.
    // --noRandomizeSeed lets two runs with equal settings be compared. A run that fails still
    // returns, but its status fails the test.
    const auto run = [&dir](const std::vector<std::string>& more, const std::string& output) {
        std::vector<std::string> args = {"small.jpg", "--outputFormat", "binary", "--output",
                                         output, "--noRandomizeSeed"};
        args.insert(args.end(), more.begin(), more.end());
        const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << output << "\n" << result.out;
        return LumivexTest::ReadPointFile(dir.File(output));
    };
    const std::vector<std::string> dense = {"--detector", "densesampling", "--descriptor", "none"};
    // args starts as the dense settings and later gains or swaps options case by case.
    std::vector<std::string> args = dense;

    // The 160 x 106 image has points on a grid of spacing 6, every one kept
    // when more are asked for than there are.
    const LumivexTest::PointFileContents all = run(dense, "all.bin");
    // More than 100 points, so that the keepLimited comparison could not pass if 1e9 were read as
    // a small limit.
    ASSERT_GT(all.points.size(), 100u);
    // If "1e9" were read as 1 only one point would be kept; read whole, it is more than there are,
    // so every point stays.
    args.insert(args.end(), {"--keepLimited", "1e9"});
    EXPECT_EQ(run(args, "kept.bin").points, all.points);

    // No grid point fits a spacing of a billion pixels.
    args = {"--detector", "densesampling", "--ds_spacing", "1e9", "--descriptor", "none"};
    EXPECT_EQ(run(args, "sparse.bin").points.size(), 0u);

    // Ten bins per channel, three channels.
    args = {"--detector", "densesampling", "--descriptor", "rgbhistogram", "--descriptorBinCount",
            "1e1"};
    const LumivexTest::PointFileContents bins = run(args, "bins.bin");
    EXPECT_EQ(bins.descriptorLength, 30);
    // Swaps "1e1" for "10"; the two output files must match byte for byte.
    args.back() = "10";
    run(args, "bins10.bin");
    EXPECT_TRUE(LumivexTest::ReadWholeFile(dir.File("bins.bin")) ==
                  LumivexTest::ReadWholeFile(dir.File("bins10.bin")));

    // A border of 10 pixels: the plain grid starts at the region's top-left
    // pixel, written in whole-image positions.
    args = {"--detector", "dense", "--descriptor", "none", "--borderWidth", "1e1"};
    const LumivexTest::PointFileContents border = run(args, "border.bin");
    ASSERT_FALSE(border.points.empty());
    EXPECT_EQ(border.points[0][0], 11);
    EXPECT_EQ(border.points[0][1], 11);

    // Dense SIFT grids of spacing 10 and cell size 4, written as plain
    // numbers or not.
    args = {"--detector", "none", "--descriptor", "dift", "--ds_scales", "1e1-4.0"};
    run(args, "grid.bin");
    args.back() = "10-4";
    const LumivexTest::PointFileContents grid = run(args, "grid10.bin");
    ASSERT_FALSE(grid.points.empty());
    // Neighbouring points 10 apart show the spacing "1e1" was read as 10, and the byte comparison
    // shows "1e1-4.0" and "10-4" give the same output.
    EXPECT_EQ(grid.points[1][0] - grid.points[0][0], 10);
    EXPECT_TRUE(LumivexTest::ReadWholeFile(dir.File("grid.bin")) ==
                  LumivexTest::ReadWholeFile(dir.File("grid10.bin")));
}

// The pre-smoothing switch is read whole: a number by its whole part (5e-1
// is a half and leaves the smoothing off, 0.9e1 is 9 and switches it on), the
// words and the empty value leave it off.
TEST(OptionValues, PreSmoothingIsReadWhole)
{
    TempDir dir;
    LumivexTest::WriteWholeFile(dir.File("small.jpg"),
                                LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));
    // Removes the ini file left by the previous run before writing this one. With a null ini the
    // run uses no ini file; std::remove's result is ignored because the file may not exist.
    const auto run = [&dir](const char* ini, const std::string& output) {
        std::remove(dir.File("lumivex.ini").c_str());
        if (ini)
            LumivexTest::WriteWholeFile(dir.File("lumivex.ini"), ini);
        const LumivexTest::ProcessResult result =
            RunLumivex({"small.jpg", "--detector", "densesampling", "--descriptor", "rgbhistogram",
                        "--outputFormat", "binary", "--noRandomizeSeed", "--output", output},
                       dir.Path());
        EXPECT_EQ(result.exitStatus, 0) << (ini ? ini : "") << "\n" << result.out;
        return LumivexTest::ReadWholeFile(dir.File(output));
    };
    // Reference outputs with smoothing off (no ini) and on (value 1).
    const std::string off = run(nullptr, "off.bin");
    const std::string on = run("descriptorPreSmoothing 1\n", "on.bin");
    // The on and off outputs must differ, or the cases below could not tell the two settings
    // apart.
    ASSERT_GT(LumivexTest::ReadPointFile(dir.File("on.bin")).points.size(), 100u);
    ASSERT_FALSE(on == off);
    struct Case
    {
        const char* ini;
        bool on;
    };
    // Each case's value is read by its whole part: 5e-1 and 1e-3 give 0 and so off; 0.9e1 is 9,
    // 1.5 is 1 and " 2" is 2, all on. "yes" and the empty value are off.
    const Case cases[] = {
        {"descriptorPreSmoothing 5e-1\n", false}, {"descriptorPreSmoothing 1e-3\n", false},
        {"descriptorPreSmoothing 0.9e1\n", true}, {"descriptorPreSmoothing 1.5\n", true},
        {"descriptorPreSmoothing \" 2\"\n", true}, {"descriptorPreSmoothing 0.5\n", false},
        {"descriptorPreSmoothing yes\n", false},  {"descriptorPreSmoothing \"\"\n", false},
    };
    // All cases write read.bin in turn; each run's bytes must equal the on or the off reference.
    for (const Case& c : cases)
        EXPECT_TRUE(run(c.ini, "read.bin") == (c.on ? on : off)) << c.ini;
}

} // namespace

// A "+" at either end of ds_scales, or two in a row, stand for nothing: the
// scales and grids named are described as when they are joined plainly.
TEST(OptionValues, EmptyScalePiecesChangeNothing)
{
    TempDir dir;
    LumivexTest::WriteWholeFile(dir.File("small.jpg"),
                                LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));
    struct Case
    {
        const char* descriptor;
        const char* plain;
        const char* padded;
    };
    // Each row pairs a plain ds_scales with the same scales or grids padded with extra "+"; the
    // dift rows use the grid form.
    const Case cases[] = {
        {"sift", "1.6+3.2", "+1.6++3.2+"},
        {"sift", "1.6", "1.6++"},
        {"sift", "1.6", "++1.6"},
        {"sift", "1.6+3.2", "1.6+++3.2"},
        {"dift", "6-4+8-4", "+6-4++8-4+"},
        {"dift", "6-4", "6-4++"},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case because it captures that case's descriptor; every run uses the
        // densesampling detector.
        const auto run = [&](const char* scales, const std::string& output) {
            const LumivexTest::ProcessResult result = RunLumivex(
                {"small.jpg", "--detector", "densesampling", "--descriptor", c.descriptor,
                 "--ds_scales", scales, "--outputFormat", "binary", "--output", output},
                dir.Path());
            EXPECT_EQ(result.exitStatus, 0) << scales << "\n" << result.out;
            return LumivexTest::ReadWholeFile(dir.File(output));
        };
        // The plain run must yield more than 100 points, so that equal outputs mean something.
        const std::string plain = run(c.plain, "plain.bin");
        EXPECT_GT(LumivexTest::ReadPointFile(dir.File("plain.bin")).points.size(), 100u)
            << c.plain;
        // The padded text must give output byte for byte equal to the plain one.
        EXPECT_TRUE(run(c.padded, "padded.bin") == plain) << c.padded;
    }
}

// Blanks around a number are no part of it, and a ds_scales text that is a
// valid setting in either of its forms is taken where the run reads neither:
// these settings write what the plain ones write.
TEST(OptionValues, NumbersWithBlanksAndUnreadScalesKeepTheirBytes)
{
    TempDir dir;
    LumivexTest::WriteWholeFile(dir.File("small.jpg"),
                                LumivexTest::ReadWholeFile(LumivexTest::DataFile("rocket_small.jpg")));
    // A 3 by 3 codebook. With descriptorBinCount 1, rgbhistogram gives 1 bin times three channels,
    // so its descriptors are 3 long and match it.
    const auto codebook = LumivexTest::MatrixOf({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    // The codebook file is written in the raw format that the codebook cases below read.
    LumivexTest::WriteWholeFile(
        dir.File("codebook.raw"),
        LumivexTest::CodebookFileBytes(*codebook, LumivexTest::CodebookKind::Raw));
    struct Case
    {
        std::vector<std::string> plain;
        std::vector<std::string> written;
        const char* ini; // lumivex.ini of the written run, when not null
    };
    // Dense detector with sift, so that ds_scales is read as scales in these cases.
    const std::vector<std::string> dense = {"--detector", "densesampling", "--descriptor", "sift"};
    // Takes args by value so each call returns a new vector and leaves dense as it is.
    const auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // In the first two rows the default detector and sift read ds_scales in neither form. A grid
    // text from the ini, or scales with an empty piece, must change nothing. The other rows give
    // numbers with blanks around them, on the command line or quoted in the ini, and must match
    // the plain values.
    const Case cases[] = {
        {{"--descriptor", "sift"}, {"--descriptor", "sift"}, "ds_scales 6-4+8-4\n"},
        {{"--descriptor", "sift"}, {"--descriptor", "sift", "--ds_scales", "1.6++3.2"}, nullptr},
        {with(dense, {"--ds_spacing", "5"}), with(dense, {"--ds_spacing", " 5"}), nullptr},
        {with(dense, {"--ds_spacing", "5"}), dense, "ds_spacing \" 5\"\n"},
        {with(dense, {"--keepLimited", "10"}), with(dense, {"--keepLimited", "10 "}), nullptr},
        {with(dense, {"--ds_scales", "1.6+3.2"}), with(dense, {"--ds_scales", " 1.6 +\t3.2 "}),
         nullptr},
        {{"--descriptor", "sift", "--harrisK", "0.06"},
         {"--descriptor", "sift", "--harrisK", "\t0.06"},
         nullptr},
        {{"--descriptor", "dift", "--ds_scales", "6-4"},
         {"--descriptor", "dift", "--ds_scales", " 6 -4 "},
         nullptr},
        {{"--detector", "densesampling", "--descriptor", "rgbhistogram", "--descriptorBinCount",
          "1", "--codebook", "codebook.raw", "--codebookMode", "unc", "--codebookSigma", "0.5"},
         {"--detector", "densesampling", "--descriptor", "rgbhistogram", "--descriptorBinCount",
          "1", "--codebook", "codebook.raw", "--codebookMode", "unc", "--codebookSigma",
          " 0.5\t"},
         nullptr},
    };
    for (const Case& c : cases) {
        // Brackets around each argument make blanks at their ends visible in failure messages.
        std::string label;
        for (const std::string& arg : c.written)
            label += "[" + arg + "]";
        // Removes any ini left from the previous run and writes this run's own, if it has one, so
        // the plain run always goes without an ini.
        const auto run = [&](const std::vector<std::string>& more, const char* ini,
                             const std::string& output) {
            std::remove(dir.File("lumivex.ini").c_str());
            if (ini)
                LumivexTest::WriteWholeFile(dir.File("lumivex.ini"), ini);
            std::vector<std::string> args = {"small.jpg", "--outputFormat", "binary",
                                             "--noRandomizeSeed", "--output", output};
            args.insert(args.end(), more.begin(), more.end());
            const LumivexTest::ProcessResult result = RunLumivex(args, dir.Path());
            EXPECT_EQ(result.exitStatus, 0) << label << "\n" << result.out;
            return LumivexTest::ReadWholeFile(dir.File(output));
        };
        // The plain form runs without an ini file.
        const std::string plain = run(c.plain, nullptr, "plain.bin");
        // A run with no points would make the byte comparison meaningless.
        EXPECT_GT(LumivexTest::ReadPointFile(dir.File("plain.bin")).points.size(), 0u) << label;
        // The written form, with its ini when it has one, must produce exactly the plain run's
        // bytes.
        EXPECT_TRUE(run(c.written, c.ini, "written.bin") == plain) << label;
    }
}
