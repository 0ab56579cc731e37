/*
 * Checks that a CodebookDispatcher routes codebook locators by protocol. File and data-server
 * locators read parts written into a CodebookFolder. Mapi, http and an empty protocol are refused
 * with errors that name the protocol and the locator. Lists handed out by Get belong to the caller
 * and are freed with DeleteList.
 */
#include "encoders/RepositoryDispatcher.h"

#include "QuantizerTestSupport.h"
#include "encoders/CodebookDispatcher.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using LumivexTest::CodebookFolder;
using LumivexTest::LogCapture;
using Oskavi::Persistency::CodebookDispatcher;
using Oskavi::Persistency::CodebookLocator;

// Frees each matrix and then the list itself; a null list, which Get returns on failure, is
// ignored.
void DeleteList(Oskavi::Core::Matrix::MatList* list)
{
    if (!list)
        return;
    for (auto* matrix : *list)
        delete matrix;
    delete list;
}

TEST(RepositoryDispatcher, FileAndDataServerGoToTheFileRepository)
{
    CodebookFolder folder;
    // The voc codebook part holds one matrix, so Get must return a list of one.
    folder.WritePart("voc", "codebook", {{{1, 2}, {3, 4}}});
    // Without a host the data-server protocol resolves names locally too.
    for (const char* address : {"file:", "dataServer:"}) {
        CodebookLocator locator(address, "direct", "voc", "codebook");
        CodebookDispatcher dispatcher;
        EXPECT_TRUE(dispatcher.Exists(locator)) << address;
        Oskavi::Core::Matrix::MatList* list = dispatcher.Get(locator);
        ASSERT_TRUE(list) << address;
        EXPECT_EQ(list->size(), 1u);
        DeleteList(list);

        // A part that was never written only makes Exists false and logs no error, unlike an
        // unknown protocol.
        locator.SetType("diffstat");
        LogCapture log;
        EXPECT_FALSE(dispatcher.Exists(locator)) << address;
        EXPECT_EQ(log.Count("ERROR"), 0u);
    }
}

TEST(RepositoryDispatcher, RefusesMapiAndUnknownProtocols)
{
    CodebookFolder folder;
    folder.WritePart("voc", "codebook", {{{1, 2}}});
    CodebookDispatcher dispatcher;
    LogCapture log;

    // The two calls treat mapi differently: Exists reports it as an unknown protocol, while Get
    // reaches a repository that logs Not implemented.
    const CodebookLocator mapi("mapi:", "direct", "voc", "codebook");
    EXPECT_FALSE(dispatcher.Exists(mapi));
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Persistency.RepositoryDispatcher",
                        "Exists: unknown protocol: [mapi] in CodebookLocator(mapi,,direct,voc,codebook)"));
    EXPECT_EQ(dispatcher.Get(mapi), nullptr);
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Persistency.RepositoryNotImplemented",
                        "Get: Not implemented for Locator(mapi,,direct)"));

    // With a host, http is refused by both calls; only the error from Get is checked.
    const CodebookLocator http("http:host", "direct", "voc", "codebook");
    EXPECT_FALSE(dispatcher.Exists(http));
    EXPECT_EQ(dispatcher.Get(http), nullptr);
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Persistency.RepositoryDispatcher",
                        "Get: unknown protocol: [http] in CodebookLocator(http,host,direct,voc,codebook)"));
    // A locator without a protocol is no file locator either.
    const CodebookLocator none("", "direct", "voc", "codebook");
    EXPECT_EQ(dispatcher.Get(none), nullptr);
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Persistency.RepositoryDispatcher",
                        "Get: unknown protocol: [] in CodebookLocator(,,direct,voc,codebook)"));
}

} // namespace
