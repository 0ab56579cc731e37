/*
 * Checks how a codebook locator prints its protocol, host, data set, name and type. The protocol
 * loses its trailing colon, and an empty host leaves an empty field.
 */
#include "encoders/CodebookLocator.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Oskavi::Persistency::CodebookLocator;
using Oskavi::Persistency::Locator;

TEST(CodebookLocator, PrintsAllFiveFieldsAndKeepsTheLocatorText)
{
    CodebookLocator locator(Locator("file:", "direct"), "voc", "codebook");
    EXPECT_EQ(locator.ToString(), "CodebookLocator(file,,direct,voc,codebook)");
    std::ostringstream text;
    text << locator;
    EXPECT_EQ(text.str(), "CodebookLocator(file,,direct,voc,codebook)");
    // Through a Locator it is the plain three-field text.
    const Locator& plain = locator;
    std::ostringstream plainText;
    plainText << plain;
    EXPECT_EQ(plainText.str(), "Locator(file,,direct)");

    // Text before the first colon is the protocol, and the rest, host:4000, is the host.
    CodebookLocator remote("dataServer:host:4000", "images", "voc", "gmm-mean");
    EXPECT_EQ(remote.ToString(), "CodebookLocator(dataServer,host:4000,images,voc,gmm-mean)");
}

TEST(CodebookLocator, TheTypeIsSetAfterConstruction)
{
    CodebookLocator locator("file:", "direct", "voc", "codebook");
    // SetType replaces the type given to the constructor and leaves the name as it was.
    locator.SetType("diffstat");
    EXPECT_EQ(locator.GetType(), "diffstat");
    EXPECT_EQ(locator.GetName(), "voc");
    EXPECT_EQ(locator.ToString(), "CodebookLocator(file,,direct,voc,diffstat)");
}

} // namespace
