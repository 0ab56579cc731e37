#include "driver/OptionValues.h"

#include "driver/DriverLog.h"
#include "features/ComputeRegionDescriptor.h"
#include "foundation/DecimalText.h"
#include "foundation/Log.h"
#include "pipeline/ExtractionNames.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace Oskavi {
namespace Sandbox {
namespace Yorn {

namespace {

struct WholeNumberOption
{
    const char* mName;
    long long mLeast;
    long long mMost;
};

const WholeNumberOption sWholeNumberOptions[] = {
    {"borderWidth", 0, INT_MAX},
    {"keepLimited", INT_MIN, INT_MAX},
    {"descriptorBinCount", 1, Core::Feature::kMaxRegionBinCount},
    {"ds_spacing", 1, INT_MAX},
    {"surf-haar-size", 1, INT_MAX},
    {"surf-subregion-size", 1, INT_MAX},
    {"surf-spaciality", 1, 23170},
};

// Options that may also be left empty are marked.
struct DecimalOption
{
    const char* mName;
    bool mMayBeEmpty;
};

const DecimalOption sDecimalOptions[] = {
    {"harrisThreshold", false},
    {"harrisK", false},
    {"laplaceThreshold", false},
    {"codebookSigma", true},
};

// Stands for an option the table does not hold; no value can be this.
const char* const sAbsent = "\x01" "absent";

// The value of a whole decimal number within [least, most]; false for any
// other text.
bool ReadWholeNumber(const std::string& text, long long least, long long most, long long& value)
{
    if (!IsWholeDecimalNumber(text))
        return false;
    // Every bound is an int, which a double holds exactly.
    const double number = std::strtod(text.c_str(), nullptr);
    if (!(number >= static_cast<double>(least) && number <= static_cast<double>(most)))
        return false;
    value = static_cast<long long>(number);
    return true;
}

bool IsFiniteDecimalNumber(const std::string& text)
{
    return IsDecimalNumber(text) && std::isfinite(std::strtod(text.c_str(), nullptr));
}

// The pieces of the text between single separators: "a+b" gives "a" and
// "b", "a++b" gives "a", "" and "b".
std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

// A dense SIFT grid "spacing-cellsize" in plain decimal form, or "" when
// the piece is none.
std::string DenseSiftGrid(const std::string& piece)
{
    const std::vector<std::string> numbers = SplitAt(piece, '-');
    long long spacing = 0;
    long long cellSize = 0;
    if (numbers.size() != 2 || !ReadWholeNumber(numbers[0], 1, INT_MAX, spacing) ||
        !ReadWholeNumber(numbers[1], 1, INT_MAX, cellSize) || cellSize % 2 != 0)
        return std::string();
    return std::to_string(spacing) + "-" + std::to_string(cellSize);
}

bool IsScale(const std::string& piece)
{
    return IsFiniteDecimalNumber(piece) && std::strtod(piece.c_str(), nullptr) > 0.0;
}

// ds_scales in the form its reader takes: the dense SIFT grids, written back
// in plain decimal form, or the dense detectors' scales, left as they are
// (their reader reads a decimal number whole).
bool CheckDenseScales(CmdOptions& options)
{
    const std::string text = options.GetString("ds_scales", sAbsent);
    if (text == sAbsent || text.empty())
        return true;
    const bool denseSift = Core::Feature::DescriptorFamilyOf(options.GetString("descriptor", "")) ==
                           Core::Feature::DescriptorFamily::DenseSift;
    std::string grids;
    bool named = false;
    for (const std::string& piece : SplitAt(text, '+')) {
        // The readers pass over an empty piece ("+1.6", "1.6++3.2", "1.6+"),
        // so such texts keep the scales they always named.
        if (piece.empty())
            continue;
        named = true;
        // The piece is named when the value holds more than it.
        const std::string refused =
            "ds_scales " + ShownQuoted(text) + (piece == text ? "" : ": " + ShownQuoted(piece));
        if (denseSift) {
            const std::string grid = DenseSiftGrid(piece);
            if (grid.empty()) {
                LOG_ERROR(DriverLog(), refused << " is not a dense SIFT grid, a spacing and an "
                                                  "even cell size, whole numbers of at least 1, "
                                                  "joined by one \"-\"; grids are joined by "
                                                  "\"+\"");
                return false;
            }
            grids += (grids.empty() ? "" : "+") + grid;
        } else if (!IsScale(piece)) {
            LOG_ERROR(DriverLog(), refused << " is not a scale, a finite number above 0; scales "
                                              "are joined by \"+\"");
            return false;
        }
    }
    if (!named) {
        LOG_ERROR(DriverLog(), "ds_scales " << ShownQuoted(text) << " names no "
                                            << (denseSift ? "dense SIFT grid" : "scale"));
        return false;
    }
    if (denseSift)
        options.SetValue("ds_scales", grids);
    return true;
}

} // namespace

bool CheckOptionValues(CmdOptions& options)
{
    bool accepted = true;
    for (const WholeNumberOption& option : sWholeNumberOptions) {
        const std::string text = options.GetString(option.mName, sAbsent);
        if (text == sAbsent)
            continue;
        long long value = 0;
        if (ReadWholeNumber(text, option.mLeast, option.mMost, value)) {
            options.SetValue(option.mName, std::to_string(value));
            continue;
        }
        LOG_ERROR(DriverLog(), option.mName << " " << ShownQuoted(text)
                                            << " is not a whole number from " << option.mLeast
                                            << " to " << option.mMost);
        accepted = false;
    }
    for (const DecimalOption& option : sDecimalOptions) {
        const std::string text = options.GetString(option.mName, sAbsent);
        if (text == sAbsent || (option.mMayBeEmpty && text.empty()) ||
            IsFiniteDecimalNumber(text))
            continue;
        LOG_ERROR(DriverLog(), option.mName << " " << ShownQuoted(text) << " is not a finite number");
        accepted = false;
    }
    return CheckDenseScales(options) && accepted;
}

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
