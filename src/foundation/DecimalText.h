#pragma once

// Numbers written in plain decimal notation, recognised over a whole text:
// settings and cell texts that a person types are taken only when all of
// them is the number, so that "1e3" is never read as 1 and "8abc" never as 8.

#include <string>

namespace Oskavi {

// True when the whole text is one decimal number: an optional sign, digits
// with an optional decimal point (at least one digit, before or after it),
// then an optional exponent ("e" or "E", an optional sign and digits). No
// blank, no hexadecimal form, no "nan" or "inf".
bool IsDecimalNumber(const std::string& text);

// True for a decimal number whose value is a whole number: every digit that
// stands after the decimal point once the exponent is applied is 0 ("8",
// "8.0", "1e3", "1250e-1" are whole; "0.5", "1e-3", "1250e-2" are not).
bool IsWholeDecimalNumber(const std::string& text);

// True when the whole text is an optional sign followed by digits only.
bool IsIntegerText(const std::string& text);

// True for "inf" or "infinity" in any case, with an optional sign: the words
// that the number readers read as an infinity.
bool IsInfinityWord(const std::string& text);

// The text without the white space (blanks, tabs, line ends) at either end.
// A number that a person types may come with blanks around it (" 5", "10 ",
// a tab pasted in); a reader that takes such a number as the one written
// passes its text through this once, and then to the readers below.
std::string WithoutSurroundingBlanks(const std::string& text);

// The value of a whole decimal number (see IsWholeDecimalNumber) that is all
// of the text, within [least, most]; false, leaving value as it was, for any
// other text, blanks around the number included. The bounds must be exact in
// a double (|bound| <= 2^53).
bool ReadWholeDecimalText(const std::string& text, long long least, long long most,
                          long long& value);

// The value of a finite decimal number (see IsDecimalNumber) that is all of
// the text; false, leaving value as it was, for any other text, blanks around
// the number included, or a number beyond the range of a double.
bool ReadFiniteDecimalText(const std::string& text, double& value);

} // namespace Oskavi
