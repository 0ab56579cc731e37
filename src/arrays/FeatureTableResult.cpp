/*
 * Makes one feature table per sub index on demand and owns the tables until ReleaseTables swaps
 * them out. AddVector fills gaps in the table list with nulls, derives each new table's definition
 * from the result's definition, and appends the row.
 */
#include "arrays/FeatureTableResult.h"

#include "foundation/Log.h"
#include "foundation/StringUtil.h"

namespace Oskavi {
namespace Core {
namespace Feature {

log4cpp::Category& FeatureTableResult::sLog =
    Oskavi::GetLogCategory("Oskavi.Core.Feature.FeatureTableResult");

FeatureTableResult::FeatureTableResult(const FeatureDefinition& definition,
                                       const std::string& info)
    : mDefinition(definition), mInfo(info)
{
}

FeatureTableResult::~FeatureTableResult()
{
    // Only tables still held are deleted. After ReleaseTables the list is empty, so nothing the
    // caller took is freed here.
    for (FeatureTable* table : mTables)
        delete table;
}

std::vector<FeatureTable*> FeatureTableResult::ReleaseTables()
{
    std::vector<FeatureTable*> tables;
    tables.swap(mTables);
    return tables;
}

bool FeatureTableResult::AddVector(Quid id, int sub, const Vector::VectorTem<double>& v)
{
    if (sub < 0) {
        LOG_ERROR(sLog, "AddVector: negative sub index " << sub);
        return false;
    }
    // A first vector for sub 3 pads entries 0 to 2 with null, and those stay null until their own
    // vectors arrive.
    while (static_cast<int>(mTables.size()) <= sub)
        mTables.push_back(nullptr);
    if (!mTables[sub]) {
        // Through the string form, as the tables' definitions have always been
        // made: a name or value holding "_" comes out split.
        FeatureDefinition definition(mDefinition.AsString());
        // If the definition already has a "sub" parameter, its value is replaced in place.
        if (sub != 0)
            definition.AddParameter<std::string>("sub", MakeString(sub));
        // The capacity is fixed at 500 rows. The vector length comes from this first vector, not
        // from later ones.
        FeatureTable* table =
            new FeatureTable(FeatureDefinition(definition.AsString()), 500, v.Size());
        table->SetInfo(mInfo);
        mTables[sub] = table;
    }
    return mTables[sub]->Add(id, v);
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
