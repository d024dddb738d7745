// The edge-projection ROI search on a 12-megapixel ARGB8888 photograph against
// one memcpy of that photograph: the search samples a 640-wide grey copy, so it
// must cost well under a full pass over the pixels (at most half a memcpy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVConfig.h"
#include "model/TIVImageInfoUnit.h"
#include "ranking/TIVImgRankerEdgeFilter.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// The search's trace lines would otherwise be timed with it.
void DropLine(int, const char*, const char*) {}

// A soft diagonal gradient with a finely striped subject left of the centre,
// so the search finds edges, merges bands and cuts rows as on a photograph.
std::unique_ptr<TIVBuffer> Photograph() {
    auto image = std::make_unique<TIVBuffer>(kWidth, kHeight, TIV_PIXEL_FORMAT_ARGB8888);
    unsigned char* p = image->GetBuffer();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x, p += 4) {
            const bool subject = x > 1200 && x < 2200 && y > 800 && y < 2400 && (x / 7 + y / 9) % 2 == 0;
            const unsigned char v = subject ? 240 : static_cast<unsigned char>((x + y) / 40);
            p[0] = v;
            p[1] = v;
            p[2] = static_cast<unsigned char>(v / 2);
            p[3] = 255;
        }
    }
    return image;
}

void BM_MemcpyArgb8888_4000x3000(benchmark::State& state) {
    const std::unique_ptr<TIVBuffer> image = Photograph();
    std::vector<unsigned char> copy(static_cast<size_t>(image->GetBufferSize()));
    for (auto _ : state) {
        std::memcpy(copy.data(), image->GetBuffer(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(copy.size()));
}
BENCHMARK(BM_MemcpyArgb8888_4000x3000)->Unit(benchmark::kMillisecond);

void BM_TIVExtractROI_Argb8888_4000x3000(benchmark::State& state) {
    TIVSetLogSink(DropLine);
    TIVConfig config;
    config.SetConfig(TIV_CONFIG_PIXEL_FORMAT, TIV_PIXEL_FORMAT_ARGB8888);
    TIVImgRankerEdgeFilter filter(&config);
    TIVImageInfoUnit unit;
    unit.m_pImgBuffer = Photograph().release();
    for (auto _ : state) {
        TIVImgWindowDimension roi;
        TIVImgWindowDimension core;
        TIVCollectionUtility faces;
        faces.TIVConstruct();
        float density = 0.0f;
        benchmark::DoNotOptimize(filter.TIVExtractROI(&unit, &roi, &core, &faces, &density));
        faces.TIVRemoveAll();
    }
    TIVSetLogSink(nullptr);
}
BENCHMARK(BM_TIVExtractROI_Argb8888_4000x3000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
