/*
 * Checks that the point-line reader gives the same values, log lines and thrown error whatever
 * pieces a line arrives in. Read builds a reader over five point slots and three descriptor slots,
 * all preset to -1. It feeds the pieces between the cuts, calls End and catches a thrown const
 * char*. It keeps the captured log lines other than DEBUG ones. The test reads each case whole,
 * cut in two at every inner byte, and one byte at a time, and compares every outcome with the same
 * expected one.
 */
#include "features/Yorn1PointLine.h"

#include "foundation/Log.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

using Oskavi::Core::Feature::Yorn1PointLine;

// Expected ERROR lines start with "ERROR " and this category, since the reader logs under it.
const char* kCategory = "Core.Feature.PointDescriptorIO.ReadBINDESC1FromBuffer";

struct Outcome
{
    bool good = false;
    // Set only when the thrown text is exactly "Unsupported serialization type!"; any other const
    // char* is still caught but leaves this false.
    bool thrown = false;
    // Five slots preset to -1, so a slot the reader never wrote still reads -1 afterwards.
    std::vector<double> points;
    std::vector<double> descriptors;
    std::vector<std::string> log; // ERROR and INFO lines
};

// The values in hexadecimal notation, exact, with a not-a-number's sign, so
// that two lists compare equal only when every value has the same bits but
// for the not-a-number's payload.
std::vector<std::string> Exactly(const std::vector<double>& values)
{
    std::vector<std::string> shown;
    for (const double value : values) {
        // 64 bytes is ample for any double in %a form, which takes under 30 characters.
        char text[64];
        std::snprintf(text, sizeof text, "%a", value);
        shown.push_back(text);
    }
    return shown;
}

// Reads the line given as the pieces that begin at the cuts, with the points
// and descriptors asked for (three descriptor values).
Outcome Read(const std::string& line, const std::vector<std::size_t>& cuts, bool lastLine)
{
    Outcome outcome;
    outcome.points.assign(5, -1);
    outcome.descriptors.assign(3, -1);
    const std::string file = "f";
    LumivexTest::LogCapture log;
    // The 3 is the descriptor count the messages call "the 3 of the header", and 7 is the line
    // number they report.
    Yorn1PointLine reader(outcome.points.data(), outcome.descriptors.data(), 3, 7, file,
                          Oskavi::GetLogCategory(kCategory));
    try {
        std::size_t begin = 0;
        // k runs one past the last cut so the final piece ends at the line's end. For a 5-byte
        // line with cuts {2}, the pieces are [0,2) and [2,5); with no cuts, the one piece is the
        // whole line.
        for (std::size_t k = 0; k <= cuts.size(); ++k) {
            const std::size_t end = k < cuts.size() ? cuts[k] : line.size();
            // Empty pieces are never fed.
            if (end > begin)
                reader.Take(line.data() + begin, line.data() + end);
            begin = end;
        }
        // End gets lastLine and its negation. With lastLine true, a missing closing semicolon
        // becomes the Truncated error of "cut last line" rather than the notice.
        outcome.good = reader.End(lastLine, !lastLine);
    } catch (const char* text) {
        // A throw skips End, so good stays false.
        outcome.thrown = std::string(text) == "Unsupported serialization type!";
    }
    // compare(0, 5, "DEBUG") tests only the first five characters, so any DEBUG line is dropped
    // whatever follows.
    for (const std::string& message : log.Lines())
        if (message.compare(0, 5, "DEBUG") != 0)
            outcome.log.push_back(message);
    return outcome;
}

// A line reads alike whatever pieces it comes in: whole, cut in two at any
// byte, or a byte at a time; a fault is the first of the line in the order
// it is read, and a region word other than "<CIRCLE" throws once the region
// part has ended. The values are those of the text, each read as a whole.
TEST(Yorn1PointLine, ALineReadsAlikeInAnyPieces)
{
    // Each failing case appends its own fault text to this prefix.
    const std::string damaged =
        "ERROR " + std::string(kCategory) + ": Damaged YORN1 file: line 7 of f: ";
    // Expected in the cases whose line lacks a closing semicolon.
    const std::string notice = "INFO Oskavi.Util.StringParser: [GetString] delim not found";
    const std::string region = "ERROR " + std::string(kCategory) + ": Unsupported region: ";
    // "1" and 200 zeros reads as 1e200. It is longer than the 40 bytes a message shows, yet it
    // must still parse whole.
    const std::string longValue = "1" + std::string(200, '0');
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* name;
        std::string line;
        bool lastLine;
        bool good;
        bool thrown;
        std::vector<double> points;
        std::vector<double> descriptors;
        std::vector<std::string> log;
    } cases[] = {
        {"good", "<CIRCLE 12.5 40 2.4 0 0.00031>; 0.1 0 0.25;", false, true, false,
         {12.5, 40, 2.4, 0, 0.00031}, {0.1, 0, 0.25}, {}},
        {"a semicolon and blanks first", "  ;<CIRCLE  1e-07 2 3 4 5 >;  6 7  8 ; ", false, true,
         false, {1e-07, 2, 3, 4, 5}, {6, 7, 8}, {}},
        {"a long value", "<CIRCLE " + longValue + " 2 3 4 5>; 1 2 " + longValue + ";", false,
         true, false, {1e200, 2, 3, 4, 5}, {1, 2, 1e200}, {}},
        {"no closing semicolon", "<CIRCLE 1 2 3 4 5>; 6 7 8", false, true, false,
         {1, 2, 3, 4, 5}, {6, 7, 8}, {notice}},
        {"cut last line", "<CIRCLE 1 2 3 4 5>; 6 7 8", true, false, false,
         {1, 2, 3, 4, 5}, {6, 7, 8},
         {"ERROR " + std::string(kCategory) +
          ": Truncated YORN1 file: line 7 of f, the last point line, is cut short"}},
        {"a value that is not a number", "<CIRCLE 1 2 3 4 5>; 6 7x 8;", false, false, false,
         {1, 2, 3, 4, 5}, {6, -1, -1}, {damaged + "\"7x\" is not a number"}},
        {"number words", "<CIRCLE -nan(ind) +inf NaN(a_1) INFINITY -Nan>; 6 7 8;", false, true,
         false, {-nan, inf, nan, inf, -nan}, {6, 7, 8}, {}},
        {"a number word with text after its tag", "<CIRCLE 20 30 2 0 nan(x)y>; 1 2 3;", false,
         false, false, {20, 30, 2, 0, -1}, {-1, -1, -1},
         {damaged + "\"nan(x)y\" is not a number"}},
        {"an empty tag with text after it", "<CIRCLE 1 2 3 4 5>; 6 nan()x 8;", false, false,
         false, {1, 2, 3, 4, 5}, {6, -1, -1}, {damaged + "\"nan()x\" is not a number"}},
        {"two tags", "<CIRCLE 1 2 3 4 5>; 6 7 nan(a)(b);", false, false, false, {1, 2, 3, 4, 5},
         {6, 7, -1}, {damaged + "\"nan(a)(b)\" is not a number"}},
        {"a tag that is not closed", "<CIRCLE 1 2 3 4 5>; nan(ab 7 8;", false, false, false,
         {1, 2, 3, 4, 5}, {-1, -1, -1}, {damaged + "\"nan(ab\" is not a number"}},
        {"a word that goes on", "<CIRCLE 1 2 3 infinityx 5>; 6 7 8;", false, false, false,
         {1, 2, 3, -1, -1}, {-1, -1, -1}, {damaged + "\"infinityx\" is not a number"}},
        {"a long value that cannot be a number",
         "<CIRCLE 1 2 3 4 5>; 6 " + std::string(100, 'x') + " 8;", false, false, false,
         {1, 2, 3, 4, 5}, {6, -1, -1},
         {damaged + "\"" + std::string(40, 'x') + "...\" is not a number"}},
        {"zero bytes", "<CIRCLE 1 2 3 4 5>; " + std::string(100, '\0'), false, false, false,
         {1, 2, 3, 4, 5}, {-1, -1, -1},
         {notice, damaged + "\"" + std::string(40, '?') + "...\" is not a number"}},
        {"text after the point values", "<CIRCLE 1 2 3 4 5> x\ty; 6 7 8;", false, false, false,
         {1, 2, 3, 4, 5}, {-1, -1, -1}, {damaged + "\"x?y\" after the point values"}},
        {"text after the descriptor values", "<CIRCLE 1 2 3 4 5>; 6 7 8; " +
         std::string(60, 'z'), false, false, false, {1, 2, 3, 4, 5}, {6, 7, 8},
         {damaged + "\"" + std::string(40, 'z') + "...\" after the descriptor values"}},
        {"too few point values", "<CIRCLE 1 2>; 6 7 8;", false, false, false,
         {1, 2, -1, -1, -1}, {-1, -1, -1},
         {damaged + "2 point values, fewer than the 5 of x, y, scale, orientation and "
                    "cornerness"}},
        {"too many descriptor values", "<CIRCLE 1 2 3 4 5>; 6 7 8 9;", false, false, false,
         {1, 2, 3, 4, 5}, {6, 7, 8}, {damaged + "4 descriptor values, not the 3 of the header"}},
        {"a region word cut short", "<CIRC", false, false, false, {-1, -1, -1, -1, -1},
         {-1, -1, -1},
         {notice, damaged + "0 point values, fewer than the 5 of x, y, scale, orientation and "
                            "cornerness"}},
        {"another region", "<ELLIPSE 1 2 3 4 5>; 6 7 8;", false, false, true,
         {-1, -1, -1, -1, -1}, {-1, -1, -1}, {region + "<ELLIPSE 1 2 3 4 5>"}},
        {"another region without a semicolon", "<ELLIPSE " + std::string(100, '1'), false, false,
         true, {-1, -1, -1, -1, -1}, {-1, -1, -1},
         {notice, region + "<ELLIPSE " + std::string(31, '1') + "..."}},
        {"a blank after the semicolon", "; <CIRCLE 1 2 3 4 5>; 6 7 8;", false, false, true,
         {-1, -1, -1, -1, -1}, {-1, -1, -1}, {region + " <CIRCLE 1 2 3 4 5>"}},
        {"a word made whole after the region part", ";;<CIRCLE 1 2 3 4 5>; 6 7 8;", false,
         false, true, {-1, -1, -1, -1, -1}, {-1, -1, -1}, {region}},
    };
    for (const auto& c : cases) {
        // One split with no cuts reads the line whole.
        std::vector<std::vector<std::size_t>> splits = {{}};
        // One split per inner byte cuts the line in two there.
        for (std::size_t at = 1; at < c.line.size(); ++at)
            splits.push_back({at});
        std::vector<std::size_t> bytes;
        for (std::size_t at = 1; at < c.line.size(); ++at)
            bytes.push_back(at);
        // The last split cuts at every byte. A 10-byte line thus gets 1 + 9 + 1 = 11 reads.
        splits.push_back(bytes);
        for (const auto& cuts : splits) {
            // The trace names the case, the cut count and the first cut, with "-" for a whole
            // read.
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(cuts.size()) +
                         " cuts from " + (cuts.empty() ? "-" : std::to_string(cuts[0])));
            const Outcome outcome = Read(c.line, cuts, c.lastLine);
            EXPECT_EQ(outcome.good, c.good);
            EXPECT_EQ(outcome.thrown, c.thrown);
            EXPECT_EQ(outcome.log, c.log);
            // Values are compared only for cases that read well.
            if (c.good) {
                // The %a texts tell -nan from nan, which == on doubles cannot do.
                EXPECT_EQ(Exactly(outcome.points), Exactly(c.points));
                EXPECT_EQ(Exactly(outcome.descriptors), Exactly(c.descriptors));
            }
        }
    }
}

} // namespace
