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

// The text without the white space (blanks, tabs, line ends) at either end.
// A number that a person types may come with blanks around it (" 5", "10 ",
// a tab pasted in); the readers below take such a number as the one written.
std::string WithoutSurroundingBlanks(const std::string& text);

// The value of a whole decimal number (see IsWholeDecimalNumber), white space
// around it allowed, within [least, most]; false, leaving value as it was,
// for any other text. The bounds must be exact in a double (|bound| <= 2^53).
bool ReadWholeDecimalNumber(const std::string& text, long long least, long long most,
                            long long& value);

// The value of a finite decimal number (see IsDecimalNumber), white space
// around it allowed; false, leaving value as it was, for any other text or a
// number beyond the range of a double.
bool ReadFiniteDecimalNumber(const std::string& text, double& value);

} // namespace Oskavi
