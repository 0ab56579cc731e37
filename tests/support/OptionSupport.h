#pragma once

// Setting values in the process-wide option table from a test.

#include <string>

namespace LumivexTest {

// Gives the option `name` of Oskavi::CmdOptions::GetInstance() the value, as
// "--name value" on a command line would; the option is registered first
// when the table does not hold it.
void SetOption(const std::string& name, const std::string& value);

} // namespace LumivexTest
