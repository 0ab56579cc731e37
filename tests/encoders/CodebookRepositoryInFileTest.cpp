/*
 * Checks how the file-backed codebook repository maps a locator's name and type to a current file
 * name and, for two types, an old one. Get reads every array of the file it finds into a newly
 * allocated list of matrices. The current file is used whenever it exists, and the old name is
 * tried only when it does not. Exists only reports and logs nothing, while a failed Get returns
 * null and logs errors from several layers.
 */
#include "encoders/CodebookRepositoryInFile.h"

#include "QuantizerTestSupport.h"
#include "support/CodebookFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using LumivexTest::CodebookFolder;
using LumivexTest::LogCapture;
using LumivexTest::Rows;
using Oskavi::Core::Matrix::MatList;
using Oskavi::Persistency::CodebookRepositoryInFile;

// Deletes a list with its matrices.
struct ListDeleter
{
    // Get passes ownership of the list and of every matrix in it to the caller, so each matrix is
    // deleted before the list.
    void operator()(MatList* list) const
    {
        for (auto* matrix : *list)
            delete matrix;
        delete list;
    }
};
typedef std::unique_ptr<MatList, ListDeleter> ListPtr;

Rows RowsOf(const LumivexTest::Matrix& matrix)
{
    Rows rows;
    for (int r = 0; r < matrix.Height(); ++r)
        rows.emplace_back(matrix.RowPtr(r), matrix.RowPtr(r) + matrix.Width());
    return rows;
}

TEST(CodebookRepositoryInFile, NamesTheCurrentAndTheOldFileOfEveryType)
{
    struct Case
    {
        const char* type;
        const char* current;
        const char* old;
    };
    // Every current name is <name>.<type>.raw. Only codebook and pca have an old name; the other
    // types give the literal no_old_name.
    const Case cases[] = {
        {"codebook", "voc.codebook.raw", "voc.tab"},
        {"pca", "voc.pca.raw", "voc.tab.pca.raw"},
        {"gmm-mean", "voc.gmm-mean.raw", "no_old_name"},
        {"gmm-var", "voc.gmm-var.raw", "no_old_name"},
        {"gmm-weights", "voc.gmm-weights.raw", "no_old_name"},
        {"diffstat", "voc.diffstat.raw", "no_old_name"},
    };
    CodebookRepositoryInFile repository;
    for (const Case& c : cases) {
        const auto locator = CodebookFolder::Locator("voc", c.type);
        EXPECT_EQ(repository.GetFilename(locator), c.current) << c.type;
        EXPECT_EQ(repository.GetFilenameOld(locator), c.old) << c.type;
    }
}

TEST(CodebookRepositoryInFile, ReadsEveryArrayOfTheCurrentFileInFileOrder)
{
    CodebookFolder folder;
    // The three 2 x 2 arrays go into one record whose header declares nr: 3, and Get must return
    // three matrices in the order written.
    const std::vector<Rows> arrays = {{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}, {{9, 10}, {11, 12}}};
    folder.WritePart("voc", "diffstat", arrays);
    CodebookRepositoryInFile repository;
    const auto locator = CodebookFolder::Locator("voc", "diffstat");
    EXPECT_TRUE(repository.Exists(locator));
    ListPtr list(repository.Get(locator));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(RowsOf(*(*list)[k]), arrays[k]);
}

TEST(CodebookRepositoryInFile, ReadsOneMatrixFromAnOldFileOfAnyCodebookForm)
{
    const Rows words = {{1, 2}, {3, 4}};
    const auto matrix = LumivexTest::MatrixOf(words);
    // Each form is written under both old names with no current file present. Get must therefore
    // fall back to the old file and decode every form to the same 2 x 2 matrix.
    for (LumivexTest::CodebookKind kind :
         {LumivexTest::CodebookKind::Table, LumivexTest::CodebookKind::Bindesc1,
          LumivexTest::CodebookKind::Raw}) {
        CodebookFolder folder;
        folder.WriteFile("voc.tab", LumivexTest::CodebookFileBytes(*matrix, kind));
        folder.WriteFile("voc.tab.pca.raw", LumivexTest::CodebookFileBytes(*matrix, kind));
        CodebookRepositoryInFile repository;
        for (const char* type : {"codebook", "pca"}) {
            const auto locator = CodebookFolder::Locator("voc", type);
            EXPECT_TRUE(repository.Exists(locator));
            ListPtr list(repository.Get(locator));
            ASSERT_TRUE(list) << LumivexTest::CodebookKindName(kind) << " " << type;
            ASSERT_EQ(list->size(), 1u);
            ASSERT_TRUE((*list)[0]);
            EXPECT_EQ(RowsOf(*(*list)[0]), words) << LumivexTest::CodebookKindName(kind) << " "
                                                  << type;
        }
    }
    // An old raw file of several arrays still gives one entry.
    CodebookFolder folder;
    // A current file gives one entry per array, but two 1 x 2 arrays in an old file still give a
    // one-entry list.
    folder.WriteFile("voc.tab", LumivexTest::RawListBytes({{{1, 2}}, {{3, 4}}}));
    ListPtr list(CodebookRepositoryInFile().Get(CodebookFolder::Locator("voc", "codebook")));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 1u);
}

TEST(CodebookRepositoryInFile, TheCurrentFileWinsEvenWhenEmpty)
{
    CodebookFolder folder;
    // Both voc.tab and voc.codebook.raw exist, and the current file's {7, 8} is served, not the
    // old {1, 2}.
    folder.WriteFile("voc.tab", LumivexTest::RawListBytes({{{1, 2}}}));
    folder.WritePart("voc", "codebook", {{{7, 8}}});
    CodebookRepositoryInFile repository;
    const auto locator = CodebookFolder::Locator("voc", "codebook");
    ListPtr list(repository.Get(locator));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(RowsOf(*(*list)[0]), (Rows{{7, 8}}));

    // A zero-byte current file still wins: Get returns an empty list instead of reading voc.tab.
    folder.WriteFile("voc.codebook.raw", "");
    list.reset(repository.Get(locator));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
}

// The current file is one raw record: a text record followed by more than
// white space gives no matrices.
TEST(CodebookRepositoryInFile, ATextFileWithTextAfterItsValuesGivesNoMatrices)
{
    CodebookFolder folder;
    // The header declares width 2, height 1 and nr 2, so the four values on the next two lines
    // make two 1 x 2 arrays.
    const std::string record =
        "version: 1, binary: 0, type: real64, elemSize: 1, width: 2, height: 1, nr: 2\n1 2\n3 4\n";
    CodebookRepositoryInFile repository;
    const auto locator = CodebookFolder::Locator("voc", "diffstat");
    folder.WriteFile("voc.diffstat.raw", record + "5 6\n");
    LogCapture log;
    ListPtr list(repository.Get(locator));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->empty());
    const std::vector<std::string> errors = log.Of("ERROR");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    const std::string head = "Oskavi.Core.Array.ReadRawList: Text after the last value at line 4 of ";
    const std::string tail = "voc.diffstat.raw: \"5\" (the header declares 4 values)";
    // Only the head and tail are compared, because the path between them depends on the temporary
    // folder.
    EXPECT_EQ(errors[0].compare(0, head.size(), head), 0) << errors[0];
    EXPECT_TRUE(errors[0].size() >= tail.size() &&
                errors[0].compare(errors[0].size() - tail.size(), tail.size(), tail) == 0)
        << errors[0];

    // A trailing blank line is only white space, so the same record now reads as two arrays.
    folder.WriteFile("voc.diffstat.raw", record + "\n");
    list.reset(repository.Get(locator));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(RowsOf(*(*list)[1]), (Rows{{3, 4}}));
}

TEST(CodebookRepositoryInFile, AMissingPartIsReportedByItsOldName)
{
    CodebookFolder folder;
    CodebookRepositoryInFile repository;
    const auto locator = CodebookFolder::Locator("voc", "codebook");
    LogCapture log;
    // With neither file present, Exists returns false and logs nothing at ERROR or WARN level.
    EXPECT_FALSE(repository.Exists(locator));
    EXPECT_EQ(log.Count("ERROR"), 0u);
    EXPECT_EQ(log.Count("WARN"), 0u);
    // Get returns null, and its file-system error names the old file voc.tab. The file and
    // repository layers then each log their own error as the missing buffer passes up.
    EXPECT_EQ(repository.Get(locator), nullptr);
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Persistency.FileSystem",
                        "Unable to find Codebooks/voc.tab in path "));
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Persistency.File", "Can't get read buffer for invalid file"));
    EXPECT_TRUE(
        log.Has("ERROR", "Oskavi.Persistency.CodebookRepositoryInFile", "Get: IOBuffer is 0"));
}

TEST(CodebookRepositoryInFile, NeverServesAFileNamedNoOldName)
{
    CodebookFolder folder;
    // A file really called no_old_name is present. For gmm-mean, whose old name is that
    // placeholder, neither Exists nor Get uses it.
    folder.WriteFile("no_old_name", LumivexTest::RawListBytes({{{1, 2}}}));
    CodebookRepositoryInFile repository;
    const auto locator = CodebookFolder::Locator("voc", "gmm-mean");
    LogCapture log;
    EXPECT_FALSE(repository.Exists(locator));
    EXPECT_EQ(repository.Get(locator), nullptr);
    // The file system names the file that is missing: the current one.
    EXPECT_TRUE(log.Has("ERROR", "Oskavi.Persistency.FileSystem",
                        "Unable to find Codebooks/voc.gmm-mean.raw in path "));
    EXPECT_TRUE(
        log.Has("ERROR", "Oskavi.Persistency.CodebookRepositoryInFile", "Get: IOBuffer is 0"));
}

} // namespace
