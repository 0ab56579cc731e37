/*
 * Reads random forests from node tables and checks them. A feature table is first turned into a
 * RandomTreeTable with one node per row, each a codeword, a dimension and a value. Trees are then
 * read one after another from that table until its rows are used up. CheckRandomForest walks every
 * tree to confirm that leaf codewords fit the codebook and that inner nodes split a valid
 * dimension and have two children; DeleteForest deletes the trees.
 */
#include "encoders/RandomForest.h"

#include "foundation/Log.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

const std::uint64_t kInnerNodeMarker = 0x8000000000000000ULL;

// Truncation toward zero of a value from a file; values no int can hold give
// -1 instead of undefined behaviour.
int TruncateToIntOrMinusOne(double v)
{
    // The negated comparison also sends NaN to -1. Example: 3.9 gives 3, -2.7 gives -2 and 3e9
    // gives -1.
    if (!(v > static_cast<double>(INT_MIN) - 1.0 && v < static_cast<double>(INT_MAX) + 1.0))
        return -1;
    return static_cast<int>(v);
}

} // namespace

std::vector<RandomTree*> ReadRandomForest(RandomTreeTable* table)
{
    std::vector<RandomTree*> forest;
    if (!table)
        return forest;
    // The loop ends only if Read moves index past the rows of each tree it reads.
    int index = 0;
    while (index < table->GetRowCount()) {
        RandomTree* tree = Read(table, index);
        // One failed tree discards every tree read so far, and the caller gets an empty forest,
        // the same as for an empty table.
        if (!tree) {
            DeleteForest(forest);
            return std::vector<RandomTree*>();
        }
        forest.push_back(tree);
    }
    return forest;
}

std::vector<RandomTree*> ReadRandomForest(FeatureTable* table)
{
    // The node table is freed when this function returns, after the trees are read from it.
    std::unique_ptr<RandomTreeTable> nodes(MakeRandomTreeTable(table));
    if (!nodes)
        return std::vector<RandomTree*>();
    return ReadRandomForest(nodes.get());
}

RandomTreeTable* MakeRandomTreeTable(FeatureTable* table)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Feature.MakeRandomTreeTable");
    if (!table) {
        LOG_ERROR(sLog, "MakeRandomTreeTable: no forest table");
        return nullptr;
    }
    // Rows are limited to those present in every column, and a negative count becomes 0.
    const int rows = std::max(0, std::min(table->GetSize(), table->GetRowsInAllColumns()));
    std::unique_ptr<RandomTreeTable> nodes(new RandomTreeTable(rows));
    const Core::Table::VectorColumn& vectors = table->Vectors();
    for (int r = 0; r < rows; ++r) {
        // Each node needs two values, a dimension and a value.
        if (vectors.GetVectorLength(r) < 2) {
            LOG_ERROR(sLog, "MakeRandomTreeTable: row " << r << " holds "
                                                        << vectors.GetVectorLength(r)
                                                        << " values, a node needs 2");
            return nullptr;
        }
        const std::uint64_t word = table->Identifiers()[r].GetSecond();
        // A top byte of 0x80 gives codeword -1; otherwise the low 32 bits are the codeword.
        // Example: 0x8000000000000007 gives -1, and 0x0000000100000005 gives 5.
        const int cw = (word >> 56) == 0x80 ? -1 : static_cast<int>(static_cast<std::uint32_t>(word));
        const double* values = vectors.GetVectorData(r);
        // A failed Add abandons the whole table, and nodes is freed.
        if (!nodes->Add(cw, TruncateToIntOrMinusOne(values[0]), values[1]))
            return nullptr;
    }
    return nodes.release();
}

void DeleteForest(std::vector<RandomTree*> forest)
{
    // A null entry is fine, because deleting null does nothing.
    for (RandomTree* tree : forest)
        delete tree;
    forest.clear();
}

bool CheckRandomForest(const std::vector<RandomTree*>& forest, int dimensions,
                       int codebookLength)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Feature.CheckRandomForest");
    // Depth-first walk with an explicit stack instead of recursion.
    std::vector<const RandomTree*> pending;
    for (std::size_t t = 0; t < forest.size(); ++t) {
        if (!forest[t]) {
            LOG_ERROR(sLog, "random forest: tree " << t << " is missing");
            return false;
        }
        pending.assign(1, forest[t]);
        while (!pending.empty()) {
            const RandomTree* node = pending.back();
            pending.pop_back();
            if (node->IsLeaf()) {
                // Leaves are checked only against the upper bound, so codeword -1 passes.
                if (node->GetCW() >= codebookLength) {
                    LOG_ERROR(sLog, "random forest: tree " << t << " has codeword "
                                                          << node->GetCW()
                                                          << " beyond the codebook length "
                                                          << codebookLength);
                    return false;
                }
                continue;
            }
            if (node->GetD() < 0 || node->GetD() >= dimensions) {
                LOG_ERROR(sLog, "random forest: tree " << t << " splits dimension "
                                                      << node->GetD() << " of descriptors of "
                                                      << dimensions << " values");
                return false;
            }
            if (!node->GetFirst() || !node->GetSecond()) {
                LOG_ERROR(sLog, "random forest: tree " << t << " has an inner node without two children");
                return false;
            }
            // The second child is pushed first so that the first child is visited next.
            pending.push_back(node->GetSecond());
            pending.push_back(node->GetFirst());
        }
    }
    // An empty forest passes the check.
    return true;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
