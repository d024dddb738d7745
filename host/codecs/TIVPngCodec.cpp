#include "host/codecs/TIVPngCodec.h"

#include <cstdio>
#include <exception>

#include <png.h>
#include <zlib.h>

#include "host/codecs/TIVDecodeLimits.h"
#include "host/codecs/TIVPhotoFile.h"

namespace {

constexpr size_t kSignatureSize = 8;

// libpng reports a fatal error by jumping back to the setjmp of the function
// that started the failing step; those functions keep only plain C state, so
// nothing with a destructor is skipped. Nothing is printed: the caller
// reports an unreadable file in its own words.
[[noreturn]] void JumpOut(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Quiet(png_structp, png_const_charp) {}

// The rows a read gives: 8-bit BGR, or 8-bit RGB with a byte of 255 after
// each pixel (the engine's ARGB8888).
enum class Rows { kBgr, kRgbx };

// The transformations that turn any PNG into `rows`.
void RequestRows(png_structp png, png_infop info, Rows rows) {
    const int colour = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    png_set_strip_alpha(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0 && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if ((colour & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    else if (rows == Rows::kBgr)
        png_set_bgr(png);
    if (rows == Rows::kRgbx) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// Reads the header and sets up the rows; false on a damaged header.
bool StartRead(png_structp png, png_infop info, std::FILE* file, Rows rows, int* width, int* height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    RequestRows(png, info, rows);
    *width = static_cast<int>(png_get_image_width(png, info));
    *height = static_cast<int>(png_get_image_height(png, info));
    return png_get_rowbytes(png, info) == static_cast<size_t>(*width) * (rows == Rows::kBgr ? 3 : 4);
}

// Decodes every row (all passes of an interlaced file) into `rows`.
bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// Appends what libpng writes to the byte vector it was given; a full memory
// fails the write through libpng's own error path.
void Append(png_structp png, png_bytep data, png_size_t size) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    bool appended = true;
    try {
        bytes->insert(bytes->end(), data, data + size);
    } catch (const std::exception&) {
        appended = false;
    }
    if (!appended) png_error(png, "out of memory");
}

void Flush(png_structp) {}

bool WriteRows(png_structp png, png_infop info, const cv::Mat& bgr, png_bytepp rows,
               std::vector<unsigned char>* bytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, bytes, Append, Flush);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_compression_strategy(png, Z_RLE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(bgr.cols), static_cast<png_uint_32>(bgr.rows), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

// Row pointers into `image`, as libpng takes them.
std::vector<png_bytep> RowsOf(const cv::Mat& image) {
    std::vector<png_bytep> rows(static_cast<size_t>(image.rows));
    for (int y = 0; y < image.rows; ++y) rows[static_cast<size_t>(y)] = const_cast<png_bytep>(image.ptr(y));
    return rows;
}

}  // namespace

bool TIVPngCodec::Recognises(const unsigned char* head, size_t length) {
    return head && length >= kSignatureSize && png_sig_cmp(head, 0, kSignatureSize) == 0;
}

cv::Mat TIVPngCodec::Read(TIVPhotoFile& photo) {
    std::FILE* file = photo.FromStart();
    if (!file) return cv::Mat();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOut, Quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    cv::Mat bgr;
    int width = 0, height = 0;
    if (info && StartRead(png, info, file, Rows::kBgr, &width, &height) &&
        TIVDecodeLimits::Allocate(width, height, bgr)) {
        std::vector<png_bytep> rows = RowsOf(bgr);
        if (!ReadRows(png, info, rows.data())) bgr.release();
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return bgr;
}

bool TIVPngCodec::ReadInto(TIVPhotoFile& photo, e_TIVBufferPixelFormat format,
                           const TIVJpegCodec::Destination& destination) {
    if (format != TIV_PIXEL_FORMAT_ARGB8888) return false;
    std::FILE* file = photo.FromStart();
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOut, Quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    int width = 0, height = 0;
    bool read = false;
    if (info && StartRead(png, info, file, Rows::kRgbx, &width, &height)) {
        if (unsigned char* pixels = destination(width, height)) {
            std::vector<png_bytep> rows(static_cast<size_t>(height));
            for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = pixels + static_cast<size_t>(y) * width * 4;
            read = ReadRows(png, info, rows.data());
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return read;
}

bool TIVPngCodec::Encode(const cv::Mat& bgr, std::vector<unsigned char>& bytes) {
    if (bgr.empty() || bgr.type() != CV_8UC3) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOut, Quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows = RowsOf(bgr);
    bytes.clear();
    const bool written = info && WriteRows(png, info, bgr, rows.data(), &bytes);
    png_destroy_write_struct(&png, &info);
    if (!written) bytes.clear();
    return written;
}
