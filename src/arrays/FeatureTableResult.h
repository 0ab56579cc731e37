#pragma once

// FeatureTableResult: collects feature vectors into one FeatureTable per sub
// index. A table is made when the first vector of its index arrives; its
// definition is the result's definition plus the parameter "sub" (for sub
// indices other than 0), its info text the result's info. The result owns its
// tables until they are released.

#include "arrays/FeatureDefinition.h"
#include "arrays/FeatureTable.h"
#include "arrays/Quid.h"
#include "arrays/VectorTem.h"

#include <log4cpp/Category.hh>

#include <string>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

class FeatureTableResult
{
public:
    explicit FeatureTableResult(const FeatureDefinition& definition,
                                const std::string& info = "no info");
    ~FeatureTableResult();
    FeatureTableResult(const FeatureTableResult&) = delete;
    FeatureTableResult& operator=(const FeatureTableResult&) = delete;

    // Appends the row (id, v) to the table of index sub, making it (capacity
    // 500, v's length) when needed. False when sub is negative or the table
    // cannot grow.
    bool AddVector(Quid id, int sub, const Vector::VectorTem<double>& v);

    // One entry per sub index up to the highest seen; null where no vector
    // arrived.
    const std::vector<FeatureTable*>& GetTables() const { return mTables; }
    // Hands the tables to the caller, who deletes them; the result is empty
    // afterwards.
    std::vector<FeatureTable*> ReleaseTables();

    const FeatureDefinition& GetDefinition() const { return mDefinition; }
    const std::string& GetInfo() const { return mInfo; }
    void SetInfo(const std::string& info) { mInfo = info; }

private:
    static log4cpp::Category& sLog;

    std::vector<FeatureTable*> mTables;
    FeatureDefinition mDefinition;
    std::string mInfo;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
