// Grey conversions of the edge filter: the RGB565 lookup table, full-size grey
// copies and fixed-point reductions for RGB565, ARGB8888 and YUV420P sources.
#include "ranking/TIVImgRankerEdgeFilter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/TIVBuffer.h"

namespace {

// Channel value i of an n-level channel expanded to 8 bits, rounded to nearest
// (i * 255 / n never falls on a half for n = 31 or 63).
constexpr int Expand(int i, int n) { return (2 * i * 255 + n) / (2 * n); }

// BT.601 luma weights in thousandths times the expanded channel value: 32 red,
// 64 green and 32 blue entries, so one RGB565 pixel's luma x 1000 is the sum of
// three lookups.
constexpr int kRedWeight = 299;
constexpr int kGreenWeight = 587;
constexpr int kBlueWeight = 114;
constexpr int kGreenRun = 32;
constexpr int kBlueRun = 96;

constexpr std::array<int, 128> MakeGreyWeightTable() {
    std::array<int, 128> table{};
    for (int i = 0; i < 32; ++i) table[i] = kRedWeight * Expand(i, 31);
    for (int i = 0; i < 64; ++i) table[kGreenRun + i] = kGreenWeight * Expand(i, 63);
    for (int i = 0; i < 32; ++i) table[kBlueRun + i] = kBlueWeight * Expand(i, 31);
    return table;
}

constexpr std::array<int, 128> gGreyWeightTable = MakeGreyWeightTable();

// Shared by every filter instance and every ROI worker; written once under the
// mutex, read lock-free afterwards (the flag publishes the finished table).
unsigned char gRGB565ToGreyLUT[65536];
std::atomic<bool> gRGB565ToGreyLUTCreated{false};
std::mutex gRGB565ToGreyLUTMutex;

// The source's pixel bytes when it really holds width x height pixels of
// `format`; null otherwise, so no conversion can read past the buffer.
const unsigned char* SourcePixels(const TIVBuffer* source, int width, int height,
                                  e_TIVBufferPixelFormat format) {
    if (!source || !source->GetBuffer() || width < 1 || height < 1) return nullptr;
    const int needed = TIVBufferByteSize(width, height, format);
    if (needed < 1 || source->GetBufferSize() < needed) return nullptr;
    return source->GetBuffer();
}

// Grey value of pixel i for each source layout.
struct Rgb565Grey {
    const unsigned char* pixels;
    unsigned char operator()(size_t i) const {
        uint16_t value;
        std::memcpy(&value, pixels + 2 * i, sizeof value);
        return gRGB565ToGreyLUT[value];
    }
};

struct Argb8888Grey {
    const unsigned char* pixels;
    unsigned char operator()(size_t i) const {
        const unsigned char* p = pixels + 4 * i;
        return static_cast<unsigned char>((p[0] + 2 * p[1] + p[2]) >> 2);
    }
};

struct LumaGrey {
    const unsigned char* pixels;
    unsigned char operator()(size_t i) const { return pixels[i]; }
};

int TruncatedMean(uint64_t sum, size_t count) {
    return count == 0 ? 0 : static_cast<int>(static_cast<double>(sum) / static_cast<double>(count));
}

TIVBuffer* NewGreyImage(int width, int height) {
    TIVBuffer* grey = new TIVBuffer(width, height, TIV_PIXEL_FORMAT_GREY8);
    if (!grey->GetBuffer()) {
        delete grey;
        return nullptr;
    }
    return grey;
}

template <typename Reader>
TIVBuffer* FullSizeGrey(const unsigned char* pixels, int width, int height, int& avg) {
    avg = 0;
    if (!pixels) return nullptr;
    TIVBuffer* grey = NewGreyImage(width, height);
    if (!grey) return nullptr;
    const Reader read{pixels};
    unsigned char* out = grey->GetBuffer();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    uint64_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
        out[i] = read(i);
        sum += out[i];
    }
    avg = TruncatedMean(sum, count);
    return grey;
}

// Nearest-neighbour sampling with 24.8 fixed-point steps. The products are
// taken in 64 bits, which equals the 32-bit arithmetic for every size where
// that does not overflow and stays in range where it would.
// `layout` is the format whose byte count the source must hold.
template <typename Reader>
TIVBuffer* ReducedGrey(const TIVBuffer* source, e_TIVBufferPixelFormat layout, int outWidth,
                       int outHeight, int& avg) {
    avg = 0;
    if (!source || outWidth < 1 || outHeight < 1) return nullptr;
    const int64_t srcWidth = source->GetBufferWidth();
    const int64_t srcHeight = source->GetBufferHeight();
    const unsigned char* pixels =
        SourcePixels(source, static_cast<int>(srcWidth), static_cast<int>(srcHeight), layout);
    if (!pixels) return nullptr;
    TIVBuffer* grey = NewGreyImage(outWidth, outHeight);
    if (!grey) return nullptr;

    const int64_t stepX = (srcWidth * 256) / outWidth;
    const int64_t stepY = (srcHeight * 256) / outHeight;
    std::vector<int64_t> columns(static_cast<size_t>(outWidth));
    for (int64_t j = 0; j < outWidth; ++j) columns[static_cast<size_t>(j)] = (j * stepX) >> 8;

    const Reader read{pixels};
    unsigned char* out = grey->GetBuffer();
    uint64_t sum = 0;
    for (int64_t k = 0; k < outHeight; ++k) {
        const int64_t rowStart = ((k * stepY) >> 8) * srcWidth;
        for (int64_t j = 0; j < outWidth; ++j) {
            const unsigned char value = read(static_cast<size_t>(rowStart + columns[static_cast<size_t>(j)]));
            *out++ = value;
            sum += value;
        }
    }
    avg = TruncatedMean(sum, static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight));
    return grey;
}

}  // namespace

void TIVImgRankerEdgeFilter::TIVCreateRGB565ToGreyLUT() {
    if (gRGB565ToGreyLUTCreated.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(gRGB565ToGreyLUTMutex);
    if (gRGB565ToGreyLUTCreated.load(std::memory_order_relaxed)) return;
    for (int v = 0; v < 65536; ++v) {
        const int sum = gGreyWeightTable[v >> 11] + gGreyWeightTable[kGreenRun + ((v >> 5) & 63)] +
                        gGreyWeightTable[kBlueRun + (v & 31)];
        gRGB565ToGreyLUT[v] = static_cast<unsigned char>(sum / 1000);
    }
    gRGB565ToGreyLUTCreated.store(true, std::memory_order_release);
}

// The RGB565 conversions build the table themselves: without it every pixel
// would read as black, and callers outside ROI selection do not build it.
TIVBuffer* TIVImgRankerEdgeFilter::GetGrayScaleImageN(TIVBuffer* rgb565, int width, int height, int& avg) {
    TIVCreateRGB565ToGreyLUT();
    return FullSizeGrey<Rgb565Grey>(SourcePixels(rgb565, width, height, TIV_PIXEL_FORMAT_RGB565), width,
                                    height, avg);
}

TIVBuffer* TIVImgRankerEdgeFilter::GetGrayScaleImageARGB8888(TIVBuffer* argb, int width, int height, int& avg) {
    return FullSizeGrey<Argb8888Grey>(SourcePixels(argb, width, height, TIV_PIXEL_FORMAT_ARGB8888), width,
                                      height, avg);
}

// YUV420P sources are checked for their luma plane alone (one byte per pixel,
// like a grey image): it is the only plane read.
TIVBuffer* TIVImgRankerEdgeFilter::GetGrayScaleImageYUV420P(TIVBuffer* yuv, int width, int height, int& avg) {
    return FullSizeGrey<LumaGrey>(SourcePixels(yuv, width, height, TIV_PIXEL_FORMAT_GREY8), width, height, avg);
}

TIVBuffer* TIVImgRankerEdgeFilter::TIVResizeIntoGrayScaleRGB565N(TIVBuffer* rgb565, int outWidth, int outHeight,
                                                                 int& avg) {
    TIVCreateRGB565ToGreyLUT();
    return ReducedGrey<Rgb565Grey>(rgb565, TIV_PIXEL_FORMAT_RGB565, outWidth, outHeight, avg);
}

TIVBuffer* TIVImgRankerEdgeFilter::TIVResizeIntoGrayScaleARGB8888N(TIVBuffer* argb, int outWidth, int outHeight,
                                                                   int& avg) {
    return ReducedGrey<Argb8888Grey>(argb, TIV_PIXEL_FORMAT_ARGB8888, outWidth, outHeight, avg);
}

TIVBuffer* TIVImgRankerEdgeFilter::TIVResizeIntoGrayScaleYUV420N(TIVBuffer* yuv, int outWidth, int outHeight,
                                                                 int& avg) {
    return ReducedGrey<LumaGrey>(yuv, TIV_PIXEL_FORMAT_GREY8, outWidth, outHeight, avg);
}
