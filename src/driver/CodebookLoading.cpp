#include "driver/CodebookLoading.h"

#include "driver/DriverLog.h"
#include "foundation/Log.h"
#include "foundation/RepositoryInFileSystem.h"
#include "foundation/StringUtil.h"
#include "pipeline/CodebookReader.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

namespace {

typedef Core::Array::Array2dScalarReal64 Matrix;

// The first value of the matrix that is NaN or infinite, as (row, column);
// (-1, -1) when every value is finite.
std::pair<std::int64_t, std::int64_t> FirstNonFinite(const Matrix& matrix)
{
    for (std::int64_t r = 0; r < matrix.Height(); ++r) {
        const double* row = matrix.RowPtr(r);
        for (std::int64_t c = 0; c < matrix.Width(); ++c)
            if (!std::isfinite(row[c]))
                return {r, c};
    }
    return {-1, -1};
}

// The matrix of the named file, or null after an ERROR: "<what>: IOBuffer is
// 0" when the file yields no buffer, and a message naming the file when
// memory could not hold its matrix (no fault of the file: the allocator has
// said how much was asked), when it yields no values (a matrix without rows
// or columns), which would leave nothing to project onto and no codeword
// count to divide by, or a value that is not finite, which would make every
// distance to it NaN or infinite and every encoding meaningless.
Matrix* ReadCodebookFile(const std::string& name, const char* what, log4cpp::Category& log)
{
    // Every file the driver names is a local one, relative to the working
    // folder.
    std::unique_ptr<Util::IOBuffer> buffer(
        Persistency::RepositoryGetFile(name, false, false).GetReadBuffer());
    if (!buffer) {
        LOG_ERROR(log, what << ": IOBuffer is 0");
        return nullptr;
    }
    bool memoryRanOut = false;
    std::unique_ptr<Matrix> matrix(
        Core::Feature::ReadCodebookFromBuffer(buffer.get(), &memoryRanOut));
    if (memoryRanOut) {
        LOG_ERROR(log, what << ": memory could not hold " << NameShownInMessage(name));
        return nullptr;
    }
    if (!matrix || matrix->Height() < 1 || matrix->Width() < 1) {
        LOG_ERROR(log, what << ": no values read from " << NameShownInMessage(name));
        return nullptr;
    }
    const std::pair<std::int64_t, std::int64_t> at = FirstNonFinite(*matrix);
    if (at.first >= 0) {
        LOG_ERROR(log, what << ": value " << matrix->Value(at.second, at.first) << " at row "
                            << at.first << ", column " << at.second << " of "
                            << NameShownInMessage(name) << " is not finite");
        return nullptr;
    }
    return matrix.release();
}

} // namespace

bool LoadCodebook(Util::PropertySet& properties, Core::Feature::InterestPointFeature& feature,
                  Timer& timer)
{
    log4cpp::Category& sLog = DriverLog();
    const std::string codebookName = properties.GetString("codebook", "");
    if (codebookName.empty())
        return true;
    // Both files are read before the run stops, so that one run reports
    // every file that needs mending. A run that went on without the matrix
    // would write per-point descriptors, or unreduced ones, where encodings
    // were asked for, and succeed.
    std::unique_ptr<Matrix> codebook(ReadCodebookFile(codebookName, "SetCodebook", sLog));
    std::unique_ptr<Matrix> reduction;
    const std::string reductionName = properties.GetString("descriptorReduce", "");
    if (!reductionName.empty()) {
        reduction.reset(ReadCodebookFile(reductionName, "SetCodebook-reduce", sLog));
        if (!reduction)
            return false;
    }
    if (!codebook)
        return false;
    feature.SetCodebook(codebook.release());
    feature.SetReduction(reduction.release());
    if (!feature.CheckCodebookMode(properties.GetString("codebookMode", "")))
        return false;
    // The refusal names the value and the cell that failed, which a long
    // list or a batch of ini files needs.
    const std::string refusal = feature.ConfigurePyramid(properties);
    if (!refusal.empty()) {
        LOG_ERROR(sLog, "Stopped before the first image: " << refusal);
        return false;
    }
    LOG_INFO(sLog, "Loaded codebook at " << Timer::Format(timer.SplitTime()));
    return true;
}

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
