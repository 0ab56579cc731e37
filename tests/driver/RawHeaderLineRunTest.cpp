// The program run whole on raw array files whose text header line is longer
// than the header text it holds: images, codebooks, reduction matrices and the
// records of table codebooks.

#include "support/DriverRunSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace LumivexTest;

bool IsValueByte(char c)
{
    return c != '\0' && !std::isspace(static_cast<unsigned char>(c));
}

// What a run must make of a text record whose header line runs on with its
// values: its header text is the line's first 199 bytes, and its values are
// the words from byte 199 on. Worked out here from the bytes alone.
struct LineReading
{
    // Empty when no value runs across byte 199; else the reader's ERROR.
    std::string cut;
    // The number of values from byte 199 on.
    std::size_t values = 0;
};

LineReading ReadingOf(const std::string& line, const std::string& file, int lineNumber = 1)
{
    LineReading reading;
    if (IsValueByte(line[198]) && IsValueByte(line[199])) {
        std::size_t begin = 199;
        while (IsValueByte(line[begin - 1]))
            --begin;
        std::size_t end = 199;
        while (end < line.size() && IsValueByte(line[end]))
            ++end;
        reading.cut = "- [Oskavi.Core.Array.ReadRawHeader ] Value cut where the header text "
                      "ends, at byte 199 of line " + std::to_string(lineNumber) + " of " + file +
                      ": \"" +
                      line.substr(begin, 199 - begin) + "\" before it, \"" +
                      line.substr(199, end - 199) + "\" after it";
        return reading;
    }
    std::istringstream words(line.substr(199));
    for (std::string word; words >> word;)
        ++reading.values;
    return reading;
}

// The header followed by blanks up to byte at, then the values on the same
// line.
std::string ValuesFrom(const std::string& header, std::size_t at, const std::string& values)
{
    return header + std::string(at - header.size(), ' ') + values + "\n";
}

// A value that starts at any byte from 190 to 210 of an image's header line:
// the image is described as its plain file is when the values start at byte
// 199 or later, and refused with the reader's ERROR naming the file, line 1
// and the cut where a value runs across byte 199. Values that the header text
// holds after its last field are not read, so an image whose values start
// before byte 199 and that no cut divides lacks them. The header's own last
// field reads whole up to byte 199, which it takes when the header needs it.
TEST(Driver, RawImageValuesStartAtByte199OfALongHeaderLine)
{
    const int side = 24;
    const int count = side * side * 3;
    std::string values;
    for (int i = 0; i < count; ++i)
        values += std::to_string((i * 37 + (i / (side * 3)) * 11) % 256) + " ";
    const std::string header = "version: 1, binary: 0, type: uint8, elemSize: 3, width: 24, "
                               "height: 24, nr: 1";
    TempDir dir;
    WriteWholeFile(dir.File("plain.raw"), header + "\n" + values + "\n");
    const std::vector<std::string> args = {"--detector", "densesampling", "--ds_spacing", "6",
                                           "--descriptor", "rgbhistogram", "--output", "out.txt"};
    std::vector<std::string> run = args;
    run.insert(run.begin(), "plain.raw");
    ProcessResult result = RunLumivex(run, dir.Path());
    ASSERT_EQ(result.exitStatus, 0) << result.out;
    const std::string expected = ReadWholeFile(dir.File("out.txt"));

    int described = 0, cut = 0;
    for (std::size_t at = 190; at <= 210; ++at) {
        const std::string name = "at" + std::to_string(at) + ".raw";
        SCOPED_TRACE(name);
        const std::string line = ValuesFrom(header, at, values);
        const LineReading reading = ReadingOf(line, name);
        ::remove(dir.File("errors.log").c_str());
        ::remove(dir.File("out.txt").c_str());
        WriteWholeFile(dir.File(name), line);
        run = args;
        run.insert(run.begin(), name);
        result = RunLumivex(run, dir.Path());
        const std::string unreadable = "- [Sandbox.yorn.mainLumivex ] [ERROR] Could not read "
                                       "input file: is it really a valid image? " + name + "\n";
        if (!reading.cut.empty()) {
            ++cut;
            EXPECT_EQ(result.exitStatus, 1) << result.out;
            EXPECT_EQ(ErrorLogMessages(dir), reading.cut + "\n" + unreadable);
            EXPECT_FALSE(PathExists(dir.File("out.txt")));
        } else if (reading.values == static_cast<std::size_t>(count)) {
            ++described;
            EXPECT_EQ(result.exitStatus, 0) << result.out;
            EXPECT_EQ(ErrorLogMessages(dir), "");
            EXPECT_EQ(ReadWholeFile(dir.File("out.txt")), expected);
        } else {
            EXPECT_EQ(result.exitStatus, 1) << result.out;
            EXPECT_EQ(ErrorLogMessages(dir),
                      "- [Oskavi.Core.Array.ReadRaw ] read " + std::to_string(reading.values) +
                          " values instead of " + std::to_string(count) + "\n" + unreadable);
        }
    }
    EXPECT_EQ(described, 12);
    EXPECT_GT(cut, 2);

    // The header's own last field: within the 199 bytes, or taking byte 199,
    // the area's last, which the header then needs, it is read whole, and the
    // values follow on the next line. Past the area it is no header's.
    const std::string withoutLast = header.substr(0, header.size() - 1);
    for (std::size_t at = 196; at <= 202; ++at) {
        const std::string name = "nr" + std::to_string(at) + ".raw";
        SCOPED_TRACE(name);
        ::remove(dir.File("errors.log").c_str());
        ::remove(dir.File("out.txt").c_str());
        const std::string line = withoutLast + std::string(at - withoutLast.size(), ' ') + "1";
        WriteWholeFile(dir.File(name), line + "\n" + values + "\n");
        run = args;
        run.insert(run.begin(), name);
        result = RunLumivex(run, dir.Path());
        if (at <= 199) {
            EXPECT_EQ(result.exitStatus, 0) << result.out;
            EXPECT_EQ(ErrorLogMessages(dir), "");
            EXPECT_EQ(ReadWholeFile(dir.File("out.txt")), expected);
            continue;
        }
        EXPECT_EQ(result.exitStatus, 1) << result.out;
        EXPECT_EQ(ErrorLogMessages(dir),
                  "- [Oskavi.Core.Array.ReadRawHeader ] Header type 1 is not compatible: res==4 "
                  "(should be 5), elemSize==3 (should be 3), buf==[" +
                      line.substr(0, 200) +
                      "]\n- [Sandbox.yorn.mainLumivex ] [ERROR] Could not read input file: is "
                      "it really a valid image? " + name + "\n");
    }
}

// The encoding of small.jpg's dense rgbhistogram descriptors on the codebook
// file named, with the reduction matrix named when one is; the run's exit
// status in status.
std::string EncodingWith(const TempDir& dir, const std::string& codebook,
                         const std::string& reduction, int* status)
{
    ::remove(dir.File("errors.log").c_str());
    ::remove(dir.File("out.txt").c_str());
    std::vector<std::string> args = {"small.jpg", "--detector", "densesampling", "--ds_spacing",
                                     "20", "--descriptor", "rgbhistogram", "--descriptorBinCount",
                                     "2", "--codebook", codebook, "--output", "out.txt"};
    if (!reduction.empty())
        args.insert(args.end(), {"--descriptorReduce", reduction});
    const ProcessResult result = RunLumivex(args, dir.Path());
    *status = result.exitStatus;
    return PathExists(dir.File("out.txt")) ? ReadWholeFile(dir.File("out.txt")) : "<none>";
}

// A codebook's text header line read as an image's: a value that starts at
// any byte from 190 to 210 gives the encoding of the plain codebook, or the
// reader's ERROR naming the file, line 1 and the cut, and the run stops
// before its first image. So do a reduction matrix and the records of a table
// codebook, the identifiers' and the vectors', around byte 199.
TEST(Driver, TextCodebookValuesStartAtByte199OfALongHeaderLine)
{
    TempDir dir;
    CopyFixture(dir, "rocket_small.jpg", "small.jpg");
    const std::string words = "0.5 0.5 0.5 0.5 0.5 0.5 1 0 1 0 1 0";
    const std::string header =
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 2, nr: 1";
    WriteWholeFile(dir.File("words.raw"), header + "\n" + words + "\n");
    int status = -1;
    const std::string expected = EncodingWith(dir, "words.raw", "", &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(ErrorLogMessages(dir), "");

    // The run with the file as it is named in place of the plain one.
    const auto expectRead = [&](const std::string& line, const std::string& name, bool reduction,
                                std::size_t count, const std::string& encoding) {
        const LineReading reading = ReadingOf(line, name);
        const std::string run = EncodingWith(dir, reduction ? "words.raw" : name,
                                             reduction ? name : "", &status);
        const std::string driver = std::string("- [Sandbox.yorn.mainLumivex ] ") +
                                   (reduction ? "SetCodebook-reduce" : "SetCodebook") +
                                   ": no values read from " + name + "\n";
        if (!reading.cut.empty()) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(ErrorLogMessages(dir), reading.cut + "\n" + driver);
            EXPECT_EQ(run, "<none>");
            return 1;
        }
        if (reading.values == count) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(ErrorLogMessages(dir), "");
            EXPECT_EQ(run, encoding);
            return 0;
        }
        EXPECT_EQ(status, 1);
        EXPECT_EQ(ErrorLogMessages(dir), "- [Oskavi.Core.Array.ReadRaw ] read " +
                                             std::to_string(reading.values) +
                                             " values instead of " + std::to_string(count) +
                                             "\n" + driver);
        EXPECT_EQ(run, "<none>");
        return 0;
    };

    int cuts = 0;
    for (std::size_t at = 190; at <= 210; ++at) {
        const std::string name = "at" + std::to_string(at) + ".raw";
        SCOPED_TRACE(name);
        const std::string line = ValuesFrom(header, at, words);
        WriteWholeFile(dir.File(name), line);
        cuts += expectRead(line, name, false, 12, expected);
    }
    EXPECT_GT(cuts, 2);

    // The identity as reduction matrix keeps the codewords.
    std::string identity;
    for (int i = 0; i < 36; ++i)
        identity += std::string(i % 7 == 0 ? "1.0" : "0.0") + " ";
    const std::string identityHeader =
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 6, height: 6, nr: 1";
    // A table codebook of the two codewords, with the header line of its
    // identifiers or of its vectors holding their values.
    const auto table = [&](const std::string& ids, const std::string& vectors) {
        std::string bytes = "oskavitableversion: 2, columns: 2, size: 2\n";
        bytes.resize(1152, '\0');
        return bytes + ids + vectors;
    };
    const std::string idsHeader =
        "version: 1, binary: 0, type: uint64, elemSize: 1, width: 2, height: 2, nr: 1";
    const std::string idValues = "0 0 0 1";
    cuts = 0;
    for (std::size_t at = 197; at <= 199; ++at) {
        SCOPED_TRACE("values from byte " + std::to_string(at));
        const std::string reduction = ValuesFrom(identityHeader, at, identity);
        WriteWholeFile(dir.File("keep.raw"), reduction);
        cuts += expectRead(reduction, "keep.raw", true, 36, expected);

        // The table reader names its records by the line of the file they
        // are on.
        const std::string ids = ValuesFrom(idsHeader, at, idValues);
        WriteWholeFile(dir.File("ids.tab"), table(ids, header + "\n" + words + "\n"));
        const std::string idRun = EncodingWith(dir, "ids.tab", "", &status);
        // The table's first line, then the record's.
        const LineReading idReading = ReadingOf(ids, "ids.tab", 2);
        if (!idReading.cut.empty() || idReading.values != 4) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(idRun, "<none>");
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(ErrorLogMessages(dir), "");
            EXPECT_EQ(idRun, expected);
        }
        if (!idReading.cut.empty()) {
            EXPECT_TRUE(Contains(ErrorLogMessages(dir), idReading.cut)) << ErrorLogMessages(dir);
        }

        const std::string vectors = ValuesFrom(header, at, words);
        WriteWholeFile(dir.File("vectors.tab"),
                       table(idsHeader + "\n" + idValues + "\n", vectors));
        const std::string vectorRun = EncodingWith(dir, "vectors.tab", "", &status);
        const LineReading vectorReading = ReadingOf(vectors, "vectors.tab", 4);
        if (!vectorReading.cut.empty() || vectorReading.values != 12) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(vectorRun, "<none>");
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(ErrorLogMessages(dir), "");
            EXPECT_EQ(vectorRun, expected);
        }
        if (!vectorReading.cut.empty()) {
            EXPECT_TRUE(Contains(ErrorLogMessages(dir), vectorReading.cut))
                << ErrorLogMessages(dir);
        }
    }
    EXPECT_GT(cuts, 0);
}

} // namespace
