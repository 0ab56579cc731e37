/*
 * Sets an option by parsing a made-up command line, registering the option first when it is
 * absent.
 */
#include "support/OptionSupport.h"

#include "foundation/CmdOptions.h"

#include <gtest/gtest.h>

namespace LumivexTest {

void SetOption(const std::string& name, const std::string& value)
{
    Oskavi::CmdOptions* options = Oskavi::CmdOptions::GetInstance();
    // A default that no real value is expected to equal, so getting it back means the option is
    // unknown.
    const std::string unset = "\x01unset";
    if (options->GetString(name, unset) == unset)
        options->AddOption(0, name.c_str(), "value", "", nullptr, false);
    EXPECT_EQ(options->DoParseArgs({"optionSupport", "--" + name, value}, 0), "");
    EXPECT_EQ(options->GetString(name, unset), value);
}

} // namespace LumivexTest
