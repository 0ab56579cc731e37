#include "arrays/ReadImageIdentity.h"

#include "arrays/ReadRaw.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <cstring>
#include <sstream>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

const int kHeaderSize = 14;

// " 0:" b0 " 1:" b1 ... with every byte as a signed decimal number.
std::string SignedByteList(const char* data)
{
    std::ostringstream list;
    for (int i = 0; i < kHeaderSize; ++i)
        list << " " << i << ":" << static_cast<int>(static_cast<signed char>(data[i]));
    return list.str();
}

// "header:" and one line per byte: hexadecimal, signed decimal, the character
// as a message shows a file's text.
std::string HeaderDump(const char* data)
{
    std::ostringstream dump;
    dump << "header:";
    for (int i = 0; i < kHeaderSize; ++i)
        dump << "\nheader[" << i << "] = 0x" << std::hex
             << static_cast<int>(static_cast<unsigned char>(data[i])) << std::dec << " = "
             << static_cast<int>(static_cast<signed char>(data[i])) << " = "
             << StringShownInMessage(data + i, data + i + 1);
    return dump.str();
}

} // namespace

int ReadImageIdentity(char* data, int size)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadImageIdentity");
    static const unsigned char sPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    static const unsigned char sJpegStart[3] = {0xFF, 0xD8, 0xFF};

    if (size < kHeaderSize) {
        LOG_ERROR(sLog, "Buffer size too small (" << size << ") to identify file");
        return ImageUnknown;
    }
    // A raw array file is whatever its own header reader takes for one.
    if (StartsWithRawHeader(data, size))
        return ImageRaw;
    if (std::memcmp(data, sPngSignature, sizeof(sPngSignature)) == 0)
        return ImagePng;
    // Whatever marker follows the start of image: JFIF, Exif or other.
    if (std::memcmp(data, sJpegStart, sizeof(sJpegStart)) == 0)
        return ImageJpeg;

    LOG_ERROR(sLog, "Unknown image file format!" << SignedByteList(data));
    LOG_INFO(sLog, HeaderDump(data));
    return ImageUnknown;
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
