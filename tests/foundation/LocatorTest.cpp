/*
 * Checks that a Locator splits its address at the first colon into protocol and host, and that
 * ToString and the stream operator give the same text.
 */
#include "foundation/Locator.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Oskavi::Persistency::Locator;

TEST(Locator, SplitsTheAddressAtItsFirstColon)
{
    struct Case
    {
        const char* address;
        const char* dataSet;
        const char* text;
    };
    // An address without a colon leaves both protocol and host empty, while a second colon, as in
    // "host:9000", stays in the host.
    const Case cases[] = {
        {"file:", "direct", "Locator(file,,direct)"},
        {"ds:host:9000", "images", "Locator(ds,host:9000,images)"},
        {"nocolon", "x", "Locator(,,x)"},
        {"", "", "Locator(,,)"},
    };
    for (const Case& c : cases) {
        const Locator locator(c.address, c.dataSet);
        EXPECT_EQ(locator.ToString(), c.text);
        std::ostringstream out;
        out << locator;
        EXPECT_EQ(out.str(), c.text);
    }
    const Locator server("ds:host:9000", "images");
    EXPECT_EQ(server.GetProtocol(), "ds");
    EXPECT_EQ(server.GetHost(), "host:9000");
    EXPECT_EQ(server.GetDataSet(), "images");
}

} // namespace
