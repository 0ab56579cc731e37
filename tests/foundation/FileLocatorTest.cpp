#include "foundation/FileLocator.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Oskavi::Persistency::FileLocator;
using Oskavi::Persistency::Locator;

TEST(FileLocator, NamesAFileUnderALocator)
{
    const FileLocator direct("out/img.bin");
    EXPECT_EQ(direct.ToString(), "FileLocator(file,,direct,out/img.bin)");
    // As a Locator it gives the locator's own text, which keys file systems.
    const Locator& asLocator = direct;
    EXPECT_EQ(asLocator.ToString(), "Locator(file,,direct)");

    const FileLocator onServer(Locator("ds:host:1", "images"), "a.jpg");
    std::ostringstream out;
    out << onServer;
    EXPECT_EQ(out.str(), "FileLocator(ds,host:1,images,a.jpg)");
    EXPECT_EQ(onServer.GetName(), "a.jpg");
}

} // namespace
