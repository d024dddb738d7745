// The least any tool pays for a collage of the six sample photos into a
// 1080 x 1920 JPEG on one core: libjpeg and libpng decoding every photo whole
// (none is larger than its cell, so none can be decoded reduced) and libjpeg
// encoding the canvas at the tool's quality, into a canvas faulted in afresh as
// in a process that makes one collage. Nothing else is done: each photo is
// copied into its tile of a 2 x 3 grid by nearest pixel, and no process is
// started. scripts/bench runs it pinned to the core the tools are compared on
// and sets it against montage's fill of the same photos there.
#include <sys/mman.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include "BenchPhotoSet.h"
#include "host/codecs/TIVImageWriter.h"

namespace {

constexpr int kCanvasWidth = 1080;
constexpr int kCanvasHeight = 1920;
constexpr int kColumns = 2;
constexpr int kRows = 3;

struct Photo {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bgra;
};

struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }

bool DecodeJpeg(const std::string& path, Photo& photo) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    jpeg_decompress_struct info;
    ErrorJump error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpOnError;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    photo.width = static_cast<int>(info.output_width);
    photo.height = static_cast<int>(info.output_height);
    photo.bgra.resize(static_cast<size_t>(photo.width) * static_cast<size_t>(photo.height) * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = photo.bgra.data() + static_cast<size_t>(info.output_scanline) * photo.width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return true;
}

bool DecodePng(const std::string& path, Photo& photo) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA;
    photo.width = static_cast<int>(image.width);
    photo.height = static_cast<int>(image.height);
    photo.bgra.resize(PNG_IMAGE_SIZE(image));
    const bool done = png_image_finish_read(&image, nullptr, photo.bgra.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return done;
}

bool Decode(const std::string& path, Photo& photo) {
    const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    return png ? DecodePng(path, photo) : DecodeJpeg(path, photo);
}

void CopyIntoTile(const Photo& photo, int tile, unsigned char* canvas) {
    const int tileWidth = kCanvasWidth / kColumns;
    const int tileHeight = kCanvasHeight / kRows;
    const int left = (tile % kColumns) * tileWidth;
    const int top = (tile / kColumns) * tileHeight;
    for (int y = 0; y < tileHeight; ++y) {
        const unsigned char* from = photo.bgra.data() + static_cast<size_t>(y * photo.height / tileHeight) * photo.width * 4;
        unsigned char* to = canvas + (static_cast<size_t>(top + y) * kCanvasWidth + left) * 4;
        for (int x = 0; x < tileWidth; ++x) std::memcpy(to + 4 * x, from + 4 * (x * photo.width / tileWidth), 4);
    }
}

unsigned long EncodeJpeg(const unsigned char* canvas) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = kCanvasWidth;
    info.image_height = kCanvasHeight;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, TIVImageWriter::kDefaultJpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(canvas) + static_cast<size_t>(info.next_scanline) * kCanvasWidth * 4;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::free(bytes);
    return size;
}

void BM_DecodeSamplePhotosAndEncodeCanvas(benchmark::State& state) {
    const std::vector<std::string> paths = SamplePhotos();
    if (paths.size() != kColumns * kRows) return state.SkipWithError("sample photos missing");
    const size_t canvasBytes = static_cast<size_t>(kCanvasWidth) * kCanvasHeight * 4;
    unsigned long encoded = 0;
    for (auto _ : state) {
        // mmap, not malloc: a freed canvas kept by the allocator would not be faulted in again.
        void* canvas = mmap(nullptr, canvasBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (canvas == MAP_FAILED) return state.SkipWithError("no memory for the canvas");
        for (size_t k = 0; k < paths.size(); ++k) {
            Photo photo;
            if (!Decode(paths[k], photo)) {
                munmap(canvas, canvasBytes);
                return state.SkipWithError("a sample photo did not decode");
            }
            CopyIntoTile(photo, static_cast<int>(k), static_cast<unsigned char*>(canvas));
        }
        encoded = EncodeJpeg(static_cast<const unsigned char*>(canvas));
        munmap(canvas, canvasBytes);
    }
    state.counters["jpeg_bytes"] = static_cast<double>(encoded);
}

}  // namespace

BENCHMARK(BM_DecodeSamplePhotosAndEncodeCanvas)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
