#pragma once

// RandomTree: one node of a binary decision tree of a random-forest codebook;
// a tree is its root node. An inner node sends a descriptor to its first child
// when the split threshold is greater than the descriptor's value in the split
// dimension, and to its second child otherwise; a leaf names a codeword. A
// node owns its children.
//
// Read builds a tree from the pre-order rows of a node table (RandomTreeTable),
// Write appends them. A table is data from a file, so trees read from one are
// at most sMaxDepth levels deep; reading, descending, writing and deleting
// walk trees without recursion, so no tree can exhaust the stack.

#include "encoders/RandomTreeTable.h"
#include "arrays/VectorTem.h"

#include <log4cpp/Category.hh>

namespace Oskavi {
namespace Core {
namespace Feature {

class RandomTree
{
public:
    // Levels below the root that Read accepts.
    static constexpr int sMaxDepth = 4096;

    // A leaf of codeword cw (0 or more).
    explicit RandomTree(int cw);
    // An inner node splitting dimension d at threshold v; it owns both children.
    RandomTree(int d, double v, RandomTree* first, RandomTree* second);
    // Deletes both subtrees.
    ~RandomTree();
    RandomTree(const RandomTree&) = delete;
    RandomTree& operator=(const RandomTree&) = delete;

    bool IsLeaf() const { return mCW >= 0; }
    int GetCW() const { return mCW; }
    int GetD() const { return mD; }
    double GetV() const { return mV; }
    const RandomTree* GetFirst() const { return mFirst; }
    const RandomTree* GetSecond() const { return mSecond; }

    // The codeword of the leaf that x reaches from this node. A split
    // dimension outside x, or an inner node without both children, cannot be
    // descended: ERROR and -1 (CheckRandomForest rules both out beforehand).
    int GetCodeWord(const Vector::VectorTem<double>& x) const;

private:
    static log4cpp::Category& sLog;

    int mCW; // codeword at a leaf, -1 at an inner node
    int mD;  // split dimension at an inner node, -1 at a leaf
    double mV; // split threshold at an inner node, -1.0 at a leaf
    RandomTree* mFirst;
    RandomTree* mSecond;
};

// The tree whose root is row `index` of the table; `index` is left on the row
// after the tree. A table that ends inside the tree logs ERROR "parse error in
// Read(RandomTreeTable*,int)", and a tree deeper than sMaxDepth an ERROR too;
// then the result is null, no row outside the table has been read, and
// `index` stands where the reading stopped.
RandomTree* Read(RandomTreeTable* table, int& index);

// Appends the rows of the tree in pre-order; a node's row is (codeword,
// dimension, threshold), so a leaf writes -1 and -1.0 in columns 2 and 3 and
// an inner node -1 in column 1. Rows that the table cannot take are not added
// (the column has logged why).
void Write(RandomTree* tree, RandomTreeTable* table);

} // namespace Feature
} // namespace Core
} // namespace Oskavi
