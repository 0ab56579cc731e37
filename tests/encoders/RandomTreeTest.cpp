/*
 * Checks reading, writing and walking single random trees. Read takes rows of codeword, dimension
 * and threshold from a RandomTreeTable in pre-order, starting at the index it is given and moving
 * that index past the rows it used. A negative codeword marks an inner node and any other codeword
 * a leaf. GetCodeWord walks from the root by comparing one descriptor value with each threshold,
 * and Write turns a tree back into rows. TableOf and RowsOf convert between tuples and tables so
 * that rows can be compared directly.
 */
#include "encoders/RandomTree.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using Oskavi::Core::Feature::RandomTree;
using Oskavi::Core::Feature::RandomTreeTable;
using Oskavi::Core::Vector::VectorTem;

// Row is (codeword, dimension, threshold), the argument order of RandomTreeTable::Add.
typedef std::tuple<int, int, double> Row;

std::unique_ptr<RandomTreeTable> TableOf(const std::vector<Row>& rows)
{
    auto table = std::make_unique<RandomTreeTable>();
    for (const Row& row : rows)
        table->Add(std::get<0>(row), std::get<1>(row), std::get<2>(row));
    return table;
}

std::vector<Row> RowsOf(const RandomTreeTable& table)
{
    std::vector<Row> rows;
    for (int r = 0; r < table.GetRowCount(); ++r)
        rows.emplace_back(table.CodeWords()[r], table.Dimensions()[r], table.Thresholds()[r]);
    return rows;
}

// A descriptor of 5 values, 0 except `value` in dimension 3.
int CodeWordFor(const RandomTree& tree, double value)
{
    VectorTem<double> x(5);
    for (int j = 0; j < 5; ++j)
        x[j] = 0.0;
    x[3] = value;
    return tree.GetCodeWord(x);
}

TEST(RandomTree, ReadsOneTreeInPreOrderAndDescendsByThreshold)
{
    auto table = TableOf({Row(-1, 3, 0.5), Row(7, -1, -1.0), Row(9, -1, -1.0)});
    int index = 0;
    // index is in-out: it starts at the root row and ends one past the tree's last row, which is 3
    // here.
    std::unique_ptr<RandomTree> tree(Read(table.get(), index));
    ASSERT_TRUE(tree);
    EXPECT_EQ(index, 3);
    EXPECT_FALSE(tree->IsLeaf());
    EXPECT_EQ(tree->GetD(), 3);
    EXPECT_EQ(tree->GetV(), 0.5);

    const struct
    {
        double value;
        int codeword;
    } cases[] = {{0.2, 7}, {0.5, 9}, {0.8, 9}, {-1e300, 7}, {NAN, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(CodeWordFor(*tree, c.value), c.codeword) << c.value;
}

TEST(RandomTree, AnyNegativeCodewordIsAnInnerNodeAndWritesBackAsMinusOne)
{
    // Leaf columns 2 and 3 are ignored on reading and written as -1 and -1.0.
    auto table = TableOf({Row(-5, 3, 0.5), Row(-1, 0, 2.0), Row(1, 4, 4.0), Row(2, -1, -1.0),
                          Row(3, 8, 8.5)});
    int index = 0;
    // In pre-order, the -5 root comes first, then its first child, the inner node on dimension 0
    // with leaves 1 and 2, then leaf 3 as the root's second child: five rows in all.
    std::unique_ptr<RandomTree> tree(Read(table.get(), index));
    ASSERT_TRUE(tree);
    EXPECT_EQ(index, 5);

    RandomTreeTable written;
    // Write appends the tree in the same pre-order and writes every inner codeword as -1.
    Write(tree.get(), &written);
    EXPECT_EQ(RowsOf(written),
              (std::vector<Row>{Row(-1, 3, 0.5), Row(-1, 0, 2.0), Row(1, -1, -1.0),
                                Row(2, -1, -1.0), Row(3, -1, -1.0)}));

    // Reading the written rows back gives the same rows again.
    index = 0;
    std::unique_ptr<RandomTree> again(Read(&written, index));
    ASSERT_TRUE(again);
    RandomTreeTable rewritten;
    Write(again.get(), &rewritten);
    EXPECT_EQ(RowsOf(rewritten), RowsOf(written));
}

TEST(RandomTree, ALeafOnlyTreeMapsEveryDescriptorToItsCodeword)
{
    auto table = TableOf({Row(4, -1, -1.0)});
    int index = 0;
    std::unique_ptr<RandomTree> tree(Read(table.get(), index));
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->IsLeaf());
    for (double value : {-3.0, 0.0, 7.5})
        EXPECT_EQ(CodeWordFor(*tree, value), 4);
    // A leaf reads no value at all, so even an empty descriptor gets it.
    EXPECT_EQ(tree->GetCodeWord(VectorTem<double>(0)), 4);
}

TEST(RandomTree, ATableEndingInsideATreeIsAParseError)
{
    // Three ways to run out of rows: a missing second leaf, a root with no children, and an inner
    // first child after which the root never gets its second child.
    const std::vector<std::vector<Row>> broken = {
        {Row(-1, 3, 0.5), Row(7, -1, -1.0)},
        {Row(-1, 3, 0.5)},
        {Row(-1, 3, 0.5), Row(-1, 1, 0.0), Row(7, -1, -1.0), Row(8, -1, -1.0)},
    };
    for (const auto& rows : broken) {
        LumivexTest::LogCapture log;
        auto table = TableOf(rows);
        int index = 0;
        EXPECT_EQ(Read(table.get(), index), nullptr);
        EXPECT_TRUE(log.Has("ERROR", "Oskavi.Core.Feature.RandomTree.Read",
                            "parse error in Read(RandomTreeTable*,int)"));
        // On failure the index is left where reading stopped, at the end of the table.
        EXPECT_EQ(index, static_cast<int>(rows.size()));
    }
    LumivexTest::LogCapture log;
    auto table = TableOf({Row(4, -1, -1.0)});
    // Starts before the table, one past its single row, and far beyond it are each refused with
    // one error, without moving the index.
    for (int start : {-1, 1, 7}) {
        int index = start;
        EXPECT_EQ(Read(table.get(), index), nullptr);
        EXPECT_EQ(index, start);
    }
    EXPECT_EQ(log.Count("ERROR"), 3u);
}

// A chain of `depth` inner nodes whose first children go down, each with a
// leaf as second child: the deepest leaf (codeword 0) lies `depth` levels down.
std::unique_ptr<RandomTreeTable> Chain(int depth)
{
    auto table = std::make_unique<RandomTreeTable>();
    for (int d = 0; d < depth; ++d)
        table->Add(-1, 0, 0.5);
    for (int leaf = 0; leaf <= depth; ++leaf)
        table->Add(leaf, -1, -1.0);
    return table;
}

TEST(RandomTree, TreesDeeperThanTheBoundAreRefused)
{
    VectorTem<double> x(1);
    x[0] = 0.0;
    {
        // Chain(depth) holds depth inner rows followed by depth+1 leaves. For example, depth 2
        // gives I I 0 1 2: the deeper inner node has leaves 0 and 1, and the root's second child
        // is leaf 2.
        auto table = Chain(RandomTree::sMaxDepth);
        int index = 0;
        std::unique_ptr<RandomTree> tree(Read(table.get(), index));
        ASSERT_TRUE(tree);
        EXPECT_EQ(index, 2 * RandomTree::sMaxDepth + 1);
        // 0.0 is below every 0.5 threshold, so the walk takes first children all the way down to
        // leaf 0.
        EXPECT_EQ(tree->GetCodeWord(x), 0);
        // The root's second child is the last row.
        x[0] = 1.0;
        EXPECT_EQ(tree->GetCodeWord(x), RandomTree::sMaxDepth);
    }
    LumivexTest::LogCapture log;
    // One level deeper than sMaxDepth is refused with one error instead of being built.
    auto table = Chain(RandomTree::sMaxDepth + 1);
    int index = 0;
    EXPECT_EQ(Read(table.get(), index), nullptr);
    EXPECT_EQ(log.Count("ERROR"), 1u);
}

TEST(RandomTree, RefusesToDescendOutsideTheDescriptor)
{
    LumivexTest::LogCapture log;
    // The root splits on dimension 7, but a 7-value descriptor has indices 0 to 6, so the walk
    // returns -1 and logs one error.
    RandomTree tree(7, 0.5, new RandomTree(1), new RandomTree(2));
    EXPECT_EQ(tree.GetCodeWord(VectorTem<double>(7)), -1);
    EXPECT_EQ(log.Count("ERROR"), 1u);
}

} // namespace
