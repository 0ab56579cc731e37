/*
 * Tests the helpers that judge and read decimal text: three predicates that classify a text as a
 * decimal number, a whole number or an integer, two readers that take a whole value within bounds
 * or a finite value, a blank trimmer, and a test for infinity words. Each test walks a table of
 * texts with their expected results and checks every function on each row, printing the text in
 * quotes when a check fails.
 */
#include "foundation/DecimalText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The rows show that "whole" goes by value and "integer" by form: "8.0" and "1e3" are whole but
// not integers, "1250e-2" (12.5) is not whole while "1200e-2" (12) is, and "1e400" stays whole
// even though it overflows a double.
TEST(DecimalText, NumbersWholeNumbersAndIntegers)
{
    struct Case
    {
        const char* text;
        bool decimal;
        bool whole;
        bool integer;
    };
    const Case cases[] = {
        {"8", true, true, true},
        {"+8", true, true, true},
        {"-8", true, true, true},
        {"08", true, true, true},
        {"8.0", true, true, false},
        {"8.", true, true, false},
        {"1e3", true, true, false},
        {"1E+3", true, true, false},
        {"1250e-2", true, false, false},
        {"1200e-2", true, true, false},
        {".5e1", true, true, false},
        {"0.5", true, false, false},
        {".5", true, false, false},
        {"1e-3", true, false, false},
        {"0e-5", true, true, false},
        {"1e400", true, true, false},
        {"1e-400", true, false, false},
        {"1e99999999999999999999", true, true, false},
        {"", false, false, false},
        {"+", false, false, false},
        {".", false, false, false},
        {"e3", false, false, false},
        {"1e", false, false, false},
        {"1e+", false, false, false},
        {"1.2.3", false, false, false},
        {" 8", false, false, false},
        {"8 ", false, false, false},
        {"8abc", false, false, false},
        {"0x10", false, false, false},
        {"inf", false, false, false},
        {"nan", false, false, false},
        {"--8", false, false, false},
        {"1,5", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Oskavi::IsDecimalNumber(c.text), c.decimal) << '"' << c.text << '"';
        EXPECT_EQ(Oskavi::IsWholeDecimalNumber(c.text), c.whole) << '"' << c.text << '"';
        EXPECT_EQ(Oskavi::IsIntegerText(c.text), c.integer) << '"' << c.text << '"';
    }
}

// The readers take a number that is all of its text; a number written with
// blanks around it is taken once they are gone.
TEST(DecimalText, ReadersTakeTheNumberWrittenWithBlanksAroundIt)
{
    struct Case
    {
        const char* text;
        bool whole;        // read as a whole number from -10 to 2147483647
        long long wholeValue;
        bool finite;       // read as a finite decimal number
        double finiteValue;
    };
    const Case cases[] = {
        {"5", true, 5, true, 5.0},
        {" 5", true, 5, true, 5.0},
        {"10 ", true, 10, true, 10.0},
        {"\t7\t", true, 7, true, 7.0},
        {" \n8.0\r ", true, 8, true, 8.0},
        {"1e3", true, 1000, true, 1000.0},
        {"-10", true, -10, true, -10.0},
        {"-11", false, 0, true, -11.0},
        {"2147483647", true, 2147483647, true, 2147483647.0},
        {"2147483648", false, 0, true, 2147483648.0},
        {" 0.5 ", false, 0, true, 0.5},
        {"1e-9", false, 0, true, 1e-9},
        {"1e400", false, 0, false, 0.0},
        {"", false, 0, false, 0.0},
        {"  ", false, 0, false, 0.0},
        {"5 5", false, 0, false, 0.0},
        {"8abc", false, 0, false, 0.0},
        {"inf", false, 0, false, 0.0},
        {"nan", false, 0, false, 0.0},
        {"0x10", false, 0, false, 0.0},
    };
    for (const Case& c : cases) {
        // Each row is read twice, once trimmed and once as written, so a row with blanks, such as
        // " 5", must be taken only in its trimmed form.
        const std::string trimmed = Oskavi::WithoutSurroundingBlanks(c.text);
        // A text with blanks around its number is not read as it stands.
        const bool bare = trimmed == c.text;
        // -99 lies below the lower bound of -10, so it can never be a value that was read; finding
        // it after a refused read shows that the reader left its output untouched.
        long long whole = -99;
        // The bounds are inclusive: "-10" and "2147483647" are taken, while "-11" and
        // "2147483648", one step outside, are refused as whole but still read as finite.
        EXPECT_EQ(Oskavi::ReadWholeDecimalText(trimmed, -10, 2147483647, whole), c.whole)
            << '"' << c.text << '"';
        EXPECT_EQ(whole, c.whole ? c.wholeValue : -99) << '"' << c.text << '"';
        whole = -99;
        EXPECT_EQ(Oskavi::ReadWholeDecimalText(c.text, -10, 2147483647, whole), c.whole && bare)
            << '"' << c.text << '"';
        EXPECT_EQ(whole, c.whole && bare ? c.wholeValue : -99) << '"' << c.text << '"';
        // No row expects -99.0, so it works as the same marker for ReadFiniteDecimalText, which
        // refuses "1e400" because that value is not finite.
        double finite = -99.0;
        EXPECT_EQ(Oskavi::ReadFiniteDecimalText(trimmed, finite), c.finite) << '"' << c.text << '"';
        EXPECT_EQ(finite, c.finite ? c.finiteValue : -99.0) << '"' << c.text << '"';
        finite = -99.0;
        EXPECT_EQ(Oskavi::ReadFiniteDecimalText(c.text, finite), c.finite && bare)
            << '"' << c.text << '"';
        EXPECT_EQ(finite, c.finite && bare ? c.finiteValue : -99.0) << '"' << c.text << '"';
    }
    EXPECT_EQ(Oskavi::WithoutSurroundingBlanks(" \t a b \n"), "a b");
    EXPECT_EQ(Oskavi::WithoutSurroundingBlanks(" \t "), "");
}

TEST(DecimalText, InfinityWords)
{
    // Case does not matter, and a single leading sign is allowed.
    for (const char* word : {"inf", "INF", "-inf", "+Inf", "infinity", "-Infinity", "+INFINITY"})
        EXPECT_TRUE(Oskavi::IsInfinityWord(word)) << word;
    // Blanks, a doubled sign, a cut-short or lengthened word, and an overflowing number such as
    // "1e999" are all refused.
    for (const char* word : {"", "+", "-", "in", "infin", "infinite", "infinityy", "--inf",
                             "+-inf", " inf", "inf ", "nan", "1e999", "i nf"})
        EXPECT_FALSE(Oskavi::IsInfinityWord(word)) << word;
}

} // namespace
