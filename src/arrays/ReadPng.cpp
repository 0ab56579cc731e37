#include "arrays/ReadPng.h"

#include "arrays/ArrayCreate.h"
#include "arrays/ImageRows.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace Oskavi {
namespace Core {
namespace Array {

namespace {

// Where the error callback returns to; one decode at a time.
jmp_buf gReadPngJmpbuf;

// The bytes after the signature, served to libpng one request at a time.
// When the file ends inside an image data chunk, that chunk's length field is
// served as the number of bytes the file holds of it (heldLength, big-endian)
// instead of what it declares: libpng reads image data in pieces of several
// KiB, and a piece that would run past the end of the file would be refused
// whole, losing the rows whose data it holds. With the held length, every
// byte there is reaches the decompressor, and the read that fails is the one
// of the chunk's CRC, which the file does not hold.
struct PngSource
{
    const unsigned char* mPosition;
    const unsigned char* mEnd;
    const unsigned char* mCutChunk; // the length field of that chunk, or null
    unsigned char mHeldLength[4];
};

void ReadPngDataFunc(png_structp png, png_bytep out, png_size_t n)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // A request beyond the data (a short or damaged file) ends in the error
    // path instead of reading past the end.
    if (n > static_cast<png_size_t>(source->mEnd - source->mPosition))
        png_error(png, "Read Error: file ends before the image");
    std::memcpy(out, source->mPosition, n);
    if (source->mCutChunk && source->mCutChunk + 4 > source->mPosition &&
        source->mCutChunk < source->mPosition + n) {
        for (int i = 0; i < 4; ++i) {
            const unsigned char* at = source->mCutChunk + i;
            if (at >= source->mPosition && at < source->mPosition + n)
                out[at - source->mPosition] = source->mHeldLength[i];
        }
    }
    source->mPosition += n;
}

std::uint32_t BigEndian32At(const unsigned char* bytes)
{
    return (static_cast<std::uint32_t>(bytes[0]) << 24) |
           (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

// Sets where the bytes that libpng is given end: at the first chunk other
// than image data that declares more bytes than the file holds after its
// header, or else at the end of the file. libpng allocates and clears the
// length a text, palette-suggestion, calibration or scale chunk declares
// before it reads the chunk, so one such header could cost up to 2 GB in a
// file of a few bytes; ending the bytes before it turns it into the read
// error it would end in anyway, before anything is allocated. Image data is
// read a small piece at a time whatever its chunk declares: an image data
// chunk that runs past the end of the file is served with the length the
// file holds of it (see PngSource).
void LimitToChunksHeld(PngSource& source)
{
    const unsigned char* chunk = source.mPosition;
    const unsigned char* const end = source.mEnd;
    while (end - chunk >= 8) {
        const std::uint32_t length = BigEndian32At(chunk);
        const std::uint64_t remaining = static_cast<std::uint64_t>(end - chunk) - 8;
        if (length > remaining) {
            if (std::memcmp(chunk + 4, "IDAT", 4) != 0) {
                source.mEnd = chunk;
                return;
            }
            // Less than the declared length, which fits in 31 bits.
            const std::uint32_t held = static_cast<std::uint32_t>(remaining);
            source.mCutChunk = chunk;
            for (int i = 0; i < 4; ++i)
                source.mHeldLength[i] = static_cast<unsigned char>(held >> (24 - 8 * i));
            return;
        }
        // Length, type, data and the CRC that follows them.
        if (remaining - length < 4)
            return;
        chunk += 12 + static_cast<std::size_t>(length);
    }
}

// libpng's messages go to standard error. No object with a destructor may be
// alive here or anywhere between the jump point and this call.
void ReadPngErrorFunc(png_structp, png_const_charp message)
{
    std::fprintf(stderr, "PNG Error: %s\n", message);
    longjmp(gReadPngJmpbuf, 1);
}

void ReadPngWarnFunc(png_structp, png_const_charp message)
{
    std::fprintf(stderr, "PNG Warning: %s\n", message);
}

// How far a decode got: the array made for the image (before any row is
// decoded into it), the image's height and the rows complete in the
// destination. It is read after the error callback's jump, so it is held
// volatile: a value kept in a register would be the one from before the jump
// point.
struct PngProgress
{
    Array2dVec3UInt8* mCreated = nullptr;
    png_uint_32 mHeight = 0;
    png_uint_32 mRows = 0;
};

// Where StoreRow puts the rows.
struct PngRowSink
{
    Array2dVec3UInt8* mDst;
    int mWidth;
    bool mGray;
    volatile PngProgress* mProgress;
};

// libpng's last transformation of every row: the row goes into the
// destination here, RGB as it is and gray widened to three equal bytes, and
// is counted at once. libpng reads on after the last row (the end of the
// compressed data and the chunk's CRC) before png_read_row returns, so a
// file cut there fails after every row is stored; a row counted here is
// never lost to that failure.
void StoreRow(png_structp png, png_row_infop, png_bytep data)
{
    PngRowSink* sink = static_cast<PngRowSink*>(png_get_user_transform_ptr(png));
    const png_uint_32 y = png_get_current_row_number(png);
    unsigned char* row = sink->mDst->RowPtr(y);
    if (sink->mGray)
        ExpandGrayRow(data, row, sink->mWidth);
    else
        std::memcpy(row, data, 3 * static_cast<std::size_t>(sink->mWidth));
    sink->mProgress->mRows = y + 1;
}

// Everything between the jump point and the last row, so that the function
// holding the jump point keeps nothing in registers that the jump could
// clobber. Returns false (after its ERROR) for an image the reader refuses;
// libpng errors leave through the error callback.
bool DecodePng(png_structp png, png_infop info, PngSource* source, Array2dVec3UInt8*& dst,
               volatile PngProgress* progress)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadPng");
    png_set_read_fn(png, source, ReadPngDataFunc);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlaceType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlaceType, nullptr,
                 nullptr);
    if (interlaceType == PNG_INTERLACE_ADAM7) {
        LOG_ERROR(sLog, "Interlaced PNG's not supported yet.");
        return false;
    }

    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    png_set_strip_alpha(png);
    PngRowSink sink = {nullptr, static_cast<int>(width), false, progress};
    png_set_read_user_transform_fn(png, StoreRow);
    png_set_user_transform_info(png, &sink, 0, 0);
    png_read_update_info(png, info);
    const bool isColor = (colorType & PNG_COLOR_MASK_COLOR) != 0;
    const int channels = png_get_channels(png, info);
    if (channels == 2 || channels == 4) {
        LOG_ERROR(sLog, "There still seems to be an (unsupported) alpha channel");
        return false;
    }
    // Each row is copied into the array as it comes: it must fit its rows.
    if (channels != (isColor ? 3 : 1) ||
        png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * channels) {
        LOG_ERROR(sLog, "Unsupported PNG layout: " << channels << " channels, "
                                                    << png_get_rowbytes(png, info)
                                                    << " bytes per row");
        return false;
    }

    if (!ImageDestinationFits(dst, width, height, sLog))
        return false;
    if (!dst) {
        dst = ArrayCreate<Array2dVec3UInt8>(width, height, 0, 0);
        progress->mCreated = dst;
        if (!dst->Data())
            return false;
    }
    progress->mHeight = height;
    sink.mDst = dst;
    sink.mGray = !isColor;

    // libpng hands on a row only once all of its data is there, and with
    // interlaced images refused above every row comes in one pass: a file
    // that ends or breaks part-way leaves every row before it complete.
    // StoreRow puts each row in place.
    for (png_uint_32 y = 0; y < height; ++y)
        png_read_row(png, nullptr, nullptr);
    return true;
}

} // namespace

void ReadPngFromMemory(Array2dVec3UInt8*& dst, char* data, int size, const std::string& name)
{
    static log4cpp::Category& sLog = OSKAVI_FUNCTION_CATEGORY("Oskavi.Core.Array.ReadPng");
    if (size < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(data), 0, 8) != 0) {
        LOG_ERROR(sLog, "Not in PNG format");
        return;
    }
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ReadPngErrorFunc, ReadPngWarnFunc);
    if (!png) {
        LOG_ERROR(sLog, "png_create_read_struct error");
        return;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        LOG_ERROR(sLog, "png_create_info_struct error");
        png_destroy_read_struct(&png, nullptr, nullptr);
        return;
    }
    // No chunk may cost more memory than the file holds: none is read that
    // declares more bytes than follow it, and what a compressed one inflates
    // to (an ICC profile) is held to the file's size. Text and
    // palette-suggestion chunks, which the image does not need, are passed
    // over unread: however small each, their number would multiply the cost.
    const unsigned char* start = reinterpret_cast<const unsigned char*>(data) + 8;
    PngSource source = {start, start + (size - 8), nullptr, {0, 0, 0, 0}};
    LimitToChunksHeld(source);
    png_alloc_size_t chunkLimit = static_cast<png_alloc_size_t>(size);
#ifdef PNG_USER_CHUNK_MALLOC_MAX
    // libpng's own ceiling stays for files larger than it.
    if (PNG_USER_CHUNK_MALLOC_MAX > 0 && chunkLimit > PNG_USER_CHUNK_MALLOC_MAX)
        chunkLimit = PNG_USER_CHUNK_MALLOC_MAX;
#endif
    png_set_chunk_malloc_max(png, chunkLimit);
    png_set_chunk_cache_max(png, 1);
    volatile PngProgress progress;

    bool decoded = false;
    if (setjmp(gReadPngJmpbuf)) {
        LOG_INFO(sLog, "setjmp");
    } else {
        decoded = DecodePng(png, info, &source, dst, &progress);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    // A file cut short keeps the rows decoded so far, as a JPEG cut short
    // does; one that ends before its first row is complete holds no image,
    // and one that fails after its last row (cut in its last few bytes) is
    // whole.
    if (!decoded && progress.mHeight > 0 && progress.mRows == progress.mHeight) {
        decoded = true;
    } else if (!decoded && progress.mRows > 0) {
        LOG_WARN(sLog, "Decoded " << progress.mRows << " of " << progress.mHeight << " rows of "
                                  << (name.empty() ? "the PNG data" : NameShownInMessage(name))
                                  << " before it ended or failed; the rows after them are left "
                                  << (progress.mCreated ? "zero" : "as they were"));
        decoded = true;
    }
    DiscardFailedDecode(dst, progress.mCreated, decoded);
}

} // namespace Array
} // namespace Core
} // namespace Oskavi
