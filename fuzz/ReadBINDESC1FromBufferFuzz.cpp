// The point/descriptor file reader (YORN1 and BINDESC1) over one file, as the
// pipeline loads the points of --loadRegions: ImportFromBuffer into a table,
// with the thrown text of an unknown region type caught as the driver catches
// it.

#include "FuzzSupport.h"

#include "arrays/FeatureDefinition.h"
#include "features/PointDescriptorTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Oskavi::Core::Feature::PointDescriptorTable;
    std::unique_ptr<Oskavi::Util::IOBuffer> buffer =
        LumivexFuzz::ScratchReadBuffer("points.bin", data, size);
    if (!buffer)
        return 0;
    std::unique_ptr<PointDescriptorTable> table;
    try {
        table.reset(PointDescriptorTable::ImportFromBuffer(
            Oskavi::Core::Feature::FeatureDefinition("harrislaplace"), buffer.get(), 0));
    } catch (const char*) {
        return 0;
    }
    if (!table)
        return 0;
    // Every row the table says it has, as the descriptors and writers read it.
    const int length = table->GetDescriptorLength();
    for (int i = 0; i < table->GetSize(); ++i) {
        LumivexFuzz::Touch(table->X()[i] + table->Y()[i] + table->Scale()[i] +
                           table->Orientation()[i] + table->Cornerness()[i]);
        const double* descriptor = table->Descriptors().GetVectorData(i);
        for (int k = 0; k < length; ++k)
            LumivexFuzz::Touch(descriptor[k]);
    }
    return 0;
}
