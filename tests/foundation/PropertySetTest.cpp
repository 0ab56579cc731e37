/*
 * Checks PropertySet, an ordered set of keys and values whose stream form is "key=value " for each
 * pair in insertion order. Text renders that form, and every test compares against it. Parse
 * replaces all pairs from whitespace-separated words. Add replaces a value in place or appends a
 * new key. The getters fall back to defaults, Append merges one set into another, and Read and
 * Write move the text through IOBuffers and repository files. Read adds to a set rather than
 * clearing it, and it accepts an optional "value:" header line.
 */
#include "foundation/PropertySet.h"

#include "foundation/IOBuffer.h"
#include "foundation/PersistencyFile.h"
#include "foundation/RepositoryInFileSystem.h"
#include "support/BufferSupport.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

using LumivexTest::LogCapture;
using Oskavi::Util::IOBuffer;
using Oskavi::Util::PropertySet;

// Gives the exact stream form, including the trailing blank after the last pair.
std::string Text(const PropertySet& properties)
{
    std::ostringstream out;
    out << properties;
    return out.str();
}

TEST(PropertySet, ParseStopsAtTheFirstWordWithoutEquals)
{
    struct Case
    {
        const char* text;
        const char* pairs;
    };
    // Words split at their first '=', so b=x=y keeps the value x=y, and parsing stops at c, the
    // first word without '='. A repeated key keeps its first position and takes its last value,
    // and empty keys and values are kept.
    const Case cases[] = {
        {"a=1 b=x=y c d=4", "a=1 b=x=y "},
        {"", ""},
        {"   \t ", ""},
        {"a=1 b=2 a=3", "a=3 b=2 "},
        {"=v k=", "=v k= "},
        {"  x=1\ny=2  ", "x=1 y=2 "},
    };
    for (const Case& c : cases) {
        // The "old" pair is absent from every expected result, which shows that Parse discards
        // earlier pairs.
        PropertySet properties;
        properties.Add("old", "gone");
        properties.Parse(c.text);
        EXPECT_EQ(Text(properties), c.pairs) << c.text;
    }
}

TEST(PropertySet, GettersAndAdd)
{
    PropertySet properties;
    properties.Add("n", "12abc");
    properties.Add("word", "abc");
    properties.Add("empty", "");
    properties.Add("Word", "x");
    properties.Add("n", "7");
    // Adding n again replaced its value but kept it first; "word" and "Word" are separate keys.
    EXPECT_EQ(Text(properties), "n=7 word=abc empty= Word=x ");
    EXPECT_EQ(properties.GetString("word", "d"), "abc");
    EXPECT_EQ(properties.GetString("WORD", "d"), "d");
    EXPECT_EQ(properties.GetInt("n", -1), 7);
    // A value with no number reads as 0, while an empty or missing value gives the default.
    EXPECT_EQ(properties.GetInt("word", -1), 0);
    EXPECT_EQ(properties.GetInt("empty", -1), -1);
    EXPECT_EQ(properties.GetInt("missing", -1), -1);
}

TEST(PropertySet, GetBoolIsFalseOnlyForEmptyZeroFalseAndNo)
{
    const char* const falseValues[] = {"", "0", "false", "no"};
    // Only exact matches count as false, so case, extra zeros or a leading blank make the value
    // true.
    const char* const trueValues[] = {"yes", "1", "on", "x", "False", "00", " 0"};
    PropertySet properties;
    EXPECT_FALSE(properties.GetBool("missing"));
    for (const char* value : falseValues) {
        properties.Add("flag", value);
        EXPECT_FALSE(properties.GetBool("flag")) << value;
    }
    for (const char* value : trueValues) {
        properties.Add("flag", value);
        EXPECT_TRUE(properties.GetBool("flag")) << value;
    }
}

TEST(PropertySet, AppendOverwritesAndExtends)
{
    PropertySet target;
    target.Parse("a=1 b=2");
    PropertySet source;
    source.Parse("b=3 c=4");
    Oskavi::Util::Append(&target, &source);
    // Source values overwrite shared keys in place, and new keys are appended in source order.
    EXPECT_EQ(Text(target), "a=1 b=3 c=4 ");
}

TEST(PropertySet, ReadsPropertyText)
{
    struct Case
    {
        const char* text;
        const char* pairs;
        const char* error;
    };
    // A first line of the form "value: N" becomes the key value, printed to six significant digits
    // (0.123456789 becomes 0.123457). Any other header name is an error and nothing after it is
    // read. Pairs already in the set stay, and a read key replaces a value in place, as keep=2
    // shows. A word without '=' ends the pairs, so "first word" keeps only "first".
    const Case cases[] = {
        {"value: 0.5\na=1\n", "keep=1 value=0.5 a=1 ", ""},
        {"value: 0.123456789\r\nb=2", "keep=1 value=0.123457 b=2 ", ""},
        {"score: 3\na=1\n", "keep=1 ",
         "Oskavi.Util.PropertySet.Read: Parse error in bestfile: score unexpected"},
        {"a=1 keep=2\nvalue: 3\n", "keep=2 a=1 ", ""},
        {"a=first word\n", "keep=1 a=first ", ""},
        {"", "keep=1 ", ""},
    };
    for (const Case& c : cases) {
        LogCapture log;
        PropertySet properties;
        // The pre-set pair shows that Read adds to a set rather than clearing it, even when the
        // header is rejected.
        properties.Add("keep", "1");
        std::unique_ptr<IOBuffer> buffer = LumivexTest::MemoryBufferWith(c.text);
        Oskavi::Util::Read(&properties, buffer.get());
        EXPECT_EQ(Text(properties), c.pairs) << c.text;
        const std::vector<std::string> errors = log.Of("ERROR");
        EXPECT_EQ(errors, *c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{})
            << c.text;
    }
}

TEST(PropertySet, WriteThenReadBack)
{
    PropertySet properties;
    properties.Parse("a=1 b=two");
    properties.Add("c", "has blank");
    IOBuffer buffer(64);
    EXPECT_TRUE(Oskavi::Util::Write(&properties, &buffer));
    // "a=1 " is 4 bytes, "b=two " is 6 and "c=has blank " is 12, so Write advances the position to
    // 22.
    EXPECT_EQ(buffer.GetPosition(), 22);
    // Trimming the 64-byte buffer to the written length keeps ReadLine and Read from seeing the
    // unused tail.
    buffer.SetSize(buffer.GetPosition());
    buffer.Rewind();
    EXPECT_EQ(buffer.ReadLine(), "a=1 b=two c=has blank ");
    buffer.Rewind();
    PropertySet back;
    Oskavi::Util::Read(&back, &buffer);
    // A blank inside a value does not survive the text form.
    EXPECT_EQ(Text(back), "a=1 b=two c=has ");
}

TEST(PropertySet, InvalidBuffersAreErrors)
{
    LogCapture log;
    PropertySet properties;
    properties.Add("keep", "1");
    Oskavi::Util::Read(&properties, nullptr);
    EXPECT_FALSE(Oskavi::Util::Write(&properties, nullptr));
    // A negative size gives a buffer that Read and Write both treat as invalid.
    IOBuffer invalid(-1);
    Oskavi::Util::Read(&properties, &invalid);
    // No failed read changes the existing pairs.
    EXPECT_EQ(Text(properties), "keep=1 ");
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Util.PropertySet.Read", "Invalid io buffer"));
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Util.PropertySet.Write", "invalid io buffer"));
}

TEST(PropertySet, ReadAndWriteThroughFiles)
{
    LumivexTest::TempDir dir;
    // The working directory moves into the temporary folder, so the relative "p/set.txt" is
    // created there.
    LumivexTest::ScopedWorkingDir inDir(dir.Path());
    PropertySet properties;
    properties.Parse("detector=harrislaplace descriptor=sift");
    EXPECT_TRUE(Oskavi::Util::Write(
        &properties, Oskavi::Persistency::RepositoryGetFile("p/set.txt", true, false)));
    EXPECT_EQ(LumivexTest::ReadWholeFile("p/set.txt"), "detector=harrislaplace descriptor=sift ");

    PropertySet back;
    EXPECT_TRUE(Oskavi::Util::Read(
        &back, Oskavi::Persistency::RepositoryGetFile("p/set.txt", false, false)));
    EXPECT_EQ(Text(back), "detector=harrislaplace descriptor=sift ");

    LogCapture log;
    EXPECT_FALSE(Oskavi::Util::Read(
        &back, Oskavi::Persistency::RepositoryGetFile("p/none.txt", false, true)));
    // A default File gives no buffer, so Write fails with an error, which the capture absorbs.
    EXPECT_FALSE(Oskavi::Util::Write(&back, Oskavi::Persistency::File()));
}

} // namespace
