#include "driver/mainPointDescriptor.h"

#include "arrays/ArraySystem.h"
#include "arrays/Quid.h"
#include "driver/BatchListLine.h"
#include "driver/CodebookLoading.h"
#include "driver/DriverLog.h"
#include "driver/OptionValues.h"
#include "driver/SettingsCheck.h"
#include "arrays/ReadImage.h"
#include "foundation/CmdOptions.h"
#include "foundation/FileName.h"
#include "foundation/IOBuffer.h"
#include "foundation/LineReader.h"
#include "foundation/Log.h"
#include "foundation/PersistencyFile.h"
#include "foundation/PropertySet.h"
#include "foundation/RepositoryInFileSystem.h"
#include "foundation/StringUtil.h"
#include "foundation/Timer.h"
#include "pipeline/InterestPointFeature.h"

#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Oskavi::Sandbox::Yorn {

namespace {

using Core::Feature::InterestPointFeature;
using Persistency::File;

// Options that stay out of the usage text; names the table does not hold are
// skipped.
const char* const sHiddenOptions[] = {
    "verb", "debug", "debugCat", "logProperties", "logLayout", "showProgress", "tmpPath",
    "recGauss", "descriptorBinCount", "descriptorPreSmoothing", "clusterInput", "noFeatureCache",
    "extraBoxes", "featurePrefix", "data", "descriptorOpponentWeight", "surf-haar-size",
    "surf-spaciality", "surf-subregion-size",
};

// What a name is that is there but is not a regular file ("a folder", "a
// pipe", ...); empty for a regular file, or for a name that is not there or
// cannot be looked at, which the persistency layer then reports.
std::string KindOtherThanRegularFile(const std::string& name)
{
    struct stat status;
    if (::stat(name.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        return std::string();
    if (S_ISDIR(status.st_mode))
        return "a folder";
    if (S_ISFIFO(status.st_mode))
        return "a pipe";
    if (S_ISCHR(status.st_mode))
        return "a character device";
    if (S_ISBLK(status.st_mode))
        return "a block device";
    if (S_ISSOCK(status.st_mode))
        return "a socket";
    return "a file of another kind";
}

// The images of the run: the argument itself, or in batch mode the lines of
// the list file it names, of any length, each taken as written (a long one as
// BatchListLine keeps it), without empty lines and lines that start with
// "#". A line ends at its line feed, or before it at its first carriage
// return or zero byte. An empty argument ("nil", "empty") names no image, and
// in batch mode no list. False when the list is not a regular file, or cannot
// be read (the persistency layer has said why): a run over a list it never
// saw has not succeeded, while an empty list (a shard left empty) is a run of
// no images.
bool MakeImageList(const std::string& argument, bool batch, std::vector<std::string>& images)
{
    images.clear();
    if (!batch) {
        images.push_back(argument);
        return true;
    }
    if (argument.empty())
        return true;
    // A list is read as a file whose size is known. A character device
    // reports none and read as an empty list (a run over /dev/zero
    // succeeded, having read nothing), a pipe has none either, and one that
    // no one writes to would keep the run waiting at its opening: every kind
    // other than a regular file is refused alike, before it is opened.
    const std::string kind = KindOtherThanRegularFile(argument);
    if (!kind.empty()) {
        LOG_ERROR(DriverLog(), "The batch list " << NameShownInMessage(argument) << " is " << kind
                                                 << ", not a regular file: write the list to a "
                                                    "file first");
        return false;
    }
    std::unique_ptr<Util::IOBuffer> buffer(
        Persistency::RepositoryGetFile(argument, false, false).GetReadBuffer());
    if (!buffer || !buffer->Valid())
        return false;
    // A read error gives no bytes, which ends the lines.
    Util::LineReader lines(buffer.get());
    ReadBatchList(lines, images);
    return true;
}

// The point file an option names for the image: in batch mode the image's
// stem followed by ".bin" in the folder the option names, otherwise the
// option's value itself. Unset (no path, no file system) for an empty option.
File PointFile(const std::string& option, const std::string& image, bool batch, bool forWrite)
{
    if (option.empty())
        return File();
    return Persistency::RepositoryGetFile(
        batch ? FileNameConcat(option, FileNameBase(image) + ".bin") : option, forWrite, false);
}

// Point files written in this run, with the image each was written for: two
// images of one stem in a batch write the same file, and the later one
// replaces the earlier one's points.
class WrittenFiles
{
public:
    void WarnWhenWrittenBefore(const File& file, const std::string& image) const
    {
        const auto found = mWrittenFor.find(file.GetPath());
        if (found == mWrittenFor.end())
            return;
        LOG_WARN(DriverLog(), NameShownInMessage(file.GetPath())
                                  << " was already written for "
                                  << NameShownInMessage(found->second) << " in this run; "
                                  << NameShownInMessage(image) << " writes it again");
    }

    void Add(const File& file, const std::string& image)
    {
        if (file.Valid())
            mWrittenFor[file.GetPath()] = image;
    }

private:
    std::map<std::string, std::string> mWrittenFor;
};

// Runs the pipeline on every image in list order; 1 when an image cannot be
// read (no later image is processed), else 0. An image whose reading was
// refused memory (by the allocator's guard or by the system; the allocator
// has said how much) is no fault of its file: it fails as an image whose
// description ran out of memory does, and the next image is read.
int ExtractAll(InterestPointFeature& pipeline, const std::vector<std::string>& images,
               const CmdOptions& options, bool batch, Timer& timer, std::string& current)
{
    const std::string loadRegions = options.GetString("loadRegions", "");
    const std::string saveRegions = options.GetString("saveRegions", "");
    const std::string output = options.GetString("output", "");
    WrittenFiles written;
    for (const std::string& entry : images) {
        if (entry.empty())
            continue;
        current = entry;
        const File imageFile = Persistency::RepositoryGetFile(entry, false, false);
        const File loadFile = PointFile(loadRegions, entry, batch, false);
        const File saveFile = PointFile(saveRegions, entry, batch, true);
        const File outputFile = PointFile(output, entry, batch, true);

        InterestPointFeature::Image* read = nullptr;
        const std::int32_t refusals = Core::Array::ArraySystem::Instance().RefusalCount();
        Core::Array::ReadFile(read, imageFile);
        const std::unique_ptr<InterestPointFeature::Image> image(read);
        if (!image && Core::Array::ArraySystem::Instance().RefusalCount() != refusals) {
            LOG_ERROR(DriverLog(), "Memory ran out while reading the image "
                                       << NameShownInMessage(entry)
                                       << "; its points are not written");
            continue;
        }
        if (!image) {
            LOG_ERROR(DriverLog(), "[ERROR] Could not read input file: is it really a valid image? "
                                       << NameShownInMessage(entry));
            return 1;
        }
        LOG_INFO(DriverLog(), "Loaded " << NameShownInMessage(entry) << " at "
                                        << Timer::Format(timer.SplitTime()));

        written.WarnWhenWrittenBefore(saveFile, entry);
        written.WarnWhenWrittenBefore(outputFile, entry);
        if (pipeline.FindInterestPoints(image.get(), Oskavi::Quid(), outputFile, false, loadFile,
                                        saveFile)) {
            written.Add(saveFile, entry);
            written.Add(outputFile, entry);
        } else {
            LOG_ERROR(DriverLog(), "Extracting interest points/descriptors failed somehow.");
        }
    }
    return 0;
}

// The parser keeps every positional argument, and the run uses the first
// one only: a shell glob that matched several images, or a value given to a
// flag (the 0 of "--override 0"), would otherwise be dropped without a word.
// They are shown as outside text is, since a name may hold anything.
void WarnOfUnusedArguments(const std::vector<std::string>& arguments)
{
    if (arguments.size() < 2)
        return;
    std::string unused;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        unused += (i > 1 ? " " : "") + StringShownQuoted(arguments[i]);
    LOG_WARN(DriverLog(), "Arguments not used: " << unused
                                                 << "; one run takes one image or, with --batch, "
                                                    "one list file");
}

// A text thrown below the driver ends the run in order: the files written so
// far stay, and the image it came from (none yet when empty) is named. The
// text is shown as outside text is, since a library's may carry anything.
int StopOnThrown(const char* text, const std::string& current)
{
    const std::string shown = LibraryTextShownInMessage(text);
    if (current.empty())
        LOG_ERROR(DriverLog(), "Stopped before the first image: " << shown);
    else
        LOG_ERROR(DriverLog(), "Stopped at " << NameShownInMessage(current) << ": " << shown);
    return 1;
}

} // namespace

void RegisterOptions(CmdOptions& options)
{
    options.Initialise(false, false, false);
    Core::Feature::InterestPointFeature::AddCmdOptions(options);
    options.AddOption(0, "data", "path", ".", nullptr, true);
    options.AddOption(0, "override", "", "1", nullptr, false);
    options.AddOption(0, "batch", "", "0", nullptr, false);
    options.AddOption(0, "descriptorReduce", "filename", "", nullptr, false);
    for (const char* name : sHiddenOptions)
        options.HideOption(name);
}

Util::PropertySet CopyOptions(const CmdOptions& options)
{
    Util::PropertySet properties;
    for (int i = 0; i < options.GetNrOptions(); ++i)
        properties.Add(options.GetOptionNames()[i], options.GetValue(i));
    return properties;
}

int mainLumivex(int argc, char** argv)
{
    CmdOptions* options = CmdOptions::GetInstance();
    RegisterOptions(*options);

    std::cout << "Lumivex Extractor v4.0\n"
              << "======================\n"
              << std::endl;

    if (!options->ParseArgs(argc, argv, "filename", 1))
        return 1;
    WarnOfUnusedArguments(options->GetArguments());

    // Settings with which no image could be described, or that would be read
    // as other values, end the run before its first image, each named;
    // otherwise a batch would run through writing empty or wrong files and
    // succeed. The values are checked, and written back in the form every
    // reader reads whole, before the pipeline's copy is made.
    const bool valuesAccepted = CheckOptionValues(*options);
    // The pipeline points at the settings for the whole run.
    Util::PropertySet properties = CopyOptions(*options);
    if (!CheckDetectorAndDescriptor(properties, valuesAccepted) || !valuesAccepted)
        return 1;
    const bool batch = options->GetBool("batch");
    Timer timer(1);
    timer.Start();
    const std::unique_ptr<InterestPointFeature> pipeline(new InterestPointFeature(properties));

    // The image being read or described, for a message.
    std::string current;
    try {
        // A codebook or reduction file that cannot be used, a codebook mode
        // that cannot be served, or a refused pointSelector has said why.
        if (!LoadCodebook(properties, *pipeline, timer))
            return 1;
        std::vector<std::string> images;
        if (!MakeImageList(options->GetArgument(0), batch, images))
            return 1;
        const int status = ExtractAll(*pipeline, images, *options, batch, timer, current);
        if (status != 0)
            return status;
    } catch (const char* text) {
        return StopOnThrown(text, current);
    } catch (const std::exception& error) {
        return StopOnThrown(error.what(), current);
    }
    LOG_INFO(DriverLog(), "Completed in " << Timer::Format(timer.SplitTime()));
    return 0;
}

} // namespace Oskavi::Sandbox::Yorn
