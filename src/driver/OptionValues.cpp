#include "driver/OptionValues.h"

#include "driver/DriverLog.h"
#include "features/CalculateRegionDescriptors.h"
#include "features/ComputeRegionDescriptor.h"
#include "foundation/DecimalText.h"
#include "foundation/Log.h"
#include "foundation/LogSystem.h"
#include "foundation/StringList.h"
#include "foundation/StringUtil.h"
#include "pipeline/ExtractionNames.h"

#include <climits>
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
    // A SURF row holds 4 p^2 values per channel within a matrix row of at
    // most INT_MAX values: 23170 is floor(sqrt(INT_MAX / 4)), one channel.
    // More channels lower it further (CheckSurfRowLength).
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

// A dense SIFT grid "spacing-cellsize" in plain decimal form, or "" when
// the piece is none.
std::string DenseSiftGrid(const std::string& piece)
{
    const std::vector<std::string> numbers = StringPieces(piece, '-');
    long long spacing = 0;
    long long cellSize = 0;
    if (numbers.size() != 2 ||
        !ReadWholeDecimalText(WithoutSurroundingBlanks(numbers[0]), 1, INT_MAX, spacing) ||
        !ReadWholeDecimalText(WithoutSurroundingBlanks(numbers[1]), 1, INT_MAX, cellSize) ||
        cellSize % 2 != 0)
        return std::string();
    return std::to_string(spacing) + "-" + std::to_string(cellSize);
}

// A scale, a finite number above 0, as its reader reads it (the number
// without the blanks around it), or "" when the piece is none.
std::string DenseScale(const std::string& piece)
{
    const std::string text = WithoutSurroundingBlanks(piece);
    double scale = 0.0;
    if (!ReadFiniteDecimalText(text, scale) || !(scale > 0.0))
        return std::string();
    return text;
}

// The two forms ds_scales is read in.
enum class DenseScalesForm
{
    Scales,
    Grids,
};

const char* const sFormRules[] = {
    "a scale, a finite number above 0; scales are joined by \"+\"",
    "a dense SIFT grid, a spacing and an even cell size, whole numbers of at least 1, joined "
    "by one \"-\"; grids are joined by \"+\"",
};

const char* const sFormNames[] = {"scale", "dense SIFT grid"};

// The text in the form given, each piece as its reader reads it, joined by
// "+" without the empty pieces, which stand for nothing ("+1.6", "1.6++3.2",
// "1.6+"): the readers would take some of them for a scale of 0. Empty,
// with the piece refused (the whole text when it names nothing), when the
// text is not in that form.
std::string InForm(const std::string& text, DenseScalesForm form, std::string& refused)
{
    std::string joined;
    for (const std::string& piece : StringPieces(text, '+')) {
        if (piece.empty())
            continue;
        const std::string read =
            form == DenseScalesForm::Grids ? DenseSiftGrid(piece) : DenseScale(piece);
        if (read.empty()) {
            refused = piece;
            return std::string();
        }
        joined += (joined.empty() ? "" : "+") + read;
    }
    if (joined.empty())
        refused = text;
    return joined;
}

void LogRefusedDenseScales(const std::string& text, const std::string& refused,
                           DenseScalesForm form)
{
    const int f = static_cast<int>(form);
    if (refused == text && text.find_first_not_of('+') == std::string::npos) {
        LOG_ERROR(DriverLog(),
                  "ds_scales " << StringShownQuoted(text) << " names no " << sFormNames[f]);
        return;
    }
    // The piece is named when the value holds more than it.
    LOG_ERROR(DriverLog(), "ds_scales "
                               << StringShownQuoted(text)
                               << (refused == text ? "" : ": " + StringShownQuoted(refused))
                               << " is not " << sFormRules[f]);
}

// ds_scales is checked in the form in which the run reads it: as grids for a
// dense SIFT descriptor, as scales where the points of a dense detector are
// described or saved. A run that reads it in neither form (the points of
// another detector, or a dense SIFT or SURF grid in place of the dense
// points, which are not saved) takes a text that is valid in either, so that
// one ini file can serve runs of both kinds. The accepted text is written
// back as read, so that the readers, which read every piece by its leading
// number, read the scales or grids checked.
bool CheckDenseScales(CmdOptions& options)
{
    const std::string text = options.GetString("ds_scales", sAbsent);
    if (text == sAbsent || text.empty())
        return true;
    using Core::Feature::DescriptorFamily;
    const DescriptorFamily family =
        Core::Feature::DescriptorFamilyOf(options.GetString("descriptor", ""));
    const bool readsGrids = family == DescriptorFamily::DenseSift;
    const bool pointsReplaced = readsGrids || family == DescriptorFamily::Surf;
    const bool readsScales =
        Core::Feature::IsDenseDetectorName(options.GetString("detector", "")) &&
        (!pointsReplaced || !options.GetString("saveRegions", "").empty());
    std::string refused;
    if (readsGrids && readsScales) {
        LOG_ERROR(DriverLog(), "ds_scales " << StringShownQuoted(text)
                                            << " is read as dense SIFT grids by the descriptor "
                                               "and as scales by the dense detector, whose "
                                               "points saveRegions writes; no text is both");
        return false;
    }
    if (readsGrids || readsScales) {
        const DenseScalesForm form = readsGrids ? DenseScalesForm::Grids : DenseScalesForm::Scales;
        const std::string read = InForm(text, form, refused);
        if (read.empty()) {
            LogRefusedDenseScales(text, refused, form);
            return false;
        }
        options.SetValue("ds_scales", read);
        return true;
    }
    std::string read = InForm(text, DenseScalesForm::Scales, refused);
    if (read.empty())
        read = InForm(text, DenseScalesForm::Grids, refused);
    if (read.empty()) {
        LOG_ERROR(DriverLog(), "ds_scales " << StringShownQuoted(text)
                                            << " is neither scales (finite numbers above 0) nor "
                                               "dense SIFT grids (a spacing and an even cell "
                                               "size, whole numbers of at least 1, joined by one "
                                               "\"-\"), joined by \"+\"");
        return false;
    }
    options.SetValue("ds_scales", read);
    return true;
}

// The region descriptors read the switch by its leading integer, which
// would take "5e-1" for 5 and "0.9e1" for 0: it is read whole here and
// written back as "1" or "0".
bool CheckPreSmoothing(CmdOptions& options)
{
    const std::string text = options.GetString("descriptorPreSmoothing", sAbsent);
    if (text == sAbsent)
        return true;
    bool on = false;
    if (Core::Feature::ReadRegionDescriptorPreSmoothing(text, on)) {
        options.SetValue("descriptorPreSmoothing", on ? "1" : "0");
        return true;
    }
    LOG_ERROR(DriverLog(), "descriptorPreSmoothing "
                               << StringShownQuoted(text)
                               << " is neither a finite number (on when its whole part is not 0) "
                                  "nor empty, yes, true, no or false (off)");
    return false;
}

// Logging was set up while the command line was read, and the logging
// service passes over a priority it does not know: a mistyped one ("warn")
// would leave the run logging at INFO without a word.
bool CheckLogPriority(const CmdOptions& options)
{
    const std::string text = options.GetString("logPriority", "");
    log4cpp::Priority::Value priority = log4cpp::Priority::NOTSET;
    if (text.empty() || LogSystem::ReadPriorityName(text, priority))
        return true;
    LOG_ERROR(DriverLog(), "logPriority " << StringShownQuoted(text)
                                          << " is not one of DEBUG, INFO, WARN, ERROR");
    return false;
}

// Logging was set up with the default layout in place of a pattern log4cpp
// does not take, and the run would go on in a layout nobody asked for.
bool CheckLogLayout(const CmdOptions& options)
{
    const std::string text = options.GetString("logLayout", "");
    if (LogSystem::IsValidLayout(text))
        return true;
    LOG_ERROR(DriverLog(), "logLayout " << StringShownQuoted(text)
                                        << " is not a conversion pattern log4cpp takes");
    return false;
}

// The categories are the pieces between ":" and ";" that are not empty
// ("a;;b" names a and b). A list of separators only names none, and the
// logging service, which takes its one empty name for the root category,
// has then set everything to DEBUG. No category name begins or ends with
// white space, so a name that does ("a; b" names " b") would switch on a
// category nobody logs to.
bool CheckDebugCategories(const CmdOptions& options)
{
    const std::string text = options.GetString("debugCat", "");
    if (text.empty())
        return true;
    if (text.find_first_not_of(":;") == std::string::npos) {
        LOG_ERROR(DriverLog(), "debugCat " << StringShownQuoted(text) << " names no category");
        return false;
    }
    // Split as the logging service splits it.
    std::string padded;
    for (const std::string& name : StringList(StringReplaceAll(text, ":", ";", false, 0), ';'))
        if (!name.empty() && (IsTextBlank(name.front()) || IsTextBlank(name.back())))
            padded += (padded.empty() ? "" : ", ") + StringShownQuoted(name);
    if (padded.empty())
        return true;
    LOG_ERROR(DriverLog(), "debugCat " << StringShownQuoted(text)
                                       << " names a category with white space at an end, which "
                                          "no category name has: "
                                       << padded);
    return false;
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
        if (ReadWholeDecimalText(WithoutSurroundingBlanks(text), option.mLeast, option.mMost,
                                 value)) {
            options.SetValue(option.mName, std::to_string(value));
            continue;
        }
        LOG_ERROR(DriverLog(), option.mName << " " << StringShownQuoted(text)
                                            << " is not a whole number from " << option.mLeast
                                            << " to " << option.mMost);
        accepted = false;
    }
    for (const DecimalOption& option : sDecimalOptions) {
        const std::string text = options.GetString(option.mName, sAbsent);
        if (text == sAbsent)
            continue;
        double value = 0.0;
        // A blank text stands for an empty one where that is allowed.
        const std::string number = WithoutSurroundingBlanks(text);
        if ((option.mMayBeEmpty && number.empty()) || ReadFiniteDecimalText(number, value)) {
            options.SetValue(option.mName, number);
            continue;
        }
        LOG_ERROR(DriverLog(),
                  option.mName << " " << StringShownQuoted(text) << " is not a finite number");
        accepted = false;
    }
    accepted = CheckPreSmoothing(options) && accepted;
    accepted = CheckLogPriority(options) && accepted;
    accepted = CheckLogLayout(options) && accepted;
    accepted = CheckDebugCategories(options) && accepted;
    return CheckDenseScales(options) && accepted;
}

} // namespace Yorn
} // namespace Sandbox
} // namespace Oskavi
