#include "arrays/ReadJpg.h"

#include "arrays/ArrayCreate.h"
#include "arrays/ImageRows.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <jerror.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstring>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

// Where the error exit returns to, and the text of the last libjpeg error
// (libjpeg's longest message fits in JMSG_LENGTH_MAX).
jmp_buf gReadJpgJmpbuf;
char gJpgErrorBuffer[JMSG_LENGTH_MAX];

// libjpeg's source manager over the bytes in memory, followed by the end of
// image marker that is served when the data runs out.
struct JpgMemorySource
{
    jpeg_source_mgr mPublic;
    JOCTET mEndOfImage[2];
};

void InitSource(j_decompress_ptr) {}

void TermSource(j_decompress_ptr) {}

// Called only when all the data is consumed: the file was cut short. libjpeg
// warns, and the inserted end-of-image marker ends the image as if complete.
boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    WARNMS(cinfo, JWRN_JPEG_EOF);
    JpgMemorySource* source = reinterpret_cast<JpgMemorySource*>(cinfo->src);
    source->mEndOfImage[0] = 0xFF;
    source->mEndOfImage[1] = JPEG_EOI;
    source->mPublic.next_input_byte = source->mEndOfImage;
    source->mPublic.bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long n)
{
    if (n <= 0)
        return;
    jpeg_source_mgr* source = cinfo->src;
    while (n > static_cast<long>(source->bytes_in_buffer)) {
        n -= static_cast<long>(source->bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    source->next_input_byte += n;
    source->bytes_in_buffer -= n;
}

void InstallMemorySource(j_decompress_ptr cinfo, const char* data, int size)
{
    if (!cinfo->src)
        cinfo->src = static_cast<jpeg_source_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpgMemorySource)));
    jpeg_source_mgr* source = cinfo->src;
    source->init_source = InitSource;
    source->fill_input_buffer = FillInputBuffer;
    source->skip_input_data = SkipInputData;
    source->resync_to_restart = jpeg_resync_to_restart;
    source->term_source = TermSource;
    source->next_input_byte = reinterpret_cast<const JOCTET*>(data);
    source->bytes_in_buffer = static_cast<size_t>(size);
}

// libjpeg's error manager, with what the reader keeps of its warnings: the
// text of the first, and libjpeg's own output routine, which shows that one
// on standard error and counts them all (in num_warnings).
struct JpgErrorManager
{
    jpeg_error_mgr mPublic;
    void (*mLibraryEmit)(j_common_ptr, int);
    char mFirstWarning[JMSG_LENGTH_MAX];
};

// Called by libjpeg for warnings (level -1) and trace messages (0 and up).
// The text of the first warning is kept for the log, which is written once
// the decode is over: libjpeg is C, and nothing here may throw through it.
void JpgEmitMessage(j_common_ptr cinfo, int level)
{
    JpgErrorManager* manager = reinterpret_cast<JpgErrorManager*>(cinfo->err);
    if (level < 0 && manager->mPublic.num_warnings == 0)
        (*manager->mPublic.format_message)(cinfo, manager->mFirstWarning);
    manager->mLibraryEmit(cinfo, level);
}

// No object with a destructor may be alive here or anywhere between the jump
// point and this call.
void JpgLinkErrorFunc(j_common_ptr cinfo)
{
    (*cinfo->err->format_message)(cinfo, gJpgErrorBuffer);
    longjmp(gReadJpgJmpbuf, 1);
}

// CMYK rows into RGB. Adobe applications store CMYK inverted.
void CmykRowToRgb(const JSAMPLE* cmyk, unsigned char* rgb, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const int white = 255 - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const int value = inverted ? cmyk[c] - white : white - cmyk[c];
            rgb[c] = static_cast<unsigned char>(value < 0 ? 0 : value);
        }
    }
}

// Everything between the jump point and the last row, so that the function
// holding the jump point keeps nothing in registers that the jump could
// clobber. Returns false (after its ERROR) for an image the reader refuses;
// libjpeg errors leave through the error exit. `created` receives the array
// made here before any row is decoded into it.
bool DecodeJpg(jpeg_decompress_struct* cinfo, const char* data, int size,
               Array2dVec3UInt8*& dst, Array2dVec3UInt8* volatile* created)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadJpgFromMemory");
    jpeg_CreateDecompress(cinfo, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
    InstallMemorySource(cinfo, data, size);
    jpeg_read_header(cinfo, TRUE);
    if (cinfo->num_components == 4)
        cinfo->out_color_space = JCS_CMYK;
    jpeg_calc_output_dimensions(cinfo);

    const int components = cinfo->output_components;
    const JDIMENSION width = cinfo->output_width;
    const JDIMENSION height = cinfo->output_height;
    // Rows are decoded straight into the array, three bytes per pixel, or
    // through a CMYK row area.
    if (components != 1 && components != 3 && components != 4) {
        LOG_ERROR(sLog, "Unsupported number of color components: " << components);
        return false;
    }
    if (!ImageDestinationFits(dst, width, height, sLog))
        return false;

    // Progressive images keep all their coefficients: they too must fit, or
    // libjpeg refuses the image through its error exit.
    cinfo->mem->max_memory_to_use = static_cast<long>(
        std::min<std::uint64_t>(ArraySystem::AvailableMemoryBytes(), LONG_MAX));
    jpeg_start_decompress(cinfo);
    LOG_DEBUG(sLog, "color_space = " << JpgColorSpace2String(cinfo->jpeg_color_space));
    LOG_DEBUG(sLog, "MAXJSAMPLE = " << MAXJSAMPLE);
    LOG_DEBUG(sLog, "CENTERJSAMPLE = " << CENTERJSAMPLE);
    const bool isCmyk = components == 4;
    const bool inverted = cinfo->saw_Adobe_marker;
    if (isCmyk && !inverted)
        LOG_WARN(sLog, "Never tested non-inverted CMYK format");

    // The CMYK row area lives in libjpeg's image pool: freed with the
    // decompressor on every path.
    JSAMPROW cmykRow = nullptr;
    if (isCmyk)
        cmykRow = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                              width * 4, 1)[0];
    if (!dst) {
        dst = ArrayCreate<Array2dVec3UInt8>(width, height, 0, 0);
        *created = dst;
        if (!dst->Data())
            return false;
    }

    while (cinfo->output_scanline < height) {
        unsigned char* row = dst->RowPtr(cinfo->output_scanline);
        JSAMPROW target = isCmyk ? cmykRow : row;
        if (jpeg_read_scanlines(cinfo, &target, 1) != 1) {
            // Cannot happen with a source that never suspends; the loop
            // would not advance, so the image is given up.
            LOG_ERROR(sLog, "jpeg_read_scanlines couldn't read line");
            return false;
        }
        if (isCmyk)
            CmykRowToRgb(cmykRow, row, static_cast<int>(width), inverted);
        else if (components == 1)
            ExpandGrayRowInPlace(row, static_cast<int>(width));
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

} // namespace

std::string JpgColorSpace2String(J_COLOR_SPACE space)
{
    switch (space) {
    case JCS_UNKNOWN: return "JCS_UNKNOWN";
    case JCS_GRAYSCALE: return "JCS_GRAYSCALE";
    case JCS_RGB: return "JCS_RGB";
    case JCS_YCbCr: return "JCS_YCbCr";
    case JCS_CMYK: return "JCS_CMYK";
    case JCS_YCCK: return "JCS_YCCK";
    default: return "NO_JCS_VALUE";
    }
}

void ReadJpgFromMemory(Array2dVec3UInt8*& dst, char* data, int size, const std::string& name)
{
    static log4cpp::Category& sLog =
        OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadJpgFromMemory");
    jpeg_decompress_struct cinfo;
    JpgErrorManager errorManager;
    std::memset(&cinfo, 0, sizeof(cinfo));
    cinfo.err = jpeg_std_error(&errorManager.mPublic);
    errorManager.mPublic.error_exit = JpgLinkErrorFunc;
    errorManager.mLibraryEmit = errorManager.mPublic.emit_message;
    errorManager.mPublic.emit_message = JpgEmitMessage;
    errorManager.mFirstWarning[0] = '\0';
    std::strcpy(gJpgErrorBuffer, "Something is wrong");
    // volatile: it is set inside the decode and read after libjpeg's error
    // exit jumps back here, where a copy kept in a register would be stale.
    Array2dVec3UInt8* volatile created = nullptr;

    bool decoded = false;
    bool failed = false;
    if (setjmp(gReadJpgJmpbuf)) {
        failed = true;
    } else {
        decoded = DecodeJpg(&cinfo, data, size, dst, &created);
    }
    // A warning (such as a file that ends early, whose missing part libjpeg
    // fills in) leaves an image that is not quite the one stored: the log
    // says so, and not only standard error, where libjpeg shows the first.
    const long warnings = errorManager.mPublic.num_warnings;
    if (warnings > 0) {
        const std::string more =
            warnings > 1 ? " (" + std::to_string(warnings) + " warnings in all)" : std::string();
        LOG_WARN(sLog, "libjpeg warned while decoding "
                           << (name.empty() ? "the JPEG data" : NameShownInMessage(name)) << ": "
                           << errorManager.mFirstWarning << more);
    }
    if (failed)
        LOG_WARN(sLog, "jmp: " << gJpgErrorBuffer);
    jpeg_destroy_decompress(&cinfo);
    DiscardFailedDecode(dst, created, decoded);
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
