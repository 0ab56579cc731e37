#include "driver/BatchListLine.h"

#include "foundation/FileName.h"
#include "foundation/LineReader.h"

#include "support/BufferSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace {

using Oskavi::Sandbox::Yorn::BatchListLine;

const std::size_t kKept = 4097;

// What the run kept of a list line when it read the line whole: the line up
// to its first carriage return or zero byte, and of a longer part than 4097
// bytes its first 4097 bytes, "/", the first 4097 bytes of its stem and ".".
std::string KeptOfWholeLine(const std::string& line)
{
    const std::string cut = line.substr(0, line.find_first_of(std::string("\r\0", 2)));
    if (cut.size() <= kKept)
        return cut;
    return cut.substr(0, kKept) + "/" + Oskavi::FileNameBase(cut).substr(0, kKept) + ".";
}

// The line handed to a BatchListLine in pieces of random sizes (empty ones
// among them).
std::string KeptOfPieces(const std::string& line, std::mt19937& random, std::size_t largest)
{
    BatchListLine kept;
    std::uniform_int_distribution<std::size_t> size(0, largest);
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t n = std::min(size(random), line.size() - at);
        kept.Take(line.data() + at, line.data() + at + n);
        at += n;
    }
    return kept.Kept();
}

// Lines of 'a' of the lengths around the 4097 bytes kept and twice them,
// with a separator, a dot, a carriage return or a zero byte at every byte
// around those bounds, at the start and at the end; and random lines of
// those bytes, of every density. Each is kept as the whole line was, in
// pieces of up to 16 bytes, of up to 256 and of up to 64 KiB.
TEST(BatchListLine, KeepsWhatTheWholeLineKeptInAnyPieces)
{
    std::vector<std::string> lines = {"", "a", "/", ".", std::string(1, '\0'), "\r"};
    const std::string specials("/\\.\r\0", 5);
    for (const std::size_t length :
         {4095, 4096, 4097, 4098, 4099, 4100, 8193, 8194, 8195, 8196, 8197, 8198, 8199, 12000}) {
        std::vector<std::size_t> at = {0, 1, 2, length - 2, length - 1};
        for (const std::size_t bound : {kKept, 2 * kKept})
            for (std::size_t i = bound - 6; i <= bound + 6 && i < length; ++i)
                at.push_back(i);
        for (const char special : specials) {
            for (const std::size_t i : at) {
                std::string line(length, 'a');
                line[i] = special;
                lines.push_back(line);
                // With a dot past it, or a separator and a dot before it.
                line[length - 4] = '.';
                lines.push_back(line);
                line[length - 4] = 'a';
                line[3] = '/';
                line[5] = '.';
                lines.push_back(line);
            }
        }
    }
    std::mt19937 random(46);
    const std::string bytes = "ab./\\" + std::string("\r\0", 2);
    for (int i = 0; i < 1000; ++i) {
        // Rare bytes of each kind: some lines have none, some many.
        std::vector<double> weights = {50, 10};
        for (int k = 0; k < 5; ++k)
            weights.push_back(std::uniform_real_distribution<double>(0, k < 3 ? 2 : 0.01)(random));
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        std::string line(std::uniform_int_distribution<std::size_t>(0, 3 * kKept)(random), 'a');
        for (char& c : line)
            c = bytes[pick(random)];
        lines.push_back(line);
    }
    for (const std::string& line : lines) {
        const std::string expected = KeptOfWholeLine(line);
        BatchListLine whole;
        whole.Take(line.data(), line.data() + line.size());
        ASSERT_EQ(whole.Kept(), expected) << line.size() << " bytes, whole";
        for (const std::size_t largest : {16, 256, 65536})
            ASSERT_EQ(KeptOfPieces(line, random, largest), expected)
                << line.size() << " bytes, pieces of up to " << largest;
    }
}

// A list read line by line gives the names the whole lines gave, without
// empty lines and comments, each line read as if it were the first: lines of
// every length and end (line feed, carriage return and line feed, the end of
// the list), across the reader's pieces of 64 KiB, and a line of megabytes
// held as 8 KiB.
TEST(BatchListLine, ListGivesTheNamesOfItsWholeLines)
{
    std::mt19937 random(42);
    const std::string bytes = "./\\b#" + std::string("\r\0", 2);
    std::string list;
    for (int i = 0; i < 400; ++i) {
        // Lines of 'a' only, of dots, of separators and dots, and of every
        // byte, each spread thin or thick.
        std::string line(std::uniform_int_distribution<std::size_t>(0, 3 * kKept)(random), 'a');
        const std::size_t kinds = random() % 5;
        const std::size_t spread = random() % 2 ? 30 : 3000;
        for (std::size_t k = random() % spread; kinds > 0 && k < line.size();
             k += 1 + random() % spread)
            line[k] = bytes[random() % (kinds == 4 ? bytes.size() : kinds)];
        list += line + (random() % 3 == 0 ? "\r\n" : "\n");
    }
    const std::string megabytes = "dir/" + std::string(3 << 20, 'm') + "/stem.jpg";
    list += megabytes + "\n\n#comment\nlast\r";
    auto buffer = LumivexTest::MemoryBufferWith(list);
    Oskavi::Util::LineReader wholeLines(buffer.get());
    std::vector<std::string> expected;
    std::string text;
    while (wholeLines.NextCutAtReturnOrZero(text))
        if (!text.empty() && text[0] != '#')
            expected.push_back(KeptOfWholeLine(text));
    ASSERT_EQ(expected.back(), "last");
    ASSERT_EQ(expected[expected.size() - 2], megabytes.substr(0, kKept) + "/stem.");

    buffer = LumivexTest::MemoryBufferWith(list);
    Oskavi::Util::LineReader lines(buffer.get());
    std::vector<std::string> names;
    Oskavi::Sandbox::Yorn::ReadBatchList(lines, names);
    EXPECT_EQ(names, expected);
}

} // namespace
