// Stitching six decoded photos into a 1080 x 1920 ARGB8888 canvas with
// blending, against one memcpy of that canvas. Scaling, trimming, mixing the
// overlap strips and copying touch every canvas pixel a few times, so with
// photos decoded at the size they are shown the whole stitch must stay within
// 8 memcpys of the canvas (counter "memcpys"). The run with photos twice as
// large each way shows what reading bigger photos adds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "collage/TIVController.h"
#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "stitching/TIVImageStitching.h"

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kColumns = 2;
constexpr int kRows = 3;
constexpr int kOverlap = 48;   // pixels each cell reaches into its left and upper neighbours
constexpr int kGrowth = 32;    // rows each placement reaches below its cell, trimmed away

// The trace lines would otherwise be timed with the stitch.
void DropLine(int, const char*, const char*) {}

struct Cell {
    int x, y, w, h;
};

Cell CellOf(int k) {
    const int c = k % kColumns, r = k / kColumns;
    const int x = c * kWidth / kColumns - (c > 0 ? kOverlap : 0);
    const int y = r * kHeight / kRows - (r > 0 ? kOverlap : 0);
    return {x, y, (c + 1) * kWidth / kColumns - x, (r + 1) * kHeight / kRows - y};
}

void Place(TIVImgWindowDimension* rect, int x, int y, int w, int h) {
    rect->x_pos = x;
    rect->y_pos = y;
    rect->width = w;
    rect->height = h;
}

// A soft gradient per photo, so mixed strips and smoothed seams do real work.
std::unique_ptr<TIVBuffer> Photo(int k, int width, int height) {
    auto photo = std::make_unique<TIVBuffer>(width, height, TIV_PIXEL_FORMAT_ARGB8888);
    unsigned char* p = photo->GetBuffer();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 4) {
            p[0] = static_cast<unsigned char>(x / 8 + 40 * k);
            p[1] = static_cast<unsigned char>(y / 6 + 25 * k);
            p[2] = static_cast<unsigned char>((x + y) / 12);
            p[3] = 255;
        }
    return photo;
}

// Six decoded photos, `scale` percent of their placement each way, in a 2 x 3
// grid of overlapping cells on a caller's canvas. Reset() restores what a
// stitch rewrites, so every run starts alike.
class SixPhotoCollage {
public:
    explicit SixPhotoCollage(int scale) : m_canvas(kWidth, kHeight, TIV_PIXEL_FORMAT_ARGB8888) {
        m_config.SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, kColumns * kRows);
        m_config.SetConfig(TIV_CONFIG_COLLAGE_WIDTH, kWidth);
        m_config.SetConfig(TIV_CONFIG_COLLAGE_HEIGHT, kHeight);
        m_config.SetConfig(TIV_CONFIG_PIXEL_FORMAT, TIV_PIXEL_FORMAT_ARGB8888);
        m_config.SetConfig(TIV_CONFIG_STITCHING, 1);
        m_config.SetConfig(TIV_CONFIG_OUTPUT_BUFFER, reinterpret_cast<intptr_t>(&m_canvas));
        m_info.m_pImgInfoList = new TIVCollectionUtility();
        m_info.m_pImgInfoList->TIVConstruct();
        for (int k = 0; k < kColumns * kRows; ++k) {
            auto* unit = new TIVImageInfoUnit();
            unit->m_pRankerInfo = new TIVImgRankerImageInfo();
            unit->m_pFinalROIDimension = new TIVImgWindowDimension();
            unit->m_pCellDimension = new TIVImgWindowDimension();
            unit->m_pPasteCellDimension = new TIVImgWindowDimension();
            const Cell cell = CellOf(k);
            unit->m_pImgBuffer =
                Photo(k, cell.w * scale / 100, (cell.h + kGrowth) * scale / 100).release();
            m_info.m_pImgInfoList->TIVInsertItem(unit);
        }
        Reset();
    }
    ~SixPhotoCollage() { TIVDeleteList(m_info.m_pImgInfoList); }

    void Reset() {
        for (int k = 0; k < kColumns * kRows; ++k) {
            auto* unit = static_cast<TIVImageInfoUnit*>(m_info.m_pImgInfoList->TIVGetAtPosition(k));
            const Cell cell = CellOf(k);
            const TIVBuffer* photo = unit->m_pImgBuffer;
            Place(unit->m_pFinalROIDimension, 0, 0, photo->GetBufferWidth(), photo->GetBufferHeight());
            Place(unit->m_pCellDimension, cell.x, cell.y, cell.w, cell.h + kGrowth);
            Place(unit->m_pPasteCellDimension, cell.x, cell.y, cell.w, cell.h);
            unit->bIsAlreadyPasted = false;
        }
    }

    int Stitch() {
        TIVImageStitching stitcher(&m_config);
        return stitcher.TIVStitchROI(&m_info, nullptr, -1);
    }

    int CanvasBytes() const { return m_canvas.GetBufferSize(); }

private:
    TIVConfig m_config;
    TIVController m_controller;
    TIVImageAnalysisInfo m_info;
    TIVBuffer m_canvas;
};

// Seconds of one memcpy of the canvas, the best of a few runs.
double CanvasMemcpySeconds(int bytes) {
    std::vector<unsigned char> from(static_cast<size_t>(bytes), 1), to(static_cast<size_t>(bytes));
    double best = 1e9;
    for (int run = 0; run < 20; ++run) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = seconds < best ? seconds : best;
    }
    return best;
}

void BM_MemcpyCanvasArgb8888_1080x1920(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(kWidth) * kHeight * 4;
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyCanvasArgb8888_1080x1920)->Unit(benchmark::kMillisecond);

// Argument: photo size in percent of the placement each way.
void BM_StitchSixPhotosBlended_1080x1920(benchmark::State& state) {
    TIVSetLogSink(DropLine);
    SixPhotoCollage collage(static_cast<int>(state.range(0)));
    int result = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        collage.Reset();
        const auto start = std::chrono::steady_clock::now();
        result = collage.Stitch();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (result != 1) state.SkipWithError("the stitch failed");
    state.counters["memcpys"] =
        seconds / static_cast<double>(state.iterations()) / CanvasMemcpySeconds(collage.CanvasBytes());
}
BENCHMARK(BM_StitchSixPhotosBlended_1080x1920)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
