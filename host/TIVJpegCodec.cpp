#include "host/TIVJpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

#include "host/TIVDecodeLimits.h"
#include "host/TIVJpegReduction.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to the setjmp of the call that started the failing step. The
// functions holding a setjmp keep only plain C state, so nothing with a
// destructor is ever skipped.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JumpOut(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }

// Warnings (a truncated or slightly damaged stream) leave a usable image, as
// with OpenCV; they are not printed.
void Silent(j_common_ptr, int) {}

jpeg_error_mgr* InstallErrorJump(ErrorJump& error) {
    jpeg_error_mgr* manager = jpeg_std_error(&error.manager);
    manager->error_exit = JumpOut;
    manager->emit_message = Silent;
    return manager;
}

// Reads the header and sets up a decode in `space` at 1/`divisor` chosen for
// the canvas; false on a damaged header or a stream this reader leaves alone.
bool StartDecode(jpeg_decompress_struct& info, ErrorJump& error, std::FILE* file, J_COLOR_SPACE space,
                 int canvasWidth, int canvasHeight, int* width, int* height) {
    if (setjmp(error.jump)) return false;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (info.num_components != 1 && info.num_components != 3) return false;
    info.out_color_space = space;
    info.dither_mode = JDITHER_NONE;   // RGB565 keeps the high bits of each sample, no error diffusion
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(TIVJpegReduction::Divisor(
        static_cast<int>(info.image_width), static_cast<int>(info.image_height), canvasWidth,
        canvasHeight));
    jpeg_calc_output_dimensions(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    return true;
}

// Decodes every row into `pixels` (rows of `step` bytes); false on a fatal error.
bool DecodeRows(jpeg_decompress_struct& info, ErrorJump& error, unsigned char* pixels, size_t step) {
    if (setjmp(error.jump)) return false;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + step * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// The libjpeg output for an engine format, with its bytes per pixel.
bool OutputOf(e_TIVBufferPixelFormat format, J_COLOR_SPACE* space, size_t* unit) {
    switch (format) {
        case TIV_PIXEL_FORMAT_ARGB8888: *space = JCS_EXT_RGBA; *unit = 4; return true;
        case TIV_PIXEL_FORMAT_RGB565: *space = JCS_RGB565; *unit = 2; return true;
        default: return false;
    }
}

bool CreateDecompress(jpeg_decompress_struct& info, ErrorJump& error) {
    info.err = InstallErrorJump(error);
    if (setjmp(error.jump)) return false;
    jpeg_create_decompress(&info);
    return true;
}

// Compresses `bgr` into a libjpeg-allocated block; false on a fatal error.
bool CompressRows(jpeg_compress_struct& info, ErrorJump& error, const cv::Mat& bgr, int quality,
                  unsigned char** block, unsigned long* size) {
    if (setjmp(error.jump)) return false;
    jpeg_mem_dest(&info, block, size);
    info.image_width = static_cast<JDIMENSION>(bgr.cols);
    info.image_height = static_cast<JDIMENSION>(bgr.rows);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(bgr.ptr<unsigned char>(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

bool CreateCompress(jpeg_compress_struct& info, ErrorJump& error) {
    info.err = InstallErrorJump(error);
    if (setjmp(error.jump)) return false;
    jpeg_create_compress(&info);
    return true;
}

// The whole decode of `path` in `space` (`unit` bytes a pixel) into what
// `destination` gives for the decoded size.
bool DecodeTo(const char* path, int canvasWidth, int canvasHeight, J_COLOR_SPACE space, size_t unit,
              const TIVJpegCodec::Destination& destination) {
    File file(path ? std::fopen(path, "rb") : nullptr);
    if (!file) return false;
    jpeg_decompress_struct info;
    ErrorJump error;
    if (!CreateDecompress(info, error)) return false;
    int width = 0, height = 0;
    bool done = StartDecode(info, error, file.get(), space, canvasWidth, canvasHeight, &width, &height);
    unsigned char* pixels = done ? destination(width, height) : nullptr;
    done = pixels && DecodeRows(info, error, pixels, unit * static_cast<size_t>(width));
    jpeg_destroy_decompress(&info);
    return done;
}

}  // namespace

bool TIVJpegCodec::Recognises(const char* path) {
    File file(path ? std::fopen(path, "rb") : nullptr);
    unsigned char start[3] = {0, 0, 0};
    return file && std::fread(start, 1, sizeof start, file.get()) == sizeof start && start[0] == 0xFF &&
           start[1] == 0xD8 && start[2] == 0xFF;
}

bool TIVJpegCodec::ReadInto(const char* path, int canvasWidth, int canvasHeight,
                            e_TIVBufferPixelFormat format, const Destination& destination) {
    J_COLOR_SPACE space;
    size_t unit;
    return OutputOf(format, &space, &unit) &&
           DecodeTo(path, canvasWidth, canvasHeight, space, unit, destination);
}

cv::Mat TIVJpegCodec::Read(const char* path, int canvasWidth, int canvasHeight) {
    cv::Mat bgr;
    const bool read = DecodeTo(path, canvasWidth, canvasHeight, JCS_EXT_BGR, 3, [&bgr](int width, int height) {
        return TIVDecodeLimits::Allocate(width, height, bgr) ? bgr.data : nullptr;
    });
    if (!read) bgr.release();
    return bgr;
}

bool TIVJpegCodec::Encode(const cv::Mat& bgr, int quality, std::vector<unsigned char>& bytes) {
    if (bgr.empty() || bgr.type() != CV_8UC3) return false;
    jpeg_compress_struct info;
    ErrorJump error;
    if (!CreateCompress(info, error)) return false;
    unsigned char* block = nullptr;
    unsigned long size = 0;
    const bool done = CompressRows(info, error, bgr, quality < 0 ? 0 : (quality > 100 ? 100 : quality),
                                   &block, &size);
    jpeg_destroy_compress(&info);
    if (done) bytes.assign(block, block + size);
    std::free(block);
    return done;
}
