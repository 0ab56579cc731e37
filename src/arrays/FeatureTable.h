#pragma once

// FeatureTable: rows of (object identifier, feature vector) with the
// definition of the feature. Column 1 is named "object", column 2 carries the
// definition's bare name. The table file reader reads into it; the codebook
// code builds it.

#include "arrays/FeatureDefinition.h"
#include "arrays/RawDataSet.h"
#include "arrays/TableTem.h"

#include <log4cpp/Category.hh>

#include <ostream>

namespace Oskavi {
namespace Core {
namespace Feature {

class FeatureTable : public Core::Table::FeatureVectorTable
{
public:
    // An empty table with room for capacity rows: identifiers all zero and a
    // constant set of capacity vectors of vectorLength values.
    FeatureTable(const FeatureDefinition& definition, int capacity, int vectorLength);
    ~FeatureTable() override;

    const FeatureDefinition& GetDefinition() const { return mDefinition; }
    FeatureDefinition& GetDefinition() { return mDefinition; }

    Column::ColumnTem<Oskavi::Quid>& Identifiers() { return mColumn1; }
    const Column::ColumnTem<Oskavi::Quid>& Identifiers() const { return mColumn1; }
    Core::Table::VectorColumn& Vectors() { return mColumn2; }
    const Core::Table::VectorColumn& Vectors() const { return mColumn2; }

    using Core::Table::FeatureVectorTable::Dump;

    // Prints rows from .. to - 1 to standard output: the identifier and the
    // vector, of which only the first and last `shown` values are written
    // (shown = -1: all of them).
    virtual void Dump(int from, int to, int shown) const;
    // The same, with the data set's name of each object in place of its
    // identifier; a null data set prints identifiers.
    virtual void Dump(Database::RawDataSet* dataSet, int from, int to, int shown) const;

    // Dump(dataSet, from, to, shown) into any stream.
    void Dump(std::ostream& os, Database::RawDataSet* dataSet, int from, int to, int shown) const;

private:
    static log4cpp::Category& sLog;

    FeatureDefinition mDefinition;
};

} // namespace Feature
} // namespace Core
} // namespace Oskavi
