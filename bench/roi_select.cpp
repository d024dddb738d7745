// ROI selection of 8 faceless 12-megapixel photographs on the pool of four
// workers, against the same 8 edge-projection searches one after another: what
// the pool's fixed waits (its 5 ms poll, its workers' 1 ms sleeps) cost against
// the work, reported without a target; the "cores" counter tells what the run
// had. Two sets: the
// photographs already decoded (as the ranking stage leaves them), and JPEG
// files that each search decodes through the native host.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchPhotos.h"
#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVStringUtility.h"
#include "host/TIVNativeHost.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "pixel/TIVHostServices.h"
#include "ranking/TIVImgRankerEdgeFilter.h"
#include "roi/TIVROISelector.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kPhotos = 8;

// Trace lines would otherwise be timed with the work.
void DropLine(int, const char*, const char*) {}

// A soft gradient with a striped subject whose place depends on `index`, so
// that every photograph gives the search its own columns to merge and rows to cut.
TIVBuffer* Photograph(int index) {
    TIVBuffer* image = new TIVBuffer(kWidth, kHeight, TIV_PIXEL_FORMAT_ARGB8888);
    unsigned char* p = image->GetBuffer();
    const int left = 300 + index * 400;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x, p += 4) {
            const bool subject = x > left && x < left + 900 && y > 700 && y < 2300 && (x / 5 + y / 7) % 2 == 0;
            const unsigned char v = subject ? 235 : static_cast<unsigned char>((x + 2 * y) / 50);
            p[0] = v;
            p[1] = v;
            p[2] = static_cast<unsigned char>(v / 2);
            p[3] = 255;
        }
    }
    return image;
}

// The collage model of 8 photographs without faces: decoded in memory, or
// (with a path) files still to be decoded.
class Photos {
public:
    explicit Photos(const std::string& file = std::string()) : m_pConfig(new TIVConfig()) {
        m_pConfig->SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, kPhotos);
        m_pConfig->SetConfig(TIV_CONFIG_COLLAGE_WIDTH, 1600);
        m_pConfig->SetConfig(TIV_CONFIG_COLLAGE_HEIGHT, 1200);
        m_pConfig->SetConfig(TIV_CONFIG_PIXEL_FORMAT, TIV_PIXEL_FORMAT_ARGB8888);
        m_info.m_pImgInfoList = new TIVCollectionUtility();
        m_info.m_pImgInfoList->TIVConstruct();
        for (int k = 0; k < kPhotos; ++k) {
            TIVImageInfoUnit* image = new TIVImageInfoUnit();
            const std::string path = file.empty() ? "photo" + std::to_string(k) : file;
            image->m_pFilePath = TIVStringUtility::TIVStrdup(path.c_str());
            image->m_nImgWidth = kWidth;
            image->m_nImgHeight = kHeight;
            image->m_pRankerInfo = new TIVImgRankerImageInfo();
            if (file.empty()) image->m_pImgBuffer = Photograph(k);
            m_info.m_pImgInfoList->TIVInsertItem(image);
        }
    }
    ~Photos() { TIVDeleteList(m_info.m_pImgInfoList); }

    TIVConfig* Config() { return m_pConfig.get(); }
    TIVImageAnalysisInfo* Info() { return &m_info; }
    TIVImageInfoUnit* Image(int k) {
        return static_cast<TIVImageInfoUnit*>(m_info.m_pImgInfoList->TIVGetAtPosition(k));
    }

private:
    std::unique_ptr<TIVConfig> m_pConfig;
    TIVImageAnalysisInfo m_info;
};

Photos& DecodedPhotos() {
    static Photos photos;
    return photos;
}

Photos& PhotoFiles() {
    static Photos photos(TwelveMegapixelJpeg());
    return photos;
}

// The native host decodes the files; its memory is freed after every round.
TIVNativeHost& Host() {
    static TIVNativeHost host;
    return host;
}

void RunSequentially(Photos& photos) {
    TIVImgRankerEdgeFilter filter(photos.Config());
    for (int k = 0; k < kPhotos; ++k) {
        TIVImgWindowDimension roi;
        TIVImgWindowDimension core;
        TIVCollectionUtility candidates;
        candidates.TIVConstruct();
        float density = 0.0f;
        benchmark::DoNotOptimize(filter.TIVExtractROI(photos.Image(k), &roi, &core, &candidates, &density));
        candidates.TIVRemoveAll();
    }
}

void RunOnThePool(Photos& photos) {
    TIVROISelector selector(photos.Config());
    benchmark::DoNotOptimize(selector.SelectROI(photos.Info()));
}

template <Photos& (*Set)(), void (*Run)(Photos&)>
void BM_Roi(benchmark::State& state) {
    Photos& photos = Set();
    TIVSetLogSink(DropLine);
    TIVSetHostServices(&Host());
    for (auto _ : state) {
        Run(photos);
        Host().ReleaseAll();
    }
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
    TIVSetHostServices(nullptr);
    TIVSetLogSink(nullptr);
}

void BM_DecodedEightExtractionsOneAfterAnother(benchmark::State& state) {
    BM_Roi<DecodedPhotos, RunSequentially>(state);
}
void BM_DecodedSelectROIOnTheFourWorkerPool(benchmark::State& state) {
    BM_Roi<DecodedPhotos, RunOnThePool>(state);
}
void BM_JpegEightExtractionsOneAfterAnother(benchmark::State& state) {
    if (TwelveMegapixelJpeg().empty()) return state.SkipWithError("sample photo missing");
    BM_Roi<PhotoFiles, RunSequentially>(state);
}
void BM_JpegSelectROIOnTheFourWorkerPool(benchmark::State& state) {
    if (TwelveMegapixelJpeg().empty()) return state.SkipWithError("sample photo missing");
    BM_Roi<PhotoFiles, RunOnThePool>(state);
}
BENCHMARK(BM_DecodedEightExtractionsOneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodedSelectROIOnTheFourWorkerPool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegEightExtractionsOneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegSelectROIOnTheFourWorkerPool)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
