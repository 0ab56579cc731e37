#include "pipeline/InterestPointFeature.h"

#include "arrays/MatConcatenateHorizontal.h"
#include "arrays/MatCreate.h"
#include "features/CalculateFISTDescriptors.h"
#include "features/CalculateRegionDescriptors.h"
#include "features/CalculateSurfDescriptors.h"
#include "features/CalculateVIFTDescriptors.h"
#include "features/DenseSift.h"
#include "foundation/Log.h"
#include "foundation/StringParser.h"
#include "foundation/StringUtil.h"
#include "pipeline/AppendPointTable.h"
#include "pipeline/ExtractionNames.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Oskavi {
namespace Core {
namespace Feature {

namespace {

typedef Array::Array2dScalarReal64 Matrix;

// The table's hue histograms scaled to the range of the SIFT values: 512
// times each bin, truncated toward zero. One row per table row.
Matrix* MakeScaledHueMatrix(const PointDescriptorTable* table)
{
    const int rows = table->GetSize();
    const int bins = table->GetDescriptorLength();
    const Matrix* storage = table->Descriptors().GetStorage();
    const bool stored = storage && storage->Width() >= bins && storage->Height() >= rows;
    std::unique_ptr<Matrix> hue(Core::Matrix::MatCreate<Matrix>(rows, stored ? bins : 0));
    if (!hue->Data() && rows > 0 && bins > 0)
        return nullptr;
    for (int r = 0; r < rows && stored; ++r) {
        const double* histogram = storage->RowPtr(r);
        double* out = hue->RowPtr(r);
        for (int b = 0; b < bins; ++b)
            out[b] = std::trunc(512.0 * histogram[b]);
    }
    return hue.release();
}

// SIFT followed by the scaled hue histogram of every point.
void ComputeHueSift(PointDescriptorTable* table, Array::Array2dVec3UInt8* image)
{
    CalculateRegionDescriptors(image, table, "huehistogram");
    std::unique_ptr<Matrix> hue(MakeScaledHueMatrix(table));
    CalculateFISTDescriptors(image, table, "sift");
    if (!hue)
        return;
    Matrix* sift = table->Descriptors().GetStorage();
    if (!sift)
        return;
    Matrix* joined = Core::Matrix::MatConcatenateHorizontal(std::vector<Matrix*>{sift, hue.get()});
    if (joined)
        table->Descriptors().SetStorage(joined);
}

} // namespace

void InterestPointFeature::ComputeDenseSift(PointDescriptorTable*& table, Image* image,
                                            const std::string& name)
{
    // The detected points go.
    table->SetSize(0);
    const std::string scales = mProperties->GetString("ds_scales", "");
    if (scales.empty()) {
        LOG_WARN(sLog, "--ds_scales not set!");
        return;
    }
    std::vector<std::pair<int, int>> grids;
    Util::StringParser items(scales, 0);
    while (items.GetCursor() < scales.size()) {
        const std::string item = items.GetString('+', false);
        Util::StringParser values(item, 0);
        const int spacing = values.GetInt('-', true, true);
        const int cellSize = values.GetInt('-', false, true);
        grids.emplace_back(spacing, cellSize);
    }
    std::int64_t rows = 0;
    for (const auto& [spacing, cellSize] : grids)
        rows += DenseSiftRows(image->Width(), image->Height(), spacing, cellSize, 4);

    for (std::size_t k = 0; k < grids.size(); ++k) {
        const auto [spacing, cellSize] = grids[k];
        LOG_DEBUG(sLog, "spacing=" << spacing << "; cellSize=" << cellSize << "; sigma=" << 1.0);
        std::unique_ptr<PointDescriptorTable> grid(
            DenseSift(image, name, spacing, cellSize, 1.0, 4));
        if (!grid)
            continue;
        if (k > 0) {
            AppendPointTable(table, grid.get());
            continue;
        }
        // The first grid's table takes the place of the emptied one rather
        // than being copied into it, and gets room for the rows of every
        // grid at once: the descriptors, the bulk of the run's memory, are
        // never held twice over.
        grid->SetDefinition(table->GetDefinition());
        delete table;
        table = grid.release();
        if (rows > table->GetSize() && rows <= INT_MAX)
            table->Reserve(static_cast<int>(rows), true);
    }
}

void InterestPointFeature::ComputeDescriptors(PointDescriptorTable*& table, Image* image,
                                              std::string descriptorName)
{
    if (!table) {
        LOG_ERROR(sLog, "ComputeDescriptors: no point table for "
                            << StringShownInMessage(descriptorName));
        return;
    }
    switch (DescriptorFamilyOf(descriptorName)) {
    case DescriptorFamily::HueSift:
        ComputeHueSift(table, image);
        break;
    case DescriptorFamily::Fist:
        CalculateFISTDescriptors(image, table, descriptorName);
        break;
    case DescriptorFamily::Vift: {
        // Only the VIFT names carry parameters of their own.
        const FeatureDefinition parsed(descriptorName);
        delete table;
        table = nullptr;
        const int spacing = Oskavi::atoi(parsed.GetParameter("ds", "8"));
        LOG_DEBUG(sLog, "VIFT spacing " << spacing);
        // Without the VIFT core this reports it and leaves no table.
        table = CalculateVIFTDescriptors(image, parsed.GetName(), spacing, 5);
        break;
    }
    case DescriptorFamily::Surf:
        CalculateSurfDescriptors(image, table, descriptorName, mSurfHaarSize, mSurfSubregionSize,
                                 mSurfSpaciality);
        break;
    case DescriptorFamily::DenseSift:
        ComputeDenseSift(table, image, descriptorName);
        break;
    case DescriptorFamily::None:
        // The points keep their empty descriptors.
        break;
    case DescriptorFamily::Region:
        // Knows the region descriptor names; throws for any other.
        CalculateRegionDescriptors(image, table, descriptorName);
        break;
    }
}

} // namespace Feature
} // namespace Core
} // namespace Oskavi
