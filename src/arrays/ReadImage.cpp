#include "arrays/ReadImage.h"

#include "arrays/ArraySystem.h"
#include "arrays/ReadImageIdentity.h"
#include "arrays/ReadJpg.h"
#include "arrays/ReadPng.h"
#include "arrays/ReadRaw.h"
#include "foundation/FileName.h"
#include "foundation/IOBuffer.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <new>

namespace Oskavi {
namespace Core {
namespace Array {

void ReadFile(Array2dVec3UInt8*& dst, Persistency::File file)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadFile");
    // A name the lookup could not resolve has no path to choose a reader by;
    // the lookup has said why (missing, or there but not readable).
    if (!file.Valid())
        return;
    const std::string ext = FileNameExt(file.GetPath(), true);
    if (ext == "raw") {
        std::unique_ptr<Util::IOBuffer> buffer(file.GetReadBuffer());
        if (buffer)
            ReadRawFile(dst, buffer.get());
    } else if (ext == "jpg" || ext == "jpeg" || ext == "png") {
        ReadImage(dst, file);
    } else {
        LOG_ERROR(sLog, "Don't know how to read " << NameShownInMessage(file.GetPath()));
    }
}

void ReadImage(Array2dVec3UInt8*& dst, Persistency::File file)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadImage");
    std::unique_ptr<Util::IOBuffer> buffer(file.GetReadBuffer());
    if (!buffer)
        return;
    const long long size = buffer->Size();
    if (size < 0) {
        LOG_ERROR(sLog, "File of " << size << " bytes is too large to read: "
                                   << NameShownInMessage(file.GetPath()));
        return;
    }
    if (size > INT_MAX) {
        // The decoders take the file's bytes whole, in a block of at most
        // INT_MAX bytes. A larger file is no more damaged than a file whose
        // bytes memory cannot hold: like one, it is counted as a refused
        // block, and the image fails for want of memory. Nothing was asked
        // of memory, so the message names the limit instead.
        LOG_ERROR(sLog, "File of " << size << " bytes is too large to read: "
                                   << NameShownInMessage(file.GetPath())
                                   << "; the readers of .jpg, .jpeg and .png files take at most "
                                   << INT_MAX << " bytes");
        ArraySystem::Instance().CountRefusal();
        return;
    }
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[size > 0 ? size : 1]);
    // Memory the system refuses for the file's bytes is reported and counted
    // as a refused block is: the image fails for want of memory, not for its
    // file.
    if (!bytes) {
        ArraySystem::Instance().ReportRefusal(static_cast<std::uint64_t>(size), 1);
        return;
    }
    if (buffer->Read(bytes.get(), size) < size) {
        LOG_ERROR(sLog, "Buffer read failed");
        return;
    }
    const int length = static_cast<int>(size);
    const std::string ext = FileNameExt(file.GetPath(), true);
    switch (ReadImageIdentity(bytes.get(), length)) {
    case ImagePng:
        if (ext == "jpg" || ext == "jpeg")
            LOG_WARN(sLog, "File seems to contain a PNG instead of a JPG image");
        ReadPngFromMemory(dst, bytes.get(), length, file.GetPath());
        break;
    case ImageJpeg:
        if (ext == "png")
            LOG_WARN(sLog, "File seems to contain a JPG instead of a PNG image");
        ReadJpgFromMemory(dst, bytes.get(), length, file.GetPath());
        break;
    case ImageRaw:
        buffer->Seek(0, 0);
        ReadRawFile(dst, buffer.get());
        break;
    default:
        LOG_ERROR(sLog, "Don't understand " << NameShownInMessage(file.GetPath()));
        break;
    }
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
