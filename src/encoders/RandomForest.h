#pragma once

// Random forests: the trees of a random-forest codebook, one root per tree, in
// a std::vector that its holder deletes with DeleteForest.
//
// A forest travels in two table forms: the node table (RandomTreeTable), and
// a FeatureTable whose definition is the marker text below, one row per node
// in the node table's order, with two values per row:
//   identifier word 0: 0;
//   identifier word 1: 0x8000000000000000 (top byte 0x80) at an inner node,
//                      the codeword sign-extended to 64 bits at a leaf;
//   value 0: the split dimension as a double (-1.0 at a leaf);
//   value 1: the split threshold (-1.0 at a leaf).
// The codebook length of such a table is the codeword of its last row plus 1
// (GetCodebookLength), the last row of a forest being a leaf.

#include "arrays/FeatureTable.h"
#include "encoders/RandomTree.h"
#include "encoders/RandomTreeTable.h"

#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

// The feature definition text of a feature table that holds a random forest.
inline constexpr char sRandomForestMarker[] = "ceci_nest_pas_un_feature_table_its_a_random-forest";

// Every tree of the node table, one after the other. When a tree cannot be
// read (Read has logged why) the trees read so far are deleted and the forest
// is empty.
std::vector<RandomTree*> ReadRandomForest(RandomTreeTable* table);

// Every tree of a forest in feature-table form: converted with
// MakeRandomTreeTable and read; empty when either step fails.
std::vector<RandomTree*> ReadRandomForest(FeatureTable* table);

// A new node table, owned by the caller, from the feature-table form. Null
// after an ERROR when there is no table or a row has fewer than two values.
// A split dimension that is no int (NaN, out of range) becomes -1, which
// CheckRandomForest refuses at an inner node.
RandomTreeTable* MakeRandomTreeTable(FeatureTable* table);

// Deletes every tree of its copy of the vector and empties that copy; the
// caller releases its own vector.
void DeleteForest(std::vector<RandomTree*> forest);

// True when every tree can be descended with descriptors of `dimensions`
// values and every leaf names a codeword below `codebookLength`; otherwise
// the first fault is logged at ERROR and the result is false.
bool CheckRandomForest(const std::vector<RandomTree*>& forest, int dimensions,
                       int codebookLength);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
