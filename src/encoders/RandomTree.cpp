#include "encoders/RandomTree.h"

#include "foundation/Log.h"

#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

log4cpp::Category& RandomTree::sLog = Oskavi::GetLogCategory("Oskavi.Core.Feature.RandomTree");

RandomTree::RandomTree(int cw) : mCW(cw), mD(-1), mV(-1.0), mFirst(nullptr), mSecond(nullptr) {}

RandomTree::RandomTree(int d, double v, RandomTree* first, RandomTree* second)
    : mCW(-1), mD(d), mV(v), mFirst(first), mSecond(second)
{
}

RandomTree::~RandomTree()
{
    // Subtrees are taken apart with a list of pending nodes instead of
    // recursion, so that no tree, however deep, can exhaust the stack.
    std::vector<RandomTree*> pending;
    if (mFirst)
        pending.push_back(mFirst);
    if (mSecond)
        pending.push_back(mSecond);
    mFirst = nullptr;
    mSecond = nullptr;
    while (!pending.empty()) {
        RandomTree* node = pending.back();
        pending.pop_back();
        if (node->mFirst)
            pending.push_back(node->mFirst);
        if (node->mSecond)
            pending.push_back(node->mSecond);
        node->mFirst = nullptr;
        node->mSecond = nullptr;
        delete node;
    }
}

int RandomTree::GetCodeWord(const Vector::VectorTem<double>& x) const
{
    const RandomTree* node = this;
    for (;;) {
        LOG_DEBUG(sLog, "GetCodeWord mCW=" << node->mCW << " mD=" << node->mD
                                           << " mV=" << node->mV);
        if (node->mCW >= 0)
            return node->mCW;
        LOG_DEBUG(sLog, "left=" << static_cast<const void*>(node->mFirst)
                                << " right=" << static_cast<const void*>(node->mSecond));
        if (node->mD < 0 || node->mD >= x.Size() || !node->mFirst || !node->mSecond) {
            LOG_ERROR(sLog, "GetCodeWord: cannot descend node with split dimension "
                                << node->mD << " for a descriptor of " << x.Size()
                                << " values");
            return -1;
        }
        // A value equal to the threshold, and NaN, go to the second child.
        node = node->mV > x[node->mD] ? node->mFirst : node->mSecond;
    }
}

namespace {

// An inner node read whose children are still being read.
struct OpenNode
{
    int mD;
    double mV;
    RandomTree* mFirst; // null until the first subtree is complete
};

void DeleteOpenNodes(std::vector<OpenNode>& open)
{
    for (OpenNode& node : open)
        delete node.mFirst;
    open.clear();
}

} // namespace

RandomTree* Read(RandomTreeTable* table, int& index)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Feature.RandomTree.Read");
    if (!table) {
        LOG_ERROR(sLog, "parse error in Read(RandomTreeTable*,int): no table");
        return nullptr;
    }
    // Pre-order with a list of open inner nodes instead of recursion: the
    // depth of a tree from a file must not decide how deep the stack grows.
    // The list's length is the depth of the row read next.
    std::vector<OpenNode> open;
    for (;;) {
        if (index < 0 || index >= table->GetRowCount()) {
            LOG_ERROR(sLog, "parse error in Read(RandomTreeTable*,int)");
            DeleteOpenNodes(open);
            return nullptr;
        }
        if (open.size() > static_cast<std::size_t>(RandomTree::sMaxDepth)) {
            LOG_ERROR(sLog, "parse error in Read(RandomTreeTable*,int): tree deeper than "
                                << RandomTree::sMaxDepth << " levels at row " << index);
            DeleteOpenNodes(open);
            return nullptr;
        }
        const int cw = table->CodeWords()[index];
        const int d = table->Dimensions()[index];
        const double v = table->Thresholds()[index];
        ++index;
        if (cw < 0) {
            open.push_back(OpenNode{d, v, nullptr});
            continue;
        }
        // A complete subtree climbs up as far as it completes inner nodes.
        RandomTree* done = new RandomTree(cw);
        for (;;) {
            if (open.empty())
                return done;
            OpenNode& parent = open.back();
            if (!parent.mFirst) {
                parent.mFirst = done;
                break;
            }
            done = new RandomTree(parent.mD, parent.mV, parent.mFirst, done);
            open.pop_back();
        }
    }
}

void Write(RandomTree* tree, RandomTreeTable* table)
{
    if (!tree || !table)
        return;
    // Pre-order with a list of pending nodes: the second child waits below
    // the first, so the first subtree is written whole before it.
    std::vector<const RandomTree*> pending(1, tree);
    while (!pending.empty()) {
        const RandomTree* node = pending.back();
        pending.pop_back();
        table->Add(node->GetCW(), node->GetD(), node->GetV());
        if (!node->IsLeaf()) {
            if (node->GetSecond())
                pending.push_back(node->GetSecond());
            if (node->GetFirst())
                pending.push_back(node->GetFirst());
        }
    }
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
