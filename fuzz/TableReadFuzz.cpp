// The table file reader over one file, as the codebook reader reads a file
// that is neither a point file nor a raw array file: Table::ReadFile into a
// feature table of one-value vectors.

#include "FuzzSupport.h"

#include "arrays/FeatureTable.h"
#include "arrays/TableRead.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Oskavi::Core::Feature::FeatureTable;
    std::unique_ptr<Oskavi::Util::IOBuffer> buffer =
        LumivexFuzz::ScratchReadBuffer("codebook.tab", data, size);
    if (!buffer)
        return 0;
    Oskavi::Core::Feature::FeatureDefinition definition;
    definition.SetName("");
    FeatureTable table(definition, 0, 1);
    table.GetNames()[0] = "object";
    table.GetNames()[1] = "values";
    Oskavi::Core::Table::ReadFile(&table, buffer.get());

    // Every row the table says it has: its identifier and its vector.
    for (int i = 0; i < table.GetSize(); ++i) {
        const Oskavi::Quid& id = table.Identifiers()[i];
        LumivexFuzz::Touch(static_cast<double>(id.GetFirst() ^ id.GetSecond()));
        const double* vector = table.Vectors().GetVectorData(i);
        for (int k = 0; k < table.Vectors().GetVectorLength(i); ++k)
            LumivexFuzz::Touch(vector[k]);
    }
    LumivexFuzz::TouchArray(table.Vectors().GetStorage());
    for (const std::string& name : table.GetNames())
        LumivexFuzz::Touch(static_cast<double>(name.size()));
    LumivexFuzz::Touch(static_cast<double>(table.GetInfo().size()));
    return 0;
}
