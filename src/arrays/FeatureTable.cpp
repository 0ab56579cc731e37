/*
 * Builds a feature table from an identifier column and a vector column, all other columns invalid,
 * and names the two columns. The Dump overloads without a stream print to standard output, and all
 * of them end in the stream form. That form clamps the requested range, prints a header line, then
 * prints one line per row with the identifier or object name and a vector whose middle may be cut.
 */
#include "arrays/FeatureTable.h"

#include "foundation/Log.h"

#include <algorithm>
#include <iostream>
#include <sstream>

namespace Oskavi {
namespace Core {
namespace Feature {

log4cpp::Category& FeatureTable::sLog = Oskavi::GetLogCategory("Oskavi.Core.Feature.FeatureTable");

FeatureTable::FeatureTable(const FeatureDefinition& definition, int capacity, int vectorLength)
    : Core::Table::FeatureVectorTable(Column::ColumnTem<Oskavi::Quid>(capacity),
                                Core::Table::VectorColumn(true, vectorLength, capacity),
                                Core::Table::InvalidColumn(), Core::Table::InvalidColumn(),
                                Core::Table::InvalidColumn(), Core::Table::InvalidColumn(),
                                Core::Table::InvalidColumn(), Core::Table::InvalidColumn(),
                                Core::Table::InvalidColumn()),
      mDefinition(definition)
{
    // mNames is indexed directly here, so it must already hold at least two entries when the base
    // table is built.
    mNames[0] = "object";
    mNames[1] = definition.GetName();
}

FeatureTable::~FeatureTable() {}

void FeatureTable::Dump(int from, int to, int shown) const
{
    Dump(std::cout, nullptr, from, to, shown);
}

void FeatureTable::Dump(Database::RawDataSet* dataSet, int from, int to, int shown) const
{
    if (!dataSet) {
        Dump(from, to, shown);
        return;
    }
    Dump(std::cout, dataSet, from, to, shown);
}

void FeatureTable::Dump(std::ostream& os, Database::RawDataSet* dataSet, int from, int to,
                        int shown) const
{
    // Both -1 and any value beyond mSize mean up to the last used row.
    if (to == -1 || to > mSize)
        to = mSize;
    // The header shows the end as at least from. A range with to below from prints no rows.
    const int end = std::max(to, from);
    // For vectors of varying length, the header reports row 0's length.
    const int featureLen =
        mColumn2.IsConstSize() ? mColumn2.GetVectorLength() : mColumn2.GetVectorLength(0);
    os << "Dumping table from " << from << " to " << end << " (table size=" << mSize
       << ", capacity=" << GetCapacity() << ", featureLen=" << featureLen << ")" << std::endl;
    // The old table file form may leave fewer than two names.
    const std::string name1 = mNames.size() > 0 ? mNames[0] : std::string();
    const std::string name2 = mNames.size() > 1 ? mNames[1] : std::string();
    os << "1=" << name1 << ", " << "2=" << name2 << ", " << std::endl;
    // Rows are further capped at the count every column holds.
    const int rows = std::min(end, GetRowsInAllColumns());
    for (int i = std::max(from, 0); i < rows; ++i) {
        const double* values = mColumn2.GetVectorData(i);
        const int len = mColumn2.GetVectorLength(i);
        // With len 10 and shown 2, values 0 and 1 are printed, then "..., ", then values 8 and 9.
        // When 2 * shown >= len, every value is printed. A shown of 0 prints only "(..., )".
        const int keep = shown == -1 ? len : shown;
        std::ostringstream text;
        text << "(";
        for (int j = 0; j < len; ++j) {
            if (j < keep || j >= len - keep) {
                text << values[j];
                if (j != len - 1)
                    text << ",";
            } else if (j == keep) {
                text << "..., ";
            }
        }
        text << ")";
        if (dataSet)
            os << dataSet->QuidToName(mColumn1[i], true);
        else
            os << mColumn1[i];
        os << ", " << text.str() << std::endl;
    }
    os << std::endl;
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
